#pragma once
// Sound sources and the listener. A source plays its clip (or one-shot clips) through
// the audio system: on a real device with SDL2_mixer, or silently headless, where the
// play state still follows the clip's length and pitch in real time.

#include "engine/audio/audio_clip.hpp"
#include "engine/core/component.hpp"

#include <memory>
#include <string>

namespace zk {

class AudioSource : public Component {
public:
    /// Clip name in content/sounds/.
    std::string clip;
    float volume = 1;
    /// Speed and pitch factor (0.1..3); the clip lasts length / pitch.
    float pitch = 1;
    bool loop = false;
    bool play_on_awake = true;
    bool mute = false;
    /// 0 = flat (2D), 1 = fully placed in the world relative to the listener.
    float spatial_blend = 0;
    /// Full volume within this distance; silent beyond `max_distance`.
    float min_distance = 1;
    float max_distance = 500;
    /// Music rather than a sound effect: the music volume scales it instead of the
    /// effects volume.
    bool music = false;
    /// The player's music and effects volumes, 0..1, on top of the master volume.
    static float music_volume, effects_volume;

    void play();
    void stop();
    /// Plays `clip_name` once on top of whatever plays (not stopped by stop()).
    void play_one_shot(const std::string& clip_name, float volume_scale = 1);
    bool is_playing() const;
    /// Seconds into the clip that plays.
    float time() const;
    /// The clip that `clip` names (loaded on first use; null when missing).
    std::shared_ptr<const AudioClip> loaded_clip();

    /// How loud the source is at the listener (volume, spatial falloff, mute).
    float effective_volume() const;
    /// Left/right balance at the listener, -1 (left) .. 1 (right).
    float pan() const;

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

    AudioSource() = default;
    AudioSource(const AudioSource& o);

private:
    std::shared_ptr<const AudioClip> loaded_;
    std::string loaded_name_;
};

/// Where the ears are; the first active one counts.
class AudioListener : public Component {
public:
    /// Master volume, 0..1.
    static float volume;
    static AudioListener* active();
};

} // namespace zk
