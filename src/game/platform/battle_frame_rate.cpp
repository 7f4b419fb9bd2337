#include "game/platform/battle_frame_rate.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/render/ui_overlay.hpp"
#include "engine/sim/replay.hpp"
#include "engine/ui/rect_transform.hpp"
#include "game/platform/device_report.hpp"
#include "game/profile/profile_keys.hpp"

#include <cmath>

void BattleFrameRate::frame(zk::Engine& engine) {
    if (&engine != engine_ || engine.scene_name() != scene_) {
        // A new scene: a battle is what the replays record (a battle manager in it).
        engine_ = &engine;
        scene_ = engine.scene_name();
        const auto& rules = zk::replay_battle_rules();
        in_battle_ = rules.is_battle && rules.is_battle(engine);
        last_time_ = engine.time.real_time;
        last_frame_ = engine.time.frame_count;
        reading_.clear();
    }
    if (!in_battle_) return;
    if (engine.input.get_key_down("F3")) {
        ShowFps2::show = !ShowFps2::show;
        profile().set("showfps", ShowFps2::show ? 1 : 0);
    }
    const double now = engine.time.real_time;
    if (now > last_time_ + updateInterval) {
        // Frames by the engine's count, so frames ticked without being drawn (a picture
        // taken late in a battle) still count.
        const double fps = static_cast<double>(engine.time.frame_count - last_frame_) / (now - last_time_);
        reading_ = " FPS= " + std::to_string(std::lround(fps)) + " ";
        last_time_ = now;
        last_frame_ = engine.time.frame_count;
    }
}

std::string BattleFrameRate::text() const {
    return in_battle_ && ShowFps2::show ? reading_ : std::string();
}

zk::Rect BattleFrameRate::panel_rect(zk::Engine& engine) {
    // The HUD's canvas scale (the first screen canvas with a scaler), so the panel keeps
    // its place under the radar on any screen and display scale.
    float scale = 1;
    for (const zk::CanvasScaler* scaler : engine.find_objects_of_type<zk::CanvasScaler>()) {
        const auto* canvas = scaler->get_component<zk::Canvas>();
        if (!scaler->enabled() || !canvas || canvas->world_space() ||
            !scaler->game_object().active_in_hierarchy())
            continue;
        scale = canvas->scale_factor();
        break;
    }
    // Canvas units from the top right: the radar's column (188 wide, 16 from the edge,
    // down to 228), and this panel 6 below it.
    const zk::Vec2 screen = zk::ui_screen_size();
    return {screen.x - (16 + 188) * scale, 234 * scale, 188 * scale, 30 * scale};
}

void BattleFrameRate::paint(zk::Engine& engine, zk::UiOverlay& ui) const {
    const std::string shown = text();
    if (shown.empty()) return;
    const zk::Rect r = panel_rect(engine);
    const float scale = r.height / 30;
    ui.fill_rect(r.x, r.y, r.width, r.height, zk::UiOverlay::colour(0.03f, 0.05f, 0.04f, 0.45f), 3 * scale);
    const float size = 20 * scale;
    float tw = 0, th = 0;
    ui.text_size(shown, size, tw, th);
    ui.text(r.x + r.width - 10 * scale - tw, r.y + (r.height - th) / 2, shown, size,
            zk::UiOverlay::colour(0.55f, 1, 0.55f, 1));
}

BattleFrameRate& BattleFrameRate::window_display() {
    static BattleFrameRate display;
    return display;
}

namespace {
// Drawn by every window (the play loop's and the replay viewer's) over the finished
// picture, each drawn frame; the UI's own widgets are painted above it.
[[maybe_unused]] const int painter = zk::UiOverlay::add_painter([](zk::Engine& engine, zk::UiOverlay& ui) {
    BattleFrameRate& display = BattleFrameRate::window_display();
    display.frame(engine);
    display.paint(engine, ui);
});
} // namespace
