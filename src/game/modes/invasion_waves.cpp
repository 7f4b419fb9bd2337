/*
 * Spawns growing waves and loads a result scene once the last one is gone. Each frame drops
 * destroyed attackers from `alive_`, recounts `left`, and from that count decides between the win,
 * the pause timer and the next wave. `spawn_wave` resets both timers and appends to the same list,
 * so survivors of an overdue wave count along with the new attackers.
 */
#include "game/modes/invasion_waves.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/graphic.hpp"

#include <algorithm>
#include <string>

ZK_REFLECT(InvasionWaves, zk::Component) {
    t.field("attacker", &InvasionWaves::attacker).field("points", &InvasionWaves::points);
    t.field("waves", &InvasionWaves::waves).field("first", &InvasionWaves::first);
    t.field("growth", &InvasionWaves::growth).field("pause", &InvasionWaves::pause);
    t.field("spread", &InvasionWaves::spread).field("waveText", &InvasionWaves::waveText);
    t.field("wave", &InvasionWaves::wave).field("left", &InvasionWaves::left).field("time", &InvasionWaves::time);
    t.field("waveTime", &InvasionWaves::waveTime).field("waveAge", &InvasionWaves::waveAge);
}

void InvasionWaves::spawn_wave() {
    time = 0;
    waveAge = 0;
    // The timers are already reset here but `wave` is not raised, so a missing template or an
    // empty point list only delays the wave until the next try.
    if (!attacker.get() || points.empty()) return;
    ++wave;
    // With `first` 2 and `growth` 1, wave 1 brings 2 attackers and wave 5 brings 2 + 4 = 6. The
    // floor of 1 covers settings that give zero or less.
    const int count = std::max(1, first + (wave - 1) * growth);
    zk::Random& random = zk::rng();
    for (int i = 0; i < count; ++i) {
        zk::Transform* at = points[static_cast<size_t>(i) % points.size()].get();
        // An unset point costs the wave its share of attackers; they are not moved to another
        // point.
        if (!at) continue;
        const zk::Vec3 p = at->position() + zk::Vec3(random.range(-spread, spread), 0, random.range(-spread, spread));
        alive_.push_back(&engine()->spawn(*attacker.get(), p, at->rotation()));
    }
    left = static_cast<int>(alive_.size());
}

void InvasionWaves::update() {
    alive_.erase(std::remove_if(alive_.begin(), alive_.end(), [](const zk::Ref<zk::GameObject>& g) { return !g.get(); }),
                 alive_.end());
    left = static_cast<int>(alive_.size());
    const float dt = zk::time().delta_time;
    if (left == 0 && wave >= waves) {
        engine()->load_scene("Gameover");
    } else if (wave < waves) {
        waveAge += dt;
        // Before the first wave only the pause counts.
        const bool overdue = wave > 0 && waveAge >= waveTime;
        if (left == 0) time += dt;
        if ((left == 0 && time >= pause) || overdue) spawn_wave();
    }
    if (zk::Text* text = waveText.get()) {
        const std::string n = std::to_string(std::max(wave, 1)) + "/" + std::to_string(waves);
        text->text = wave == 0 ? "敌军来袭 Invasion: wave 1/" + std::to_string(waves) + " in " +
                                     std::to_string(static_cast<int>(std::ceil(std::max(0.0f, pause - time)))) + " s"
                               : "第 " + n + " 波 Wave " + n + "   敌 " + std::to_string(left) + " left";
    }
}
