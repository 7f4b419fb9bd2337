/*
 * Connects a sound-playing component to the AudioSystem, which does the actual playing. Play
 * requests load a clip and pass it on together with the source; stop, time and playing queries go
 * to the same system and do nothing, or report silence, when it is absent. effective_volume() and
 * pan() work out loudness and stereo position from the source's settings, the shared volume levels
 * and the active listener.
 */
#include "engine/audio/audio_source.hpp"

#include "engine/audio/audio_system.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"

namespace zk {

ZK_REFLECT_NAMED(AudioSource, Component, "AudioSource") {
    t.field("clip", &AudioSource::clip);
    t.field("volume", &AudioSource::volume);
    t.field("pitch", &AudioSource::pitch);
    t.field("loop", &AudioSource::loop);
    t.field("play_on_awake", &AudioSource::play_on_awake);
    t.field("mute", &AudioSource::mute);
    t.field("spatial_blend", &AudioSource::spatial_blend);
    t.field("min_distance", &AudioSource::min_distance);
    t.field("max_distance", &AudioSource::max_distance);
    t.field("music", &AudioSource::music);
}
ZK_REFLECT_NAMED(AudioListener, Component, "AudioListener") {}

float AudioListener::volume = 1;
ZK_STATIC("AudioListener.volume", &AudioListener::volume);
float AudioSource::music_volume = 1;
float AudioSource::effects_volume = 1;
ZK_STATIC("AudioSource.musicVolume", &AudioSource::music_volume);
ZK_STATIC("AudioSource.effectsVolume", &AudioSource::effects_volume);

// Gives the first listener found that is active and enabled, or null. The search is repeated on
// each call, so switching listeners takes effect at once.
AudioListener* AudioListener::active() {
    Engine* e = Engine::current_or_null();
    if (!e) return nullptr;
    for (AudioListener* l : e->find_objects_of_type<AudioListener>())
        if (l->is_active_and_enabled()) return l;
    return nullptr;
}

AudioSource::AudioSource(const AudioSource& o)
    : Component(o), clip(o.clip), volume(o.volume), pitch(o.pitch), loop(o.loop), play_on_awake(o.play_on_awake),
      mute(o.mute), spatial_blend(o.spatial_blend), min_distance(o.min_distance), max_distance(o.max_distance) {}

// Keeps the last clip until the clip field names another, so changing that field is enough to
// switch sounds at the next play(). After a failure loaded_ is null, so the next call tries again.
std::shared_ptr<const AudioClip> AudioSource::loaded_clip() {
    if (loaded_ && loaded_name_ == clip) return loaded_;
    loaded_name_ = clip;
    loaded_.reset();
    if (clip.empty()) return nullptr;
    std::string error;
    loaded_ = load_audio_clip(clip, error);
    if (!loaded_) log_warning("AudioSource on '" + game_object().path() + "': " + error);
    return loaded_;
}

void AudioSource::play() {
    Engine* e = engine();
    if (!e || !is_active_and_enabled()) return;
    auto c = loaded_clip();
    if (!c) return;
    e->subsystem<AudioSystem>().play(*this, std::move(c), false, 1);
}

void AudioSource::stop() {
    if (Engine* e = engine())
        if (auto* a = e->find_subsystem<AudioSystem>()) a->stop(*this);
}

void AudioSource::play_one_shot(const std::string& clip_name, float volume_scale) {
    Engine* e = engine();
    if (!e || !is_active_and_enabled()) return;
    std::string error;
    // The clip is loaded past loaded_clip(), so a one-shot leaves the source's own clip and its
    // loaded data untouched.
    auto c = load_audio_clip(clip_name, error);
    if (!c) {
        log_warning("AudioSource on '" + game_object().path() + "': " + error);
        return;
    }
    e->subsystem<AudioSystem>().play(*this, std::move(c), true, volume_scale);
}

bool AudioSource::is_playing() const {
    Engine* e = engine();
    auto* a = e ? e->find_subsystem<AudioSystem>() : nullptr;
    return a && a->is_playing(*this);
}

float AudioSource::time() const {
    Engine* e = engine();
    auto* a = e ? e->find_subsystem<AudioSystem>() : nullptr;
    return a ? a->time(*this) : 0.0f;
}

float AudioSource::effective_volume() const {
    if (mute) return 0;
    // Each factor is limited to 0..1 before multiplying, so none can boost another: volume 0.8
    // with music_volume 0.5 and a full listener gives 0.4.
    float v = clamp01(volume) * clamp01(AudioListener::volume) * clamp01(music ? music_volume : effects_volume);
    AudioListener* l = AudioListener::active();
    // With no active listener the distance is ignored and the sound keeps its full level.
    if (spatial_blend > 0 && l) {
        const float d = distance(l->transform().position(), transform().position());
        // Inverse-distance falloff inside min..max, silent beyond max.
        float att = d <= min_distance ? 1.0f : min_distance / d;
        if (d >= max_distance) att = 0;
        // The blend mixes the flat level with the attenuated one. With min_distance 1, distance 4
        // and blend 0.5, att is 0.25 and the factor 0.5 + 0.125 = 0.625; beyond max_distance the
        // flat half still remains.
        v *= 1 - clamp01(spatial_blend) + clamp01(spatial_blend) * att;
    }
    return v;
}

float AudioSource::pan() const {
    AudioListener* l = AudioListener::active();
    if (spatial_blend <= 0 || !l) return 0;
    const Vec3 to = transform().position() - l->transform().position();
    // A source at the listener's own position has no direction to normalise, so it is centred.
    if (length(to) < 1e-4f) return 0;
    // The dot product is the sine of the sideways angle: 45 degrees to the right gives about 0.71,
    // while straight ahead and straight behind both give 0.
    return clamp(dot(normalized(to), l->transform().right()), -1.0f, 1.0f) * clamp01(spatial_blend);
}

void AudioSource::on_enable() {
    if (play_on_awake) play();
}

void AudioSource::on_disable() { stop(); }

// play() hands the system a reference to this object, so playback is ended before the object goes
// away.
void AudioSource::on_destroy() { stop(); }

} // namespace zk
