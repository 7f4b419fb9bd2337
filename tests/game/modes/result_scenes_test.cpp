// The victory and defeat screens from the game's own content: the result in the run's
// language, the battle's score and money, and the two buttons doing what they say.

#include "engine/core/engine.hpp"
#include "engine/core/scoped_env.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/battle/tank_game.hpp"
#include "game/menus/localization_manager.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Checks the victory and defeat scenes by loading them in a real engine and reading or clicking
// their widgets. Each case builds its own ResultScreen, which fixes the language and the totals
// before the scene loads, then ticks once so the widgets can be read. The first test compares
// label texts per scene and language; the second clicks one button per screen and looks at the
// scene loads recorded and at the quit request. The totals, the battle name and the localization
// manager are process-wide, so they must be set before the screen that depends on them.
constexpr float kDt = 1.0f / 60;

/// One result screen loaded in one language, with the battle's totals set beforehand.
class ResultScreen {
  public:
    ResultScreen(const std::string& scene, const char* system_language)
        : language_("ZOLVEK_LANGUAGE", system_language) {
        zk::set_console_log(false);
        // An instance left from an earlier case could carry its language over, so it is dropped
        // once language_ is set and before the scene loads.
        LocalizationManager::ResetSingleton();
        // Two different totals, so a screen that swapped score and money would fail.
        TankGame::PlayerScore = 12;
        TankGame::Money = 34;
        error = engine.load_scene_now(scene);
        // Attached only after the load above, so loads holds what a click brings about and not the
        // result scene itself. The handler captures this, so the object must stay where it was
        // built.
        engine.on_event = [this](const zk::EngineEvent& e) {
            if (e.kind == zk::EngineEvent::Kind::Scene) loads.push_back(e.text);
        };
        engine.tick(kDt);
    }
    ~ResultScreen() { LocalizationManager::ResetSingleton(); }

    // A missing object or Text component gives a placeholder with the path, so a comparison fails
    // readably instead of dereferencing null.
    std::string text(const std::string& path) const {
        const zk::GameObject* go = engine.find("Canvas/Panel/" + path);
        const zk::Text* t = go ? go->get_component<zk::Text>() : nullptr;
        return t ? t->text : "<no text at " + path + ">";
    }
    /// Clicks a widget as the harness does and runs the frame the click lands in.
    std::string click(const std::string& path) {
        // The result is kept until both ticks have run, so they run even when the click reports an
        // error.
        auto err = engine.subsystem<zk::UiSystem>().script_click("Canvas/Panel/" + path);
        engine.tick(kDt);
        engine.tick(kDt);
        return err;
    }

    // Declared before engine so the variable is set when the engine is constructed, and put back
    // only after the engine is destroyed.
    zk::ScopedEnv language_;
    zk::Engine engine{zk::EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, true}};
    std::optional<zk::ContentError> error;
    std::vector<std::string> loads;
};

} // namespace

TEST(ResultScenes, ShowTheResultAndTheBattleTotalsInTheRunsLanguage) {
    struct Case {
        const char* scene;
        const char* language;
        std::vector<std::string> title_caption_buttons;
    };
    const std::vector<std::string> victory_en{"Victory", "Battle score", "Money earned",
                                              "Return to the battle", "Quit"};
    // Gameover and GameOver differ only in the case of one letter; both are loaded and must show
    // the same victory texts.
    const Case cases[] = {
        {"Gameover", "English", victory_en},
        {"GameOver", "English", victory_en},
        {"gameover_shibai",
         "English",
         {"Defeat", "Battle score", "Money earned", "Return to the battle", "Quit"}},
        {"Gameover", "ChineseSimplified", {"胜利", "本局得分", "获得金钱", "返回战斗", "退出游戏"}},
        {"gameover_shibai",
         "ChineseSimplified",
         {"失败", "本局得分", "获得金钱", "返回战斗", "退出游戏"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " in " + c.language);
        ResultScreen screen(c.scene, c.language);
        ASSERT_FALSE(screen.error) << screen.error->text();
        // Same order as title_caption_buttons, since the two lists are compared element by
        // element.
        const std::vector<std::string> shown{
            screen.text("Title"), screen.text("ScoreRow/Caption"), screen.text("MoneyRow/Caption"),
            screen.text("ReturnButton/Label"), screen.text("QuitButton/Label")};
        EXPECT_EQ(shown, c.title_caption_buttons);
        const bool english = std::string(c.language) == "English";
        EXPECT_EQ(screen.text("MenuButton/Label"), english ? "Back to menu" : "返回主菜单");
        EXPECT_EQ(screen.text("Grade/Caption"), english ? "Rating" : "评分");
        EXPECT_EQ(screen.text("ScoreRow/ScoreValue"), "12");
        EXPECT_EQ(screen.text("MoneyRow/MoneyValue"), "34");
    }
}

TEST(ResultScenes, ReturnButtonLoadsTheBattleLastPlayedMenuButtonTheMenuAndQuitButtonQuits) {
    for (const char* scene : {"Gameover", "GameOver", "gameover_shibai"}) {
        SCOPED_TRACE(scene);
        struct Return {
            const char* last_battle; // TankGame.BattleScene
            const char* loads;
        };
        for (const Return& r :
             {Return{"Annihilation", "Annihilation"}, Return{"", "zolvek_duikang"}}) {
            TankGame::BattleScene = r.last_battle;
            ResultScreen screen(scene, "English");
            ASSERT_FALSE(screen.error) << screen.error->text();
            ASSERT_EQ(screen.click("ReturnButton"), "");
            // Comparing the whole list also catches a second load after the right one.
            EXPECT_EQ(screen.loads, (std::vector<std::string>{r.loads}));
            EXPECT_FALSE(screen.engine.quit_requested());
        }
        {
            ResultScreen screen(scene, "English");
            ASSERT_EQ(screen.click("MenuButton"), "");
            EXPECT_EQ(screen.loads, (std::vector<std::string>{"zolvek_menu"}));
        }
        {
            ResultScreen screen(scene, "English");
            ASSERT_EQ(screen.click("QuitButton"), "");
            EXPECT_TRUE(screen.engine.quit_requested());
            EXPECT_TRUE(screen.loads.empty());
        }
    }
}
