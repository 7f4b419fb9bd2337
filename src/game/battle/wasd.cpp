/*
 * Starts the sound when W goes down, unless it is already playing; another held key is enough to
 * keep it going after W is released.
 */
#include "game/battle/wasd.hpp"

#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"

ZK_REFLECT(wasd, zk::Component) {
    t.field("qianjin", &wasd::qianjin);
}

void wasd::update() {
    zk::AudioSource* sound = qianjin.get();
    if (!sound) return;
    const zk::Input& in = engine()->input;
    if (in.get_key_down("W") && !sound->is_playing()) sound->play();
    if (!in.any_key() && sound->is_playing()) sound->stop();
}
