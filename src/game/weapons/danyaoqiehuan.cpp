#include "game/weapons/danyaoqiehuan.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/input/input.hpp"

ZK_REFLECT(danyaoqiehuan, zk::Component) {
    t.field("danyao1", &danyaoqiehuan::danyao1)
        .field("danyao2", &danyaoqiehuan::danyao2)
        .field("danyao3", &danyaoqiehuan::danyao3);
}

void danyaoqiehuan::update() {
    const zk::Input& in = engine()->input;
    zk::GameObject* panels[3] = {danyao1.get(), danyao2.get(), danyao3.get()};
    const char* keys[3] = {"Alpha1", "Alpha2", "Alpha3"};
    // Checked in key order, so when several go down in one frame the last one wins.
    for (int k = 0; k < 3; ++k) {
        if (!in.get_key_down(keys[k])) continue;
        for (int p = 0; p < 3; ++p)
            if (panels[p]) panels[p]->set_active(p == k);
    }
}
