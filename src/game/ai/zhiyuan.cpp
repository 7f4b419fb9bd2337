/*
 * Runs a key-started countdown that ends by spawning one object near a marker. start() finds the
 * mask image and draws the spawn index; update() then carries the whole cycle, with isStartTimer
 * telling whether the countdown runs and time holding the seconds since it began. Both are reset
 * at the end, so the key can start another round with the same index.
 */
#include "game/ai/zhiyuan.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/input/input.hpp"

#include <fmt/format.h>

ZK_REFLECT(zhiyuan, zk::Component) {
    t.field("weizhi", &zhiyuan::weizhi)
        .field("F1", &zhiyuan::F1)
        .field("others", &zhiyuan::others)
        .field("UI", &zhiyuan::UI);
    t.field("cdTime", &zhiyuan::cdTime)
        .field("timerText", &zhiyuan::timerText)
        .field("isStartTimer", &zhiyuan::isStartTimer)
        .field("time", &zhiyuan::time);
    t.field("filledImage", &zhiyuan::filledImage)
        .field("myKey", &zhiyuan::myKey)
        .field("radius", &zhiyuan::radius)
        .field("indexSpawn", &zhiyuan::indexSpawn);
}

void zhiyuan::start() {
    for (zk::Transform* child : transform().children())
        if (child->game_object().name == "mask") {
            filledImage = child->game_object().get_component<zk::Image>();
            break;
        }
    zk::Random& random = zk::rng();
    // Three draws, one per array; only the last is kept.
    indexSpawn = random.range(0, static_cast<int>(F1.size()));
    indexSpawn = random.range(0, static_cast<int>(others.size()));
    indexSpawn = random.range(0, static_cast<int>(UI.size()));
}

void zhiyuan::update() {
    zk::Image* fill = filledImage.get();
    if (fill) fill->fill_amount = 0;
    // An empty key name is not polled at all. A press during a running countdown changes nothing,
    // since the flag is already set, and the early return is taken only while idle.
    if (!myKey.empty() && zk::input().get_key_down(myKey))
        isStartTimer = true;
    else if (!isStartTimer)
        return;
    time += zk::time().delta_time;
    if (fill) fill->fill_amount = (cdTime - time) / time;
    if (zk::Text* text = timerText.get()) text->text = fmt::format("{:.1f}", cdTime - time);
    if (time >= cdTime) {
        const zk::Transform* at = weizhi.get();
        const zk::GameObject* shape =
            indexSpawn >= 0 && indexSpawn < static_cast<int>(F1.size()) ? F1[indexSpawn].get() : nullptr;
        if (at && shape) {
            zk::Random& random = zk::rng();
            // Offsets are whole units on x and z; the height stays that of the marker.
            const int rx = random.range(-radius, radius);
            const int rz = random.range(-radius, radius);
            engine()->spawn(*shape,
                            at->position() + zk::Vec3(static_cast<float>(rx), 0, static_cast<float>(rz)),
                            zk::identity_quat());
        }
        if (fill) fill->fill_amount = 0;
        time = 0;
        isStartTimer = false;
    }
}
