// Tells the replay recorder which scenes are battles (those with a battle manager)
// and what the replays list calls them (content/replays/battles.json), and what the
// HUD shows differently in the replay viewer.

#include "engine/content/content.hpp"
#include "engine/sim/replay.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/battle/game_manager.hpp"
#include "game/menus/localization_ui.hpp"

namespace {

std::pair<std::string, std::string> describe(zk::Engine& engine, const std::string& scene) {
    std::pair<std::string, std::string> out{"battle", scene};
    const auto text = engine.content().read_text("replays/battles.json");
    if (!text) return out;
    auto parsed = zk::parse_json(*text, "replays/battles.json");
    const auto* j = std::get_if<nlohmann::json>(&parsed);
    if (!j || !j->is_object() || !j->contains("battles") || !(*j)["battles"].is_object()) {
        zk::log_warning("replays/battles.json: expected {\"battles\": {SCENE: {\"mode\": ..., \"map\": ...}}}");
        return out;
    }
    const auto& b = (*j)["battles"];
    if (!b.contains(scene)) return out;
    const auto& e = b[scene];
    if (e.is_object() && e.contains("mode") && e["mode"].is_string()) out.first = e["mode"].get<std::string>();
    else zk::log_warning("replays/battles.json: /battles/" + scene + "/mode: expected a text");
    if (e.is_object() && e.contains("map") && e["map"].is_string()) out.second = e["map"].get<std::string>();
    else zk::log_warning("replays/battles.json: /battles/" + scene + "/map: expected a text");
    return out;
}

/// In the viewer Escape leaves the replay (the battle never sees the key): the status
/// panel's "pause" line says so instead. Only the picture changes; the replayed battle's
/// texts stay as recorded.
void watched(zk::Engine& engine) {
    const LocalizationManager* lomg = LocalizationManager::GetSingleton();
    const std::string* line = lomg ? lomg->GetTextUI("HUD_ReplayHint") : nullptr;
    if (!line) return;
    for (LocalizationUI* l : engine.find_objects_of_type<LocalizationUI>())
        if (l->UIKey == "HUD_PauseHint") engine.subsystem<zk::UiSystem>().show_text_instead(l->game_object(), *line);
}

[[maybe_unused]] const bool registered = [] {
    zk::set_replay_battle_rules(
        {[](zk::Engine& e) { return e.find_object_of_type<GameManager>() != nullptr; }, describe, watched});
    return true;
}();

} // namespace
