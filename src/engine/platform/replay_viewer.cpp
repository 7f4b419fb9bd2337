// The replay viewer behind `zolvek play --replay FILE`: the recorded battle plays back
// in the window from its own input while the window's keys and mouse drive a camera of
// the viewer's own (the battle's camera, following the player, orbiting any tank, or
// flying free), pause, slow and fast motion and jumps in time. The picture only is
// drawn from the viewer's camera; the battle's camera goes on as recorded, so the
// battle plays exactly as it did.

#include "engine/platform/replay_viewer.hpp"

#include "engine/audio/audio_system.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/game_loop.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/platform/window.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/screen.hpp"
#include "engine/render/ui_draw.hpp"
#include "engine/render/ui_overlay.hpp"
#include "engine/sim/replay.hpp"
#include "engine/ui/ui_system.hpp"

#include <epoxy/gl.h>
#include <imgui.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>
#include <thread>

namespace zk {

namespace {

constexpr double kSpeeds[] = {0.125, 0.25, 0.5, 1, 2, 4, 8};
constexpr int kNormalSpeed = 3;
constexpr const char* kModes[] = {"battle camera", "follow player", "orbit tank", "free camera"};

/// A throwaway profile folder for the playback (a replay never touches the player's own).
struct ScratchProfile {
    std::filesystem::path dir;
    ScratchProfile() {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() /
              ("zolvek-replay-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        setenv("ZOLVEK_PROFILE", (dir / "profile.sqlite").string().c_str(), 1);
    }
    ~ScratchProfile() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

/// Tanks are the objects tagged as a side's; the player's first.
/// Whether `o` is `root` or lies under it.
bool part_of(const GameObject* o, const GameObject* root) {
    if (!o || !root) return false;
    for (const Transform* t = &o->transform(); t; t = t->parent())
        if (&t->game_object() == root) return true;
    return false;
}

std::vector<GameObject*> tanks_of(Engine& e) {
    std::vector<GameObject*> out;
    for (const char* tag : {"Player", "Ally", "Enemy"})
        for (GameObject* g : e.find_all_with_tag(tag)) out.push_back(g);
    return out;
}


std::string clock_text(double s) {
    char buf[32];
    const int t = static_cast<int>(std::max(0.0, s));
    std::snprintf(buf, sizeof buf, "%d:%02d", t / 60, t % 60);
    return buf;
}

} // namespace

ReplayViewer::ReplayViewer(std::filesystem::path content_dir, Replay replay, int width, int height, bool drawn,
                           std::function<void(Engine&)> prepare)
    : content_dir_(std::move(content_dir)), replay_(std::move(replay)), width_(width), height_(height), drawn_(drawn),
      prepare_(std::move(prepare)), speed_index_(kNormalSpeed) {}

ReplayViewer::~ReplayViewer() {
    if (engine_)
        if (auto* rs = engine_->find_subsystem<RenderSystem>()) rs->release_gpu();
}

std::string ReplayViewer::restart() {
    if (engine_)
        if (auto* rs = engine_->find_subsystem<RenderSystem>()) rs->release_gpu();
    engine_.reset();
    engine_ = std::make_unique<Engine>(EngineConfig{content_dir_, replay_.seed, !drawn_});
    if (drawn_) {
        engine_->subsystem<RenderSystem>();
        engine_->subsystem<AudioSystem>();
    }
    if (prepare_) prepare_(*engine_);
    player_ = &engine_->subsystem<ReplayPlayer>();
    budget_ = 0;
    std::string e = player_->start(*engine_, replay_, content_dir_);
    if (e.empty())
        if (const auto& watched = replay_battle_rules().watched) watched(*engine_);
    start_time_ = engine_->time.time;
    return e;
}

double ReplayViewer::battle_time() const { return engine_->time.time - start_time_; }

double ReplayViewer::speed() const { return kSpeeds[speed_index_]; }

void ReplayViewer::set_speed(double factor) {
    for (int i = 0; i < static_cast<int>(std::size(kSpeeds)); ++i)
        if (std::abs(kSpeeds[i] - factor) < 1e-9) speed_index_ = i;
}

void ReplayViewer::jump_to(double t) {
    t = std::clamp(t, 0.0, replay_.seconds);
    // Frame times add up with rounding (ten seconds of 1/60 s frames are 10.0000005 s),
    // so a jump aims a millisecond short: ten seconds back and forth land on one frame.
    t -= 1e-3;
    if (t < battle_time()) {
        if (auto e = restart(); !e.empty()) status = e;
    }
    const bool gpu = RenderSystem::gpu_available();
    RenderSystem::set_gpu_available(false);
    while (!player_->done() && battle_time() < t) player_->step(*engine_);
    RenderSystem::set_gpu_available(gpu);
    budget_ = 0;
}

void ReplayViewer::controls(const Input& in) {
    if (in.get_key_down("Space")) paused = !paused;
    const int fastest = static_cast<int>(std::size(kSpeeds)) - 1;
    if (in.get_key_down("Period") || in.get_key_down("Equals")) speed_index_ = std::min(speed_index_ + 1, fastest);
    if (in.get_key_down("Comma") || in.get_key_down("Minus")) speed_index_ = std::max(speed_index_ - 1, 0);
    if (in.get_key_down("Alpha1")) speed_index_ = kNormalSpeed;
    if (in.get_key_down("RightArrow")) jump_to(battle_time() + 10);
    if (in.get_key_down("LeftArrow")) jump_to(battle_time() - 10);
    if (in.get_key_down("PageUp")) jump_to(battle_time() + 60);
    if (in.get_key_down("PageDown")) jump_to(battle_time() - 60);
    if (in.get_key_down("Home")) jump_to(0);
    if (in.get_key_down("End")) jump_to(replay_.seconds);
    if (in.get_key_down("C")) mode = (mode + 1) % 4;
    if (in.get_key_down("Tab")) {
        tank = tank + 1;
        if (mode == kCameraBattle || mode == kCameraFollow) mode = kCameraOrbit;
    }
    if (in.get_key_down("H")) help = !help;
    // A click on the time bar (the bottom 40 pixels) jumps there.
    const float w = static_cast<float>(width_);
    if (in.get_mouse_button_down(0)) {
        const Vec2 p = in.mouse_position(); // from the bottom left
        if (p.y < 40 && p.x >= 20 && p.x <= w - 20) jump_to((p.x - 20) / (w - 40) * replay_.seconds);
    }
    // Dragging with a button held turns the view; the wheel sets the distance.
    if (in.get_mouse_button(1) || in.get_mouse_button(2) || (in.get_mouse_button(0) && in.mouse_position().y >= 40)) {
        yaw += in.get_axis("Mouse X") * 3;
        pitch = std::clamp(pitch - in.get_axis("Mouse Y") * 3, -80.0f, 85.0f);
    }
    distance = std::clamp(distance * (1 - in.get_axis("Mouse ScrollWheel") * 0.5f), 3.0f, 200.0f);
    if (mode == kCameraFree) {
        const float step = (in.get_key("LeftShift") ? 60.0f : 15.0f) / 60.0f;
        const Quat r = euler(Vec3(pitch, yaw, 0));
        const Vec3 fwd = r * Vec3(0, 0, 1), right = r * Vec3(1, 0, 0);
        if (in.get_key("W")) free_pos += fwd * step;
        if (in.get_key("S")) free_pos -= fwd * step;
        if (in.get_key("D")) free_pos += right * step;
        if (in.get_key("A")) free_pos -= right * step;
        if (in.get_key("E")) free_pos.y += step;
        if (in.get_key("Q")) free_pos.y -= step;
    } else if (mode == kCameraOrbit) {
        if (in.get_key("A")) yaw -= 1.5f;
        if (in.get_key("D")) yaw += 1.5f;
        if (in.get_key("W")) pitch = std::min(pitch + 1.0f, 85.0f);
        if (in.get_key("S")) pitch = std::max(pitch - 1.0f, -80.0f);
    }
}

int ReplayViewer::advance(double real_seconds) {
    if (paused || player_->done()) return 0;
    budget_ += std::min(real_seconds, 0.25) * speed();
    // The frames due now; all but the last undrawn.
    const bool gpu = RenderSystem::gpu_available();
    int steps = 0;
    while (!player_->done() && budget_ >= replay_.frames[player_->frame()].dt && steps < 4000) {
        budget_ -= replay_.frames[player_->frame()].dt;
        const bool last_one =
            player_->done() ||
            budget_ < (player_->frame() + 1 < player_->frames() ? replay_.frames[player_->frame() + 1].dt : 1e9);
        RenderSystem::set_gpu_available(gpu && last_one);
        player_->step(*engine_);
        RenderSystem::set_gpu_available(gpu);
        ++steps;
    }
    return steps;
}

Vec3 clear_view(Engine& engine, const Vec3& look_at, const Vec3& eye, const GameObject* followed) {
    // Room kept between the eye and the surface it stopped at, so the near plane does not
    // cut into it; the eye never comes nearer the look point than kNearest.
    constexpr float kMargin = 0.5f, kNearest = 1.5f;
    PhysicsWorld* physics = engine.find_subsystem<PhysicsWorld>();
    const Vec3 way = eye - look_at;
    const float length = glm::length(way);
    if (!physics || !(length > kNearest)) return eye;
    const Vec3 dir = way / length;
    for (const RaycastHit& hit : physics->raycast_all(look_at, dir, length + kMargin, kAllLayers, QueryTriggers::Ignore)) {
        // Walls, houses, rocks and the ground stop the eye; tanks and other moving bodies,
        // and the followed tank itself, do not (the view would jump as they pass).
        if (hit.rigidbody || part_of(hit.game_object(), followed)) continue;
        return look_at + dir * std::max(hit.distance - kMargin, kNearest);
    }
    return eye;
}

std::optional<RenderSystem::ViewPose> ReplayViewer::view() {
    if (mode == kCameraBattle) return std::nullopt;
    if (mode == kCameraFree) return RenderSystem::ViewPose{free_pos, euler(Vec3(pitch, yaw, 0))};
    auto tanks = tanks_of(*engine_);
    if (tanks.empty()) return std::nullopt;
    GameObject* target = mode == kCameraFollow ? tanks.front() : tanks[static_cast<size_t>(tank) % tanks.size()];
    if (mode == kCameraFollow && !target->tag.empty() && target->tag != "Player") return std::nullopt;
    const Vec3 at = target->transform().position() + Vec3(0, 1.5f, 0);
    if (mode == kCameraFollow) {
        const Vec3 back = target->transform().forward();
        const Vec3 behind = at - Vec3(back.x, 0, back.z) * 12.0f + Vec3(0, 5, 0);
        const Vec3 eye = clear_view(*engine_, at, behind, target);
        return RenderSystem::ViewPose{eye, look_rotation(at - behind)};
    }
    const Quat r = euler(Vec3(pitch, yaw, 0));
    const Vec3 eye = clear_view(*engine_, at, at - r * Vec3(0, 0, distance), target);
    free_pos = eye; // the free camera starts where the last view was
    return RenderSystem::ViewPose{eye, r};
}

std::string ReplayViewer::target_name() {
    auto tanks = tanks_of(*engine_);
    if (tanks.empty() || mode == kCameraBattle || mode == kCameraFree) return {};
    GameObject* t = mode == kCameraFollow ? tanks.front() : tanks[static_cast<size_t>(tank) % tanks.size()];
    return t->name;
}

namespace {

// The keys panel's text, two columns of six keys.
const char* const kKeysLeft[] = {"Space  pause / play", ", .  slower / faster (1: normal)",
                                 "Left Right  -10 s / +10 s", "PgDn PgUp  -60 s / +60 s",
                                 "Home End  start / end", "click the bar  jump there"};
const char* const kKeysRight[] = {"C  camera: battle, follow, orbit, free", "Tab  next tank to orbit",
                                  "drag / wheel  turn / distance", "W A S D Q E  move (free camera)",
                                  "H  hide these keys", "Esc  close the replay"};
// Its measures: a character of a key line is about 0.37 font sizes wide (0.40
// keeps room), a line is 1.25 font sizes; the room between columns, the padding and the
// room kept round the panel in pixels.
constexpr float kKeysCharWidth = 0.40f, kKeysLine = 1.25f, kKeysColumnGap = 14, kKeysPad = 8, kKeysGap = 6;
// The bottom of the window the viewer's own lines take: the time bar, the line over it
// and the status line over that.
constexpr float kBarRoom = 100;

/// The keys in reading order (the left column's, then the right one's).
std::vector<const char*> all_keys() {
    std::vector<const char*> out(std::begin(kKeysLeft), std::end(kKeysLeft));
    out.insert(out.end(), std::begin(kKeysRight), std::end(kKeysRight));
    return out;
}

/// The widths of the columns the keys take in `columns` columns at `font` pixels.
std::vector<float> keys_columns(float font, int columns) {
    const std::vector<const char*> keys = all_keys();
    const size_t rows = (keys.size() + static_cast<size_t>(columns) - 1) / static_cast<size_t>(columns);
    std::vector<float> widths(static_cast<size_t>(columns), 0);
    for (size_t i = 0; i < keys.size(); ++i)
        widths[i / rows] = std::max(widths[i / rows], static_cast<float>(std::strlen(keys[i])) * kKeysCharWidth * font);
    return widths;
}

Vec2 keys_size(float font, int columns) {
    const std::vector<float> widths = keys_columns(font, columns);
    float w = 2 * kKeysPad + kKeysColumnGap * static_cast<float>(columns - 1);
    for (float c : widths) w += c;
    const size_t rows = (all_keys().size() + static_cast<size_t>(columns) - 1) / static_cast<size_t>(columns);
    return {w, static_cast<float>(rows) * font * kKeysLine + 2 * kKeysPad};
}

// The shapes tried, the larger font first; two columns, then three, then one. The small
// ones are for 4:3 windows, where the battle's interface leaves only narrow room (its
// own labels are smaller still there).
struct KeysShape {
    float font;
    int columns;
};
constexpr KeysShape kKeysShapes[] = {{17, 2}, {17, 3}, {17, 1}, {15, 2}, {15, 3}, {15, 1}, {13, 2}, {13, 3},
                                     {13, 1}, {12, 2}, {12, 3}, {12, 1}, {11, 2}, {11, 3}, {11, 1}, {10, 2},
                                     {10, 3}, {10, 1}};

float overlap_area(const Rect& a, const Rect& b) {
    const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

bool inside(const Rect& in, const Rect& out) {
    return in.x >= out.x && in.y >= out.y && in.x + in.width <= out.x + out.width &&
           in.y + in.height <= out.y + out.height;
}

} // namespace

KeysPanelPlace place_keys_panel(float w, float h, const std::vector<Rect>& taken_in) {
    // What lies inside another rectangle adds nothing (a panel's texts and bars).
    std::vector<Rect> taken;
    for (size_t i = 0; i < taken_in.size(); ++i) {
        bool covered = false;
        for (size_t j = 0; j < taken_in.size() && !covered; ++j)
            covered = j != i && inside(taken_in[i], taken_in[j]) && (!(taken_in[i] == taken_in[j]) || j < i);
        if (!covered) taken.push_back(taken_in[i]);
    }
    const float bottom = h - kBarRoom;
    KeysPanelPlace fallback;
    float least = -1;
    for (const KeysShape& shape : kKeysShapes) {
        const Vec2 size = keys_size(shape.font, shape.columns);
        // Places beside the screen's edges, the middle and every side of what is there.
        std::vector<float> xs{kKeysGap, w - size.x - kKeysGap, (w - size.x) / 2};
        std::vector<float> ys{kKeysGap, bottom - size.y};
        for (const Rect& r : taken) {
            xs.push_back(r.x + r.width + kKeysGap);
            xs.push_back(r.x - size.x - kKeysGap);
            ys.push_back(r.y + r.height + kKeysGap);
            ys.push_back(r.y - size.y - kKeysGap);
        }
        const Vec2 wanted{w / 2, bottom - size.y / 2};
        float nearest = -1;
        Rect best;
        for (float x : xs) {
            if (x < kKeysGap - 0.01f || x + size.x > w - kKeysGap + 0.01f) continue;
            for (float y : ys) {
                if (y < kKeysGap - 0.01f || y + size.y > bottom + 0.01f) continue;
                const Rect at{x, y, size.x, size.y};
                const Rect with_room{x - kKeysGap + 0.5f, y - kKeysGap + 0.5f, size.x + 2 * kKeysGap - 1,
                                     size.y + 2 * kKeysGap - 1};
                float covered = 0;
                for (const Rect& r : taken) covered += overlap_area(with_room, r);
                if (covered == 0) {
                    const Vec2 d = at.center() - wanted;
                    const float distance = glm::dot(d, d);
                    if (nearest < 0 || distance < nearest) {
                        nearest = distance;
                        best = at;
                    }
                } else if (&shape == &kKeysShapes[std::size(kKeysShapes) - 1] && (least < 0 || covered < least)) {
                    least = covered;
                    fallback = {at, shape.font, shape.columns};
                }
            }
        }
        if (nearest >= 0) return {best, shape.font, shape.columns};
    }
    if (least < 0) { // too small a window for any: the smallest at the middle of the bottom
        const KeysShape& s = kKeysShapes[std::size(kKeysShapes) - 1];
        const Vec2 size = keys_size(s.font, s.columns);
        fallback = {{(w - size.x) / 2, std::max(0.0f, bottom - size.y), size.x, size.y}, s.font, s.columns};
    }
    return fallback;
}

std::vector<Rect> interface_rects(const UiSystem& ui) {
    std::vector<Rect> out = ui.screen_panel_rects();
    // Of the drawing pass, its framed windows: the rest are marks that move with the view
    // (a crosshair) or come and go (notices), or lie in a panel's frame (a radar).
    for (const DrawCall& c : ui.gui_draw_list().calls)
        if (c.kind == DrawKind::Window && !c.borderless && c.color.a >= 0.05f) out.push_back(c.rect);
    return out;
}

const KeysPanelPlace& ReplayViewer::keys_panel(const std::vector<Rect>& taken) {
    bool keep = keys_ && keys_width_ == width_ && keys_height_ == height_;
    for (size_t i = 0; keep && i < taken.size(); ++i) keep = overlap_area(keys_->rect, taken[i]) == 0;
    if (!keep) {
        keys_ = place_keys_panel(static_cast<float>(width_), static_cast<float>(height_), taken);
        keys_width_ = width_;
        keys_height_ = height_;
    }
    return *keys_;
}

Rect fit_picture(int width, int height, int picture_width, int picture_height) {
    if (picture_width <= 0 || picture_height <= 0) return {0, 0, static_cast<float>(width), static_cast<float>(height)};
    const double scale = std::min(static_cast<double>(width) / picture_width, static_cast<double>(height) / picture_height);
    const int w = std::clamp(static_cast<int>(std::lround(picture_width * scale)), 1, std::max(width, 1));
    const int h = std::clamp(static_cast<int>(std::lround(picture_height * scale)), 1, std::max(height, 1));
    return {static_cast<float>((width - w) / 2), static_cast<float>((height - h) / 2), static_cast<float>(w),
            static_cast<float>(h)};
}

namespace {

/// The battle's picture at the screen size it was recorded at, when the window has
/// another: the scene and the battle's interface are drawn into it, then it is shown
/// scaled into the window (fit_picture) under the viewer's own panels.
struct BattlePicture {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;

    ~BattlePicture() { release(); }
    void release() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        GLuint buffers[] = {color, depth};
        if (color || depth) glDeleteRenderbuffers(2, buffers);
        fbo = color = depth = 0;
        width = height = 0;
    }
    /// Made (again) at `w` x `h`; false when the driver cannot.
    bool ensure(int w, int h) {
        if (fbo && w == width && h == height) return true;
        release();
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete) {
            release();
            return false;
        }
        width = w;
        height = h;
        return true;
    }
};

/// `picture`: where the battle's picture (`battle_width` wide) lies in the window, so the
/// keys panel keeps clear of the battle's interface where it shows.
void paint(ReplayViewer& v, UiOverlay& ui, float w, float h, bool battle_view, const Rect& picture,
           float battle_width) {
    ImDrawList& dl = ui.draw_list();
    const Replay& replay = v.replay();
    // The time bar along the bottom.
    const float frac = replay.seconds > 0 ? static_cast<float>(v.battle_time() / replay.seconds) : 1.0f;
    dl.AddRectFilled(ImVec2(0, h - 44), ImVec2(w, h), IM_COL32(10, 14, 20, 200));
    dl.AddRectFilled(ImVec2(20, h - 28), ImVec2(w - 20, h - 16), IM_COL32(70, 80, 95, 255), 4);
    dl.AddRectFilled(ImVec2(20, h - 28), ImVec2(20 + (w - 40) * std::clamp(frac, 0.0f, 1.0f), h - 16),
                     IM_COL32(230, 170, 60, 255), 4);
    char line[256];
    const double speed = v.speed();
    std::snprintf(line, sizeof line, "REPLAY  %s / %s   %s%sx   %s %s", clock_text(v.battle_time()).c_str(),
                  clock_text(replay.seconds).c_str(), v.paused ? "PAUSED  " : "",
                  speed < 1 ? ("1/" + std::to_string(static_cast<int>(1 / speed))).c_str()
                            : std::to_string(static_cast<int>(speed)).c_str(),
                  kModes[v.mode], v.target_name().c_str());
    ui.text(20, h - 44 - 26, line, 20, 0xffffffff);
    std::snprintf(line, sizeof line, "%s  %s  on %s  %s", replay.scene.c_str(), replay.mode.c_str(),
                  replay.map.c_str(), replay.result.empty() ? "(not finished)" : ("-> " + replay.result).c_str());
    float tw = 0, th = 0;
    ui.text_size(line, 18, tw, th);
    ui.text(w - 20 - tw, h - 44 - 24, line, 18, 0xffd8e0ea);
    if (!v.status.empty()) ui.text(20, h - 44 - 50, v.status, 18, 0xff6080ff);
    if (!v.help) return;
    // The keys where the battle's interface leaves room (its panels when they show).
    const UiSystem* shown = battle_view ? v.engine().find_subsystem<UiSystem>() : nullptr;
    std::vector<Rect> taken = shown ? interface_rects(*shown) : std::vector<Rect>{};
    const float scale = battle_width > 0 ? picture.width / battle_width : 1;
    for (Rect& r : taken) r = {picture.x + r.x * scale, picture.y + r.y * scale, r.width * scale, r.height * scale};
    // Bars beside a scaled picture (a wide window) that hold the keys at a readable size
    // take them, off the battle's picture.
    if (picture.width < w - 1 || picture.height < h - 1) {
        const KeysPanelPlace beside = place_keys_panel(w, h, {picture});
        if (beside.font >= 13 && overlap_area(beside.rect, picture) == 0) taken.push_back(picture);
    }
    const KeysPanelPlace& place = v.keys_panel(taken);
    const Rect& r = place.rect;
    dl.AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), IM_COL32(10, 14, 20, 190), 6);
    const std::vector<const char*> keys = all_keys();
    const std::vector<float> columns = keys_columns(place.font, place.columns);
    const size_t rows = (keys.size() + columns.size() - 1) / columns.size();
    float x = r.x + kKeysPad;
    for (size_t c = 0; c < columns.size(); ++c) {
        for (size_t i = c * rows; i < std::min(keys.size(), (c + 1) * rows); ++i)
            ui.text(x, r.y + kKeysPad + place.font * kKeysLine * static_cast<float>(i - c * rows), keys[i], place.font,
                    0xffe8eef5);
        x += columns[c] + kKeysColumnGap;
    }
}

} // namespace

int run_replay_viewer(const ReplayViewerOptions& o, std::ostream& out, std::ostream& err) {
    Replay replay;
    if (auto e = load_replay(o.file, replay); !e.empty()) {
        err << "zolvek: replay refused: " << e << "\n";
        return 1;
    }
    if (auto e = replay_mismatch(replay, o.content_dir); !e.empty()) {
        err << "zolvek: replay refused: " << o.file.string() << ": " << e << "\n";
        return 1;
    }
    if ((!Window::display_available() || !sound_output_likely()) && !std::getenv("SDL_AUDIODRIVER"))
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    set_console_level(o.verbose ? LogLevel::Info : LogLevel::Warning);
    const ScratchProfile scratch;
    WindowOptions wo;
    wo.width = o.width > 0 ? o.width : replay.screen_width;
    wo.height = o.height > 0 ? o.height : replay.screen_height;
    wo.hidden = !o.screenshot.empty();
    wo.title = "Zolvek replay";
    std::string error;
    auto window = Window::open(wo, error);
    if (!window) {
        err << "zolvek: " << error << "\n";
        return 1;
    }
    int status = 0;
    {
        ReplayViewer v(o.content_dir, replay, window->width(), window->height(), true,
                       [&window](Engine& e) { fill_graphics_info(e, *window); });
        v.mode = std::clamp(o.camera, 0, 3);
        v.set_speed(o.speed);
        v.paused = o.paused;
        if (auto e = v.restart(); !e.empty()) {
            err << "zolvek: replay refused: " << o.file.string() << ": " << e << "\n";
            return 1;
        }
        UiOverlay overlay(window->handle(), window->gl_context());
        window->on_event = [&](const SDL_Event& e) { overlay.process_event(e); };
        // The battle is laid out for the screen size it was recorded at (its aim and its
        // state depend on it). In a window of another size its picture, the scene and the
        // battle's interface, is drawn at that size offscreen and shown scaled to fit;
        // the viewer's own panels are laid out for the window and drawn over it.
        BattlePicture offscreen;
        bool scaled = false;
        Rect picture{0, 0, static_cast<float>(window->width()), static_cast<float>(window->height())};
        const UiOverlay::Painter panels = [&v, &window, &picture](Engine& eng, UiOverlay& ui) {
            paint(v, ui, static_cast<float>(window->width()), static_cast<float>(window->height()),
                  !eng.subsystem<RenderSystem>().view_override, picture, static_cast<float>(Screen::width()));
        };
        const int painter = UiOverlay::add_painter([&scaled, &panels](Engine& eng, UiOverlay& ui) {
            // The battle's interface belongs to the battle camera: the reticle and lead
            // marks show where that view's gun aims, the target brackets and the panels
            // over the tanks are placed by that view. Over the viewer's own cameras they
            // would mark empty ground, so only the battle camera's picture carries them.
            const bool battle_view = !eng.subsystem<RenderSystem>().view_override;
            if (auto* s = eng.find_subsystem<UiSystem>(); s && battle_view) {
                paint_ui(*s, ui);
            }
            if (!scaled) panels(eng, ui);
        });
        // Where the frame's picture goes: straight onto the window when the battle's
        // screen size is the window's, else into the offscreen picture.
        auto aim_picture = [&](RenderSystem& rs) {
            const int bw = Screen::width(), bh = Screen::height();
            scaled = (bw != window->width() || bh != window->height()) && offscreen.ensure(bw, bh);
            if (!scaled) offscreen.release();
            rs.target_framebuffer = scaled ? offscreen.fbo : 0;
            picture = scaled ? fit_picture(window->width(), window->height(), bw, bh)
                             : Rect{0, 0, static_cast<float>(window->width()), static_cast<float>(window->height())};
        };
        if (o.start_seconds > 0) v.jump_to(o.start_seconds);
        if (o.screenshot.empty())
            out << "zolvek: replaying " << o.file.string() << " (" << replay.scene << ", " << clock_text(replay.seconds)
                << "); H shows the keys\n";

        Input keys; // the window's input drives the viewer, never the battle
        using Clock = std::chrono::steady_clock;
        auto last = Clock::now();
        unsigned long long frame = 0;
        const bool fixed = !o.screenshot.empty();
        bool reported = false;
        int battle_width = Screen::width(), battle_height = Screen::height();
        while (window->poll_events(keys)) {
            // A resized window reports its size as the screen's; the battle keeps its own.
            Screen::set_size(battle_width, battle_height);
            keys.begin_frame();
            const auto now = Clock::now();
            const double dt = fixed ? 1.0 / 120.0 : std::chrono::duration<double>(now - last).count();
            last = now;
            if (keys.get_key_down("Escape")) break;
            v.set_window_size(window->width(), window->height());
            v.controls(keys);
            Engine& e = v.engine();
            auto& rs = e.subsystem<RenderSystem>();
            rs.view_override = v.view();
            aim_picture(rs);
            const int drawn_width = Screen::width(), drawn_height = Screen::height();
            const bool played = v.advance(dt) > 0;
            battle_width = Screen::width();
            battle_height = Screen::height();
            // The battle's screen changed size on the way (a recorded resize): draw anew.
            const bool resized = battle_width != drawn_width || battle_height != drawn_height;
            if (resized) aim_picture(rs);
            if (!played || resized) {
                // Nothing played this frame (paused, slow motion, the end): the picture
                // again from where the viewer looks, effects standing still.
                const float keep = e.time.delta_time;
                e.time.delta_time = 0;
                rs.render(e);
                e.time.delta_time = keep;
            }
            if (v.player().done() && !reported) {
                reported = true;
                const std::string msg = v.player().matches() ? "replay: the battle ended as recorded (state " +
                                                                   v.player().final_hash() + ")"
                                                             : "replay: the battle ended in state " +
                                                                   v.player().final_hash() + ", recorded " +
                                                                   v.replay().final_hash;
                if (v.player().matches()) log(msg);
                else log_warning(msg);
            }
            window->apply_cursor(keys);
            if (scaled) {
                // The battle's interface over its picture at its size, the picture scaled
                // into the window (black bars round it), the viewer's panels on top.
                glBindFramebuffer(GL_FRAMEBUFFER, offscreen.fbo);
                overlay.draw(e, {offscreen.width, offscreen.height});
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                glDisable(GL_SCISSOR_TEST);
                glViewport(0, 0, window->width(), window->height());
                glClearColor(0, 0, 0, 1);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                // GL counts rows from the bottom.
                const int x0 = static_cast<int>(picture.x), x1 = x0 + static_cast<int>(picture.width);
                const int y1 = window->height() - static_cast<int>(picture.y), y0 = y1 - static_cast<int>(picture.height);
                glBindFramebuffer(GL_READ_FRAMEBUFFER, offscreen.fbo);
                glBlitFramebuffer(0, 0, offscreen.width, offscreen.height, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_LINEAR);
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                overlay.draw(e, {0, 0, &panels});
            } else {
                overlay.draw(e);
            }
            ++frame;
            if (fixed && frame >= std::max<unsigned long long>(1, o.frames)) {
                if (!window->save_png(o.screenshot, error)) {
                    err << "zolvek: " << error << "\n";
                    status = 1;
                } else {
                    out << "zolvek: wrote " << o.screenshot.string() << " (" << window->width() << "x"
                        << window->height() << ", replay time " << clock_text(v.battle_time()) << ")\n";
                }
                break;
            }
            window->swap();
            if (!fixed) std::this_thread::sleep_until(now + std::chrono::microseconds(8333));
        }
        UiOverlay::remove_painter(painter);
        overlay.shutdown();
    }
    return status;
}

} // namespace zk
