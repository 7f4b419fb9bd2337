// The result screen's money and score labels: a configured base plus the battle's
// totals, summed when the label is created, shown only when a text is wired.

#include "engine/core/engine.hpp"
#include "engine/ui/graphic.hpp"
#include "game/battle/tank_game.hpp"
#include "game/modes/game_over_money.hpp"
#include "game/modes/game_over_score.hpp"
#include "support/temp_content.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

/// A scene with both labels, built from content so the base is set before they wake.
std::string label_scene(int base, bool wired) {
    const std::string b = std::to_string(base);
    return R"({"objects": [{"name": "Money", "components": [{"type": "Text", "text": "-"}]},
                           {"name": "Score", "components": [{"type": "Text", "text": "-"}]},
                           {"name": "Labels", "components": [
                              {"type": "GameOverMoney", "overmoney": )" +
           b + (wired ? R"(, "MoneyText": "Money")" : "") + R"(},
                              {"type": "GameOverScore", "overscore": )" +
           b + (wired ? R"(, "ScoreText": "Score")" : "") + R"(}]}]})";
}

} // namespace

TEST(GameOverLabels, AddTheBattlesTotalsToTheirBaseWithOrWithoutAText) {
    struct Case {
        int base;
        bool wired;
        int money, score; // the fields after creation
        const char *money_text, *score_text;
    };
    const Case cases[] = {
        {0, true, 34, 12, "34", "12"},
        {100, true, 134, 112, "134", "112"},
        {100, false, 134, 112, "-", "-"},
    };
    zk::set_console_log(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "base " << c.base << (c.wired ? " wired" : " unwired"));
        zk::test::TempContent content;
        content.write("scenes/scenes.json",
                      R"({"scenes": [{"name": "Result", "file": "result.json"}]})");
        content.write("scenes/result.json", label_scene(c.base, c.wired));
        TankGame::Money = 34;
        TankGame::PlayerScore = 12;
        zk::Engine engine(zk::EngineConfig{content.dir()});
        auto error = engine.load_scene_now("Result");
        ASSERT_FALSE(error) << error->text();
        engine.tick(1.0f / 60);
        const auto* money = engine.find_object_of_type<GameOverMoney>();
        const auto* score = engine.find_object_of_type<GameOverScore>();
        ASSERT_TRUE(money && score);
        EXPECT_EQ(money->overmoney, c.money);
        EXPECT_EQ(score->overscore, c.score);
        EXPECT_EQ(engine.find("Money")->get_component<zk::Text>()->text, c.money_text);
        EXPECT_EQ(engine.find("Score")->get_component<zk::Text>()->text, c.score_text);
    }
}
