/*
 * A single routine, begun at start, carries the whole countdown: each pass lowers the number,
 * writes it to the text and sleeps, until a negative value ends it.
 */
#include "game/modes/timeleft.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/graphic.hpp"

#include <string>

ZK_REFLECT(timeleft, zk::Component) {
    t.field("textField", &timeleft::textField).field("timeLeft", &timeleft::timeLeft);
}

namespace {
// Does nothing for an empty reference or an object without a text, so the count also runs
// undisplayed.
void show(const zk::Ref<zk::GameObject>& field, const std::string& value) {
    if (zk::GameObject* go = field.get())
        if (auto* text = go->get_component<zk::Text>()) text->text = value;
}
} // namespace

void timeleft::start() {
    start_routine(Count());
}

zk::Routine timeleft::Count() {
    for (bool first = true;; first = false) {
        if (!first) timeLeft -= 1;
        if (timeLeft < 0) {
            engine()->load_scene("gameover_shibai");
            show(textField, "游戏结束!");
            co_return;
        }
        show(textField, std::to_string(timeLeft));
        // Game time: a paused battle stops the count.
        co_await zk::seconds(1);
    }
}
