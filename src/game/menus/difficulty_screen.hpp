#pragma once
// The AI difficulty screen ("zolvek_difficulty", from the settings screen): the level the
// battles are played at (easy, normal, hard, custom) and the custom level's factors, one
// row a number the level may scale, each stepped down or up with its two buttons. Every
// change is stored in the profile at once; changing a factor chooses the custom level.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

#include <string>
#include <vector>

namespace zk {
class Text;
}

class DifficultyScreen : public zk::Component {
  public:
    /// The per-cent values a factor steps through.
    static const std::vector<int>& Steps();
    /// The rows: the AI numbers the custom level scales, as AIDifficulty names them.
    static const std::vector<std::string>& Fields();

    /// The level as stored ("normal" when never chosen), and each row's per cent.
    std::string Level;
    std::vector<int> Percent;
    /// The screen to go back to.
    std::string BackScene = "zolvek_settings";

    void start() override;
    void on_gui() override;

    /// Stores a level (easy, normal, hard, custom); false for another name.
    bool Choose(const std::string& level);
    /// Moves row `row`'s factor `by` steps (clamped), stores it and chooses custom.
    void Step(size_t row, int by);
    /// Every factor back to 100 % (the keys removed).
    void Reset();

  private:
    void Read();
};

/// On the settings screen: the button that opens the difficulty screen shows the level
/// chosen ("Normal", "Hard", ...).
class DifficultyCaption : public zk::Component {
  public:
    zk::Ref<zk::Text> text;
    /// The name of a level in the screen's language.
    static std::string NameOf(const std::string& level);

    void start() override;
};
