#include "game/modes/team_battle.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/graphic.hpp"

#include <cstdio>

ZK_REFLECT(TeamBattle, zk::Component) {
    t.field("blueText", &TeamBattle::blueText)
        .field("redText", &TeamBattle::redText)
        .field("textField", &TeamBattle::textField);
    t.field("red", &TeamBattle::red).field("blue", &TeamBattle::blue);
    t.field("Bluefillimage", &TeamBattle::Bluefillimage)
        .field("redfillimage", &TeamBattle::redfillimage);
    t.field("timeleft", &TeamBattle::timeleft);
}

std::string team_clock_text(int seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%dm:%02ds", seconds / 60, seconds % 60);
    return buf;
}

void TeamBattle::start() {
    start_routine(Clock());
}

zk::Routine TeamBattle::Clock() {
    if (!textField) co_return;
    for (bool first = true;; first = false) {
        if (!first) timeleft -= 1;
        if (timeleft < 0) co_return;
        if (zk::Text* text = textField.get()) text->text = team_clock_text(timeleft);
        // Game time: a paused battle stops the clock.
        co_await zk::seconds(1);
    }
}

void TeamBattle::update() {
    // Divided by 5 whatever the starting counts were, so a side starting above 5 shows a
    // negative fill until it drops below 5.
    if (zk::Image* bar = Bluefillimage.get())
        bar->fill_amount = 1.0f - static_cast<float>(blue) / 5.0f;
    if (zk::Image* bar = redfillimage.get())
        bar->fill_amount = 1.0f - static_cast<float>(red) / 5.0f;
    if (zk::Text* text = blueText.get()) text->text = std::to_string(blue);
    if (zk::Text* text = redText.get()) text->text = std::to_string(red);

    zk::Engine& e = *engine();
    // Blue at 0 or below does not end the battle by itself; only Red's count or the clock.
    if (red <= 0) e.load_scene("Gameover");
    if (timeleft <= 0) {
        // Equal counts request both, victory first: the later request (defeat) is the
        // one the engine loads.
        if (red <= blue) e.load_scene("Gameover");
        if (red >= blue) e.load_scene("gameover_shibai");
    }
}
