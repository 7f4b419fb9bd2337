#pragma once
// The mode panel's three battle buttons: the story battle (`juqing`), the versus battle
// (`duikang`) and the second versus battle (`duikang2`). Each opens its loading screen
// and charges the entry: a free entry won in the lottery when the player holds one
// (checked when the button starts), else 200 of the money total while that is above 0
// (it may go below 0; at 0 or less the battle is entered free and nothing is saved).
// Both are charged from what the profile store holds at the click, not from the shared
// mirrors, which another screen may have left behind; a free entry spent elsewhere since
// the button started leaves the battle paid for with money.
//
// A battle the build does not contain is refused before anything is charged: the
// message line says which one is missing and the menu stays.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

#include <string>

namespace zk {
class Button;
class Text;
} // namespace zk

class ModeButton : public zk::Component {
  public:
    zk::Ref<zk::Button> btn;
    /// Where a refusal is shown (optional).
    zk::Ref<zk::Text> tishiText;

    void start() override;
    /// The loading screen this button opens.
    virtual const char* LoadingScene() const = 0;
    /// The battle that loading screen leads to.
    virtual const char* BattleScene() const = 0;

    /// Whether the battle behind this button is in the build; a refusal when not.
    bool CheckBattle();
    /// Entry paid with money (the handler attached without free entries).
    void PaidEntry();
    /// Entry on a free entry (the handler attached while the player holds one).
    void TicketEntry();
};

class juqing : public ModeButton {
  public:
    const char* LoadingScene() const override { return "loadwave_juqing"; }
    const char* BattleScene() const override { return "zolvek"; }
};
class duikang : public ModeButton {
  public:
    const char* LoadingScene() const override { return "loadwave_duikang"; }
    const char* BattleScene() const override { return "zolvek_duikang"; }
};
class duikang2 : public ModeButton {
  public:
    const char* LoadingScene() const override { return "loadwave_duikang2"; }
    const char* BattleScene() const override { return "AF_shamo"; }
};

/// The mode panel's entry line: what the next battle costs and how many free entries the
/// player holds, as the mode buttons will charge it (written each time the panel opens).
class ModeEntryText : public zk::Component {
  public:
    zk::Ref<zk::Text> text;

    void on_enable() override;
    /// The line for a money total and a number of free entries, in the run's language.
    static std::string Line(int money, int free_entries);
};

/// The refusal for a scene the build does not contain, in the run's language.
std::string missing_scene_message(const std::string& scene);
