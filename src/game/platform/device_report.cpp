/*
 * Collects small scene components that deal with the machine, the window and the screen, plus two
 * free functions, one for the device report and one that searches scene files. The components work
 * mostly on their own: each takes what it needs from the engine's subsystems in start() or awake()
 * and then reacts to frames, pointer events or GUI drawing. State that outlives a component sits
 * in the statics MobilePeizhi and show, in the profile key "showfps" and in the render system's
 * see-through key.
 */
#include "game/platform/device_report.hpp"

#include "engine/ui/menu_navigation.hpp"

#include "engine/audio/audio_source.hpp"
#include "engine/content/content.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/transform.hpp"
#include "engine/platform/compositor.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/menu_navigation.hpp"
#include "engine/ui/rect_transform.hpp"
#include "game/menus/localization_manager.hpp"
#include "game/profile/profile_keys.hpp"

#include <SDL.h>
#include <cmath>
#include <set>
#include <malloc.h>

#ifdef _WIN32
#include <dwmapi.h>
#include <windows.h>
#endif

bool MobileCtrl::MobilePeizhi = false;
bool ShowFps2::show = false;

ZK_REFLECT(MobileCtrl, zk::Component) {
    t.field("systemMemorySize", &MobileCtrl::systemMemorySize).field("text", &MobileCtrl::text);
    t.field("messageText", &MobileCtrl::messageText).field("info", &MobileCtrl::info);
}
ZK_STATIC("MobileCtrl.MobilePeizhi", &MobileCtrl::MobilePeizhi);

ZK_REFLECT(TransparentWindow, zk::Component) {
    t.field("m_Material", &TransparentWindow::m_Material)
        .field("result", &TransparentWindow::result);
}

ZK_REFLECT(ShowFps2, zk::Component) {
    t.field("gui", &ShowFps2::gui).field("spdText", &ShowFps2::spdText);
    t.field("updateInterval", &ShowFps2::updateInterval)
        .field("lastInterval", &ShowFps2::lastInterval);
    t.field("frames", &ShowFps2::frames);
}
// A display switch: F3 flips it during a battle, which the battle's state must not see.
ZK_DRAWING_STATIC("ShowFps2.show", &ShowFps2::show);

ZK_REFLECT(GCcollect, zk::Component) {
    t.field("collections", &GCcollect::collections);
}

ZK_REFLECT(UguiAuto, zk::Component) {
    t.field("width", &UguiAuto::width).field("height", &UguiAuto::height);
}

ZK_REFLECT(chuangkoutuodong, zk::Component) {
    t.field("targetObject", &chuangkoutuodong::targetObject);
    t.field("parentRectTransform", &chuangkoutuodong::parentRectTransform);
    t.field("targetRectTransform", &chuangkoutuodong::targetRectTransform);
    t.field("Local_Pointer_Position", &chuangkoutuodong::Local_Pointer_Position);
    t.field("Panel_Local_Position", &chuangkoutuodong::Panel_Local_Position);
}

ZK_REFLECT(xiaochucanvas, zk::Component) {
    t.field("canvas", &xiaochucanvas::canvas);
}

ZK_REFLECT(tupianxiaoshi, zk::Component) {
    t.field("jingche", &tupianxiaoshi::jingche).field("blackScreen", &tupianxiaoshi::blackScreen);
    t.field("blackScreen_en", &tupianxiaoshi::blackScreen_en)
        .field("fadeOutTime", &tupianxiaoshi::fadeOutTime);
    t.field("fadeOutTimer", &tupianxiaoshi::fadeOutTimer);
}

// --- device report

std::string DeviceReport(const zk::DeviceInfo& d, const zk::GraphicsDeviceInfo& g) {
    std::string info = "设备与系统信息:";
    // Puts the line break before each entry, so the heading needs none of its own and the report
    // ends without one.
    auto line = [&info](const char* label, const std::string& value) {
        info += "\n";
        info += label;
        info += ":";
        info += value;
    };
    line("设备模型", d.model);
    line("设备名称", d.name);
    line("设备类型（PC电脑，掌上型）", zk::device_type_name(d.type));
    line("系统内存大小MB", std::to_string(d.system_memory_mb));
    line("操作系统", d.operating_system);
    line("设备唯一标识符", d.unique_identifier);
    line("显卡ID", std::to_string(g.id));
    line("显卡名称", g.name);
    line("显卡类型", g.type);
    line("显卡供应商", g.vendor);
    line("显卡供应唯一ID", std::to_string(g.vendor_id));
    line("显卡版本号", g.version);
    line("显存大小MB", std::to_string(g.memory_mb));
    line("显卡是否支持多线程渲染", g.multithreaded ? "True" : "False");
    line("支持的渲染目标数量", std::to_string(g.render_targets));
    return info;
}

void MobileCtrl::start() {
    const zk::Device& device = engine()->subsystem<zk::Device>();
    // Exactly systemMemorySize megabytes is enough. Below that, the text and the flag keep the
    // values they had, since this method never sets the flag back to false.
    if (device.info.system_memory_mb >= systemMemorySize) {
        if (zk::Text* t = text.get()) t->text = "高配置";
        MobilePeizhi = true;
    }
    if (zk::Text* m = messageText.get()) m->text.clear();
    info = DeviceReport(device.info, device.graphics);
    if (zk::Text* m = messageText.get()) m->text = info;
}

void MobileCtrl::update() {
    const zk::Input& in = zk::input();
    // An Escape that goes down while an open panel takes it (Escape closes the panel) is
    // the panel's, not a quit.
    if (in.get_key_down("Escape")) quit_on_escape_ = !zk::MenuNavigation::CancelOnTop(*engine());
    // Quitting waits for the release, but the press decides: quit_on_escape_ keeps the answer from
    // key down, so a panel that has closed by the time the key comes up still prevents the quit.
    if (in.get_key_up("Escape") && quit_on_escape_) engine()->quit();
}

// --- transparent window

zk::Material TransparentWindow::black_key() {
    zk::Material m;
    m.name = "TransparentWindowKey";
    m.shader = zk::ShaderKind::Unlit;
    m.set_color(zk::Color{0, 0, 0, 1});
    return m;
}

// Makes the window borderless and, where possible, see-through, and records the outcome in result.
// see_through_ tells on_enable() and on_disable() afterwards whether there is a key to switch.
void TransparentWindow::start() {
    auto* window = static_cast<SDL_Window*>(engine()->subsystem<zk::Device>().native_window);
    if (!window) {
        result = "none";
        zk::log("TransparentWindow: no desktop window (headless), nothing to make transparent");
        return;
    }
#ifdef _WIN32
    HWND hwnd = GetActiveWindow();
    // This replaces the whole style instead of adding bits to it, so WS_VISIBLE has to be given
    // again beside WS_POPUP.
    SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
    ::MARGINS margins{-1, 0, 0, 0};
    // The negative margin extends the frame over the whole client area instead of a strip at its
    // edge.
    DwmExtendFrameIntoClientArea(hwnd, &margins);
    result = "borderless+transparent";
    see_through_ = true;
    // The picture's alpha is what the desktop window manager shows through.
#else
    // The borderless half of the effect, always. The see-through half needs a desktop
    // that composites windows and a window opened with an alpha channel; then the copy of
    // each camera's picture writes alpha 0 on the key colour. Without either every pixel
    // stays opaque, and the line says which one is missing.
    SDL_SetWindowBordered(window, SDL_FALSE);
    // Set before the checks, so both branches that stay opaque keep this result and only the last
    // one changes it.
    result = "borderless";
    const zk::Color key = m_Material.color();
    if (!zk::compositor_running(window)) {
        zk::log("TransparentWindow: borderless window; it stays opaque: no compositing window "
                "manager runs on this desktop");
    } else if (!zk::RenderSystem::window_alpha()) {
        zk::log("TransparentWindow: borderless window; it stays opaque: the desktop composites, "
                "but the window was opened without an alpha channel (it opens with one when the "
                "first scene carries a TransparentWindow, or with play --transparent-window)");
    } else {
        result = "borderless+transparent";
        see_through_ = true;
        // Scales a channel from 0..1 to 0..255 for the log: 0.5 gives 127.5, which rounds to 128.
        auto channel = [](float v) { return std::to_string(std::lround(v * 255)); };
        zk::log("TransparentWindow: borderless, see-through window: the desktop shows where the "
                "picture is the key colour (" + channel(key.r) + ", " + channel(key.g) + ", " +
                channel(key.b) + ")");
    }
#endif
    // see_through_ is settled only in this method, too late for an on_enable() that ran earlier,
    // so the first key is applied here.
    if (see_through_) apply_key(true);
}

void TransparentWindow::on_enable() {
    if (see_through_) apply_key(true);
}

// The key lives in the render system, not in this component, so it has to be taken off here or it
// would stay in force while the component is disabled.
void TransparentWindow::on_disable() {
    if (see_through_) apply_key(false);
}

void TransparentWindow::apply_key(bool on) {
    auto* render = engine()->find_subsystem<zk::RenderSystem>();
    // Without a render system there is no picture to key, and the call does nothing.
    if (!render) return;
    if (on) {
        zk::RenderSystem::SeeThroughKey k;
        // The colour is read from the material on each call, so one changed while the component
        // was disabled takes effect when it is enabled again.
        k.color = m_Material.color();
        render->see_through_key = k;
    } else {
        render->see_through_key.reset();
    }
}

namespace {

/// Whether a scene or template object, its children or the templates they place carry a
/// TransparentWindow. `seen` holds the templates already looked into.
bool carries_transparent_window(const zk::Content& content, const nlohmann::json& object,
                                std::set<std::string>& seen) {
    if (!object.is_object()) return false;
    if (auto it = object.find("components"); it != object.end() && it->is_array())
        for (const auto& c : *it)
            if (c.is_object() && c.value("type", "") == "TransparentWindow") return true;
    // Following both lists lets the same function take the root of a file as well as an object
    // nested inside it.
    for (const char* list : {"objects", "children"})
        if (auto it = object.find(list); it != object.end() && it->is_array())
            for (const auto& child : *it)
                if (carries_transparent_window(content, child, seen)) return true;
    if (auto it = object.find("template"); it != object.end() && it->is_string()) {
        const std::string name = it->get<std::string>();
        // A template met before can be skipped: had it carried the component, the search would
        // have ended with true at that point. This also ends circular placement: if A places B and
        // B places A, the second visit to A returns here.
        if (!seen.insert(name).second) return false;
        const auto text = content.read_text("templates/" + name + ".json");
        if (!text) return false;
        auto parsed = zk::parse_json(*text, "templates/" + name + ".json");
        // Text that does not parse leaves no JSON value in the variant, and the search goes on as
        // if the template carried nothing.
        if (auto* j = std::get_if<nlohmann::json>(&parsed)) return carries_transparent_window(content, *j, seen);
    }
    return false;
}

} // namespace

// Answers from the content files alone, without creating any object of the scene. An unknown
// scene, an unreadable file or one that does not parse gives false.
bool SceneCarriesTransparentWindow(const zk::Content& content, const std::string& scene) {
    const zk::SceneEntry* entry = content.find_scene(scene);
    if (!entry) return false;
    const auto text = content.read_text("scenes/" + entry->file);
    if (!text) return false;
    auto parsed = zk::parse_json(*text, "scenes/" + entry->file);
    std::set<std::string> seen;
    auto* j = std::get_if<nlohmann::json>(&parsed);
    return j && carries_transparent_window(content, *j, seen);
}

// --- frame-rate display

void ShowFps2::start() {
    show = profile().get("showfps") != 0;
    zk::Time& t = zk::time();
    if (t.frame_count % 5 == 0) {
        t.target_frame_rate = 120;
        engine()->subsystem<zk::Device>().screen_never_sleeps = true;
        lastInterval = t.real_time;
        frames = 0;
    }
    running_ = true;
}

void ShowFps2::update() {
    if (!running_) return;
    if (zk::input().get_key_down("F3")) {
        show = !show;
        profile().set("showfps", show ? 1 : 0);
        // The text is rewritten only while show is on, so the last reading would stay on the
        // screen if it were not cleared here.
        if (!show)
            if (zk::Text* s = spdText.get()) s->text.clear();
    }
    // Frames are counted with the display off too, so the first reading after F3 turns it on
    // covers its whole interval.
    ++frames;
    const double now = zk::time().real_time;
    if (now > lastInterval + updateInterval) {
        // Made at the first reading that finds gui empty, and left inactive. on_disable() destroys
        // the object and empties gui, so a later reading makes a new one.
        if (!gui) {
            zk::GameObject& go = engine()->create_object("FPS Display");
            auto& label = go.add_component<zk::GuiText>();
            label.pixel_offset = {20, 580};
            go.set_active(false);
            gui = &go;
        }
        // Divides by the time really elapsed, which is a little more than updateInterval: 61
        // frames in 1.02 seconds are 59.8, shown as " FPS= 60 ".
        const double fps = frames / (now - lastInterval);
        if (show)
            if (zk::Text* s = spdText.get())
                s->text = " FPS= " + std::to_string(std::lround(fps)) + " ";
        frames = 0;
        lastInterval = now;
    }
}

void ShowFps2::on_disable() {
    if (zk::GameObject* g = gui.get()) engine()->destroy(*g);
    gui = nullptr;
}

// --- periodic collection

void GCcollect::update() {
    // Acts on every fiftieth frame, by the engine's count. malloc_trim(0) hands free heap memory
    // back to the system, which takes time that a call in each frame would add to all of them.
    if (zk::time().frame_count % 50 != 0) return;
    malloc_trim(0);
    ++collections;
}

// --- canvas aspect

float UguiAuto::MatchFor(float screen_width, float screen_height, float width, float height) {
    // Compares aspect ratios; 0 makes the canvas scale follow the width and 1 the height. For a
    // 1920 by 1080 design (1.78), a 1024 by 768 screen (1.33) gives 0 and a 2560 by 1080 screen
    // (2.37) gives 1. Equal ratios give 1. Neither height may be zero.
    const float design = width / height;
    const float screen = screen_width / screen_height;
    return screen < design ? 0.0f : 1.0f;
}

void UguiAuto::start() {
    // The screen size is read once, at the start, so a window resized later keeps the match chosen
    // here. An object without a scaler is left alone.
    if (auto* scaler = get_component<zk::CanvasScaler>())
        scaler->match_width_or_height =
            MatchFor(static_cast<float>(zk::Screen::width()),
                     static_cast<float>(zk::Screen::height()), width, height);
}

// --- draggable panel

void chuangkoutuodong::awake() {
    if (!targetObject) targetObject = get_component<zk::RectTransform>();
    // Looked up after the fallback above, so it is the parent of the panel that will really be
    // dragged.
    if (zk::RectTransform* t = targetObject.get()) parentRectTransform = t->parent_rect();
    targetRectTransform = targetObject;
}

void chuangkoutuodong::on_pointer_down(const zk::PointerEvent& e) {
    zk::RectTransform* target = targetRectTransform.get();
    zk::RectTransform* parent = parentRectTransform.get();
    if (!target || !parent) return;
    // The panel's place and the pointer's place are both stored in the parent's local space at the
    // press; on_drag() measures from this pair.
    Panel_Local_Position = target->local_position();
    parent->screen_to_local(e.position, Local_Pointer_Position);
    // Later siblings are drawn over earlier ones, so the pressed panel comes to the front of its
    // parent.
    target->set_as_last_sibling();
}

void chuangkoutuodong::on_drag(const zk::PointerEvent& e) {
    zk::RectTransform* target = targetRectTransform.get();
    zk::RectTransform* parent = parentRectTransform.get();
    if (!target || !parent) return;
    zk::Vec2 local;
    // A pointer position that cannot be mapped into the parent leaves the panel where it is.
    if (!parent->screen_to_local(e.position, local)) return;
    // The offset runs from the press, not from the previous event, so rounding does not add up
    // over a long drag. A panel at (100, 50), with the pointer moved from (10, 10) to (25, 5),
    // goes to (115, 45); its depth stays the same.
    const zk::Vec2 offset = local - Local_Pointer_Position;
    target->set_local_position(Panel_Local_Position + zk::Vec3(offset.x, offset.y, 0));
}

// --- stray canvas

void xiaochucanvas::start() {
    canvas = engine()->find("Canvas2");
    // When the scene has no object of that name the reference is empty and nothing is destroyed.
    if (zk::GameObject* c = canvas.get()) engine()->destroy(*c);
}

// --- fading image

void tupianxiaoshi::start() {
    lomg = LocalizationManager::GetSingleton();
    if (zk::AudioSource* a = jingche.get()) a->play();
}

void tupianxiaoshi::update() {
    // The timer stops once it reaches fadeOutTime, perhaps a part of a frame beyond it. A negative
    // timer does not advance, so the image stays up.
    if (fadeOutTimer >= 0 && fadeOutTimer < fadeOutTime) fadeOutTimer += zk::time().delta_time;
}

void tupianxiaoshi::on_gui() {
    // Ends the drawing when the fade is over. It also protects the division below when the timer
    // and fadeOutTime are both 0.
    if (!(fadeOutTimer < fadeOutTime)) return;
    const float w = static_cast<float>(zk::Screen::width());
    const float h = static_cast<float>(zk::Screen::height());
    // Asked on each call, so a change of language during the fade changes the image as well.
    const bool chinese = shows_chinese(lomg);
    const std::string image = chinese ? blackScreen : blackScreen_en;
    // Falls in a straight line from 1 to 0: half a second into a fade of 2 seconds gives 0.75.
    const float alpha = 1 - fadeOutTimer / fadeOutTime;
    const int id = 0x7a51;
    zk::gui::window(
        id, zk::Rect{0, 0, w, h},
        [&](int) {
            zk::gui::set_color(zk::Color{1, 1, 1, alpha});
            // The corner is fixed in pixels while the size follows the screen: at 1920 by 1080 the
            // image is 384 by 216.
            zk::gui::draw_texture(zk::Rect{515, 100, w / 5, h / 5}, image);
        },
        "", true);
    // Uses the id the window was opened with, so that the image lies above the other GUI windows.
    zk::gui::bring_window_to_front(id);
}
