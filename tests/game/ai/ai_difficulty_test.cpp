// AI difficulty on the real versus battle: each level scales exactly the enemy AI numbers
// the content file names for it, by its factors, and nothing else (allies stay); normal leaves the
// content's values; custom takes per-cent settings, edited on the difficulty screen the
// settings screen opens and stored at once; a broken level file is told (file and place)
// and changes nothing.

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/store/profile_store.hpp"
#include "game/ai/ai_difficulty.hpp"
#include "game/ai/ai_tank.hpp"
#include "game/ai/tank_ai.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/menus/difficulty_screen.hpp"
#include "game/menus/localization_manager.hpp"
#include "support/test_files.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kContent = std::string(ZOLVEK_SOURCE_DIR) + "/content";

/// Every field of every AI component, before its start and after, in the versus battle
/// with a light unit tank (AITank) added.
struct Fields {
    std::vector<json> before, after;
    std::vector<std::string> types;
    std::vector<bool> enemy; // on an object tagged as the player's enemy

    std::vector<std::string> errors;
};

Fields play_first_frame(const std::string& content, const std::string& level) {
    Fields f;
    zk::set_console_log(false);
    zk::Engine engine(zk::EngineConfig{content, 1, true});
    engine.on_event = [&](const zk::EngineEvent& e) {
        if (e.kind == zk::EngineEvent::Kind::Log && e.level == zk::LogLevel::Error) f.errors.push_back(e.text);
    };
    AIDifficulty::Level = level;
    EXPECT_FALSE(engine.load_scene_now("zolvek_duikang"));
    EXPECT_NE(engine.spawn_template("LightTankRed"), nullptr);
    std::vector<zk::Component*> ais;
    for (auto* c : engine.find_objects_of_type<TankAI>()) ais.push_back(c);
    for (auto* c : engine.find_objects_of_type<AITank>()) ais.push_back(c);
    auto fields_of = [](zk::Component& c) {
        json j;
        for (const auto* fi : zk::TypeRegistry::instance().of(c).all_fields())
            if (!fi->target) j[fi->name] = fi->get(c);
        return j;
    };
    for (auto* c : ais) {
        f.before.push_back(fields_of(*c));
        f.types.push_back(dynamic_cast<TankAI*>(c) ? "TankAI" : "AITank");
        f.enemy.push_back(c->game_object().tag == "Enemy");
    }
    engine.tick(1.0f / 60);
    for (auto* c : ais) f.after.push_back(fields_of(*c));
    AIDifficulty::Level.clear();
    return f;
}

/// The factor a level's file gives a field (1 when none).
double factor(const json& file, const std::string& level, const std::string& type, const std::string& field) {
    const json& l = file["levels"][level];
    return l.contains(type) && l[type].contains(field) ? l[type][field].get<double>() : 1.0;
}

TEST(AIDifficulty, EachLevelScalesOnlyTheNumbersItsFactorsName) {
    const json file = json::parse(std::ifstream(kContent + "/ai/difficulty.json"));
    for (const std::string level : {"easy", "normal", "hard"}) {
        SCOPED_TRACE(level);
        const Fields f = play_first_frame(kContent, level);
        EXPECT_TRUE(f.errors.empty()) << f.errors.front();
        ASSERT_GE(f.before.size(), 3u);
        bool some_tank_ai = false, some_ai_tank = false, some_ally = false;
        int changed = 0;
        for (size_t i = 0; i < f.before.size(); ++i) {
            const std::string& type = f.types[i];
            (type == "TankAI" ? some_tank_ai : some_ai_tank) = true;
            some_ally = some_ally || !f.enemy[i];
            const auto& scalable = AIDifficulty::Scalable().at(type);
            for (const auto& field : scalable) {
                const json& was = f.before[i][field];
                const json& now = f.after[i][field];
                // Only the player's enemies change; allies fight as the content has them.
                const double k = f.enemy[i] ? factor(file, level, type, field) : 1.0;
                if (was.is_number_integer())
                    EXPECT_EQ(now.get<long long>(),
                              std::max(was.get<long long>() >= 1 ? 1LL : 0LL, std::llround(was.get<double>() * k)))
                        << type << "." << field;
                else
                    EXPECT_FLOAT_EQ(now.get<float>(), static_cast<float>(was.get<double>() * k)) << type << "." << field;
                changed += now != was;
            }
            // The numbers a level does not name, and the state its start sets anyway,
            // are as in a battle without levels: compare them with the normal run.
            for (const std::string other : {"StopDistance", "SwitchWeaponChance", "PatrolDistance", "rotateSpeed"})
                if (f.before[i].contains(other)) {
                    EXPECT_EQ(f.after[i][other], f.before[i][other]) << other;
                }
        }
        EXPECT_TRUE(some_tank_ai && some_ai_tank && some_ally);
        if (level == "normal") {
            EXPECT_EQ(changed, 0);
        } else {
            EXPECT_GT(changed, 0);
        }
    }
}

TEST(AIDifficulty, CustomLevelAndTheSettingComeFromTheProfile) {
    zk::ProfileStore store(zk::default_profile_path());
    store.clear();
    store.set("AICustom_FiringSpread", 150);
    store.set("AICustom_enemySearchRange", 50);
    store.set("AICustom_FiringDelay", 99999); // out of range: told and left alone
    const Fields f = play_first_frame(kContent, "custom");
    ASSERT_EQ(f.errors.size() > 0, true);
    EXPECT_NE(f.errors.front().find("AICustom_FiringDelay"), std::string::npos) << f.errors.front();
    for (size_t i = 0; i < f.before.size(); ++i) {
        if (!f.enemy[i]) {
            for (const auto& field : AIDifficulty::Scalable().at(f.types[i]))
                EXPECT_EQ(f.after[i][field], f.before[i][field]) << "an ally's " << field;
            continue;
        }
        if (f.types[i] == "TankAI") {
            EXPECT_EQ(f.after[i]["FiringSpread"].get<int>(), std::llround(f.before[i]["FiringSpread"].get<int>() * 1.5));
            EXPECT_EQ(f.after[i]["FiringDelay"], f.before[i]["FiringDelay"]);
            EXPECT_EQ(f.after[i]["FireDistance"], f.before[i]["FireDistance"]);
        } else {
            EXPECT_FLOAT_EQ(f.after[i]["enemySearchRange"].get<float>(),
                            f.before[i]["enemySearchRange"].get<float>() * 0.5f);
        }
    }

    // The setting is the level when a battle names none; a battle's own choice wins.
    zk::Engine engine(zk::EngineConfig{kContent, 1, true});
    EXPECT_EQ(AIDifficulty::Effective(), "normal");
    EXPECT_TRUE(AIDifficulty::SaveSetting("hard"));
    EXPECT_FALSE(AIDifficulty::SaveSetting("impossible"));
    EXPECT_EQ(AIDifficulty::Effective(), "hard");
    AIDifficulty::Level = "easy";
    EXPECT_EQ(AIDifficulty::Effective(), "easy");
    AIDifficulty::Level.clear();
    store.clear();
}

TEST(AIDifficulty, TheScreenFromTheSettingsStoresEachChangeAtOnceAndTheNextBattlePlaysIt) {
    zk::ProfileStore store(zk::default_profile_path());
    store.clear();
    zk::set_console_log(false);
    LocalizationManager::ResetSingleton();
    {
        zk::Engine engine(zk::EngineConfig{kContent, 1, true});
        auto& ui = engine.subsystem<zk::UiSystem>();
        auto frame = [&] { engine.tick(1.0f / 60); };
        auto caption = [&] {
            const auto* go = engine.find("Canvas/Panel/Game/AIDifficulty/Open/Label");
            return go ? go->get_component<zk::Text>()->text : std::string("<no caption>");
        };
        ASSERT_FALSE(engine.load_scene_now("zolvek_settings"));
        frame();
        EXPECT_EQ(caption(), "Normal");
        ASSERT_EQ(ui.script_click("Canvas/Panel/Game/AIDifficulty/Open"), "");
        frame();
        frame();
        ASSERT_EQ(engine.scene_name(), "zolvek_difficulty");
        frame();
        auto* screen = engine.find_object_of_type<DifficultyScreen>();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->Level, "normal");
        // Each click is in the profile after its frame; a factor's step chooses custom.
        struct Click {
            const char* label;
            int level;                  // the stored AIDifficulty
            const char* key = nullptr;  // and a custom factor, per cent
            int percent = 0;
        };
        for (const Click& c : {Click{"Hard", 2}, Click{"Scatter +", 3, "AICustom_FiringSpread", 125},
                               Click{"Scatter +", 3, "AICustom_FiringSpread", 150}, Click{"Easy", 1},
                               Click{"Range -", 3, "AICustom_FireDistance", 75}}) {
            SCOPED_TRACE(c.label);
            EXPECT_TRUE(ui.gui_label_drawn(c.label));
            ui.script_gui_click(c.label);
            frame();
            EXPECT_EQ(store.get("AIDifficulty"), c.level);
            if (c.key) {
                EXPECT_EQ(store.get(c.key), c.percent);
            }
        }
        EXPECT_EQ(screen->Percent[0], 150);
        ui.script_gui_click("Back");
        frame();
        frame();
        ASSERT_EQ(engine.scene_name(), "zolvek_settings");
        frame();
        EXPECT_EQ(caption(), "Custom");
    }
    // The next battle, which names no level of its own, plays the custom level stored.
    const Fields f = play_first_frame(kContent, "");
    EXPECT_TRUE(f.errors.empty()) << f.errors.front();
    int enemies = 0;
    for (size_t i = 0; i < f.before.size(); ++i) {
        if (f.types[i] != "TankAI") continue;
        const double spread = f.enemy[i] ? 1.5 : 1.0, range = f.enemy[i] ? 0.75 : 1.0;
        EXPECT_EQ(f.after[i]["FiringSpread"].get<long long>(), std::llround(f.before[i]["FiringSpread"].get<double>() * spread));
        EXPECT_FLOAT_EQ(f.after[i]["FireDistance"].get<float>(), static_cast<float>(f.before[i]["FireDistance"].get<double>() * range));
        EXPECT_EQ(f.after[i]["FiringDelay"], f.before[i]["FiringDelay"]);
        enemies += f.enemy[i];
    }
    EXPECT_GT(enemies, 0);
    LocalizationManager::ResetSingleton();
    store.clear();
}

TEST(AIDifficulty, ABrokenLevelFileIsToldAndChangesNothing) {
    const fs::path dir = zk::test::fresh_dir("difficulty");
    fs::copy(kContent, dir / "content", fs::copy_options::recursive);
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {R"({"sides": ["Enemy"], "levels": {"hard": {"TankAI": {"TankSpeed": 2}}}})",
         "ai/difficulty.json: /levels/hard/TankAI/TankSpeed"},
        {R"({"sides": ["Enemy"], "levels": {"hard": {"TankAI": {"FiringSpread": -1}}}})",
         "/levels/hard/TankAI/FiringSpread: expected a factor"},
        {R"({"sides": ["Enemy"], "levels": {"hard": {"Tank": {}}}})", "/levels/hard/Tank: no AI type"},
        {R"({"levels": {"hard": {}}})", "ai/difficulty.json: /sides"},
        {R"({"levels": {"hard": )", "ai/difficulty.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(dir / "content" / "ai" / "difficulty.json") << c.text;
        const Fields f = play_first_frame((dir / "content").string(), "hard");
        ASSERT_FALSE(f.errors.empty());
        EXPECT_NE(f.errors.front().find(c.says), std::string::npos) << f.errors.front();
        for (size_t i = 0; i < f.before.size(); ++i)
            for (const auto& field : AIDifficulty::Scalable().at(f.types[i]))
                EXPECT_EQ(f.after[i][field], f.before[i][field]) << field;
    }
    fs::remove_all(dir);
}

} // namespace
