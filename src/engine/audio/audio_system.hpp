#pragma once
// The mixer: voices of the audio sources, on SDL2_mixer when a device opens (not in
// headless engines), otherwise silent voices that end after the clip's length.

#include "engine/audio/audio_clip.hpp"
#include "engine/core/engine.hpp"

#include <map>
#include <memory>
#include <vector>

namespace zk {

class AudioSource;

class AudioSystem : public Subsystem {
public:
    explicit AudioSystem(Engine& engine);
    ~AudioSystem() override;

    /// Whether sound really goes to a device.
    bool device_open() const { return device_; }

    /// Starts a voice for `source`; the main voice replaces the source's previous main one.
    void play(AudioSource& source, std::shared_ptr<const AudioClip> clip, bool one_shot, float volume_scale);
    void stop(AudioSource& source);
    bool is_playing(const AudioSource& source) const;
    float time(const AudioSource& source) const;
    /// Voices playing now (main and one-shot).
    int voice_count() const { return static_cast<int>(voices_.size()); }

    void frame_end(Engine& engine) override;
    void scene_unloading(Engine&) override;

private:
    struct Voice {
        /// Identity of the source (compared only), and a handle that reads null once it dies.
        const AudioSource* source;
        Ref<const AudioSource> alive;
        std::shared_ptr<const AudioClip> clip;
        bool one_shot;
        bool loop;
        float pitch;
        float volume_scale;
        double started;
        int channel = -1;
        void* chunk = nullptr;
    };
    void end_voice(Voice& v);
    void* chunk_for(const std::shared_ptr<const AudioClip>& clip, float pitch);
    bool voice_done(const Voice& v) const;

    bool device_ = false;
    double clock_ = 0;
    std::vector<Voice> voices_;
    struct ChunkKey {
        const AudioClip* clip;
        int pitch_percent;
        bool operator<(const ChunkKey& o) const {
            return clip != o.clip ? clip < o.clip : pitch_percent < o.pitch_percent;
        }
    };
    struct Chunk {
        std::shared_ptr<const AudioClip> clip;
        std::vector<int16_t> samples;
        void* mix = nullptr;
    };
    std::map<ChunkKey, Chunk> chunks_;
};

} // namespace zk
