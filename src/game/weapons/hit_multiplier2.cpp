#include "game/weapons/hit_multiplier2.hpp"

#include "engine/core/reflection.hpp"
#include "engine/ui/gui.hpp"

ZK_REFLECT(HitMultiplier2, HitZone) {
    t.field("tiaodan", &HitMultiplier2::tiaodan);
}

int HitMultiplier2::scaled(int damage) const {
    return static_cast<int>(static_cast<float>(damage) / DamageMultiplier);
}

void HitMultiplier2::on_gui() {
    if (!notice_shown()) return;
    // Restarted on every pass while the notice shows, so it rings for as long as that.
    if (zk::AudioSource* s = tiaodan.get()) {
        s->stop();
        s->play();
    }
    if (!Weakness.empty()) zk::gui::draw_texture(notice_rect(), Weakness);
}
