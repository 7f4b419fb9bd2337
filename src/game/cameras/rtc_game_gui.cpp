/*
 * Draws the tank list, swaps the shown tank when the selection changes, and applies the cursor
 * mode. start copies the names and the count out of Tanks, and on_gui works from those copies, so
 * a later change to Tanks does not alter the list until start runs again.
 */
#include "game/cameras/rtc_game_gui.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/quality.hpp"
#include "engine/ui/gui.hpp"

using namespace zk;

void RTCGameGUI::start() {
    count = static_cast<int32_t>(Tanks.size());
    tanksName.clear();
    // An empty slot gets an empty name instead of being skipped, so a row in the list and its
    // template share one index.
    for (const auto& t : Tanks)
        tanksName.push_back(t ? t->name : std::string());
    QualitySettings::set_level(1, true);
}

void RTCGameGUI::on_gui() {
    // Each row is 40 high: 3 templates make a grid 120 high.
    number = gui::selection_grid(Rect{25, 25, 150, static_cast<float>(count) * 40}, number,
                                 tanksName, 1);
    if (number == curentNumber) return;
    if (GameObject* shown = tank.get()) engine()->destroy(*shown);
    // Stored before the checks below, so a selection with no template is handled once and not
    // again in every pass; the old tank is gone by then and nothing is shown.
    curentNumber = number;
    tank = nullptr;
    if (number < 0 || number >= count) return;
    const GameObject* original = Tanks[static_cast<size_t>(number)].get();
    if (!original) return;
    Transform* pivot = PivotPoint.get();
    tank = pivot ? &engine()->spawn(*original, pivot->position(), pivot->rotation())
                 : &engine()->spawn(*original);
}

void RTC_LockHideCursor::SetCursorState() {
    Input& in = engine()->input;
    in.cursor_locked = wantedMode == 1;
    in.cursor_visible = !in.cursor_locked;
}

void RTC_LockHideCursor::on_gui() {
    // The mode changes before it is applied, so Escape frees the cursor in the same pass.
    if (engine()->input.get_key_down("Escape")) wantedMode = 0;
    SetCursorState();
}

ZK_REFLECT(RTCGameGUI, zk::Component) {
    t.field("s", &RTCGameGUI::s)
        .field("PivotPoint", &RTCGameGUI::PivotPoint)
        .field("Tanks", &RTCGameGUI::Tanks)
        .field("tank", &RTCGameGUI::tank)
        .field("number", &RTCGameGUI::number)
        .field("curentNumber", &RTCGameGUI::curentNumber)
        .field("tanksName", &RTCGameGUI::tanksName)
        .field("count", &RTCGameGUI::count);
}
ZK_REFLECT(RTC_LockHideCursor, zk::Component) {
    t.field("wantedMode", &RTC_LockHideCursor::wantedMode);
}
