/*
 * Tracks each sound being played as a voice, heard through an SDL_mixer channel or merely timed
 * against a clock when there is none. play adds voices, and frame_end advances the clock,
 * refreshes volume and balance and drops voices that are over. A null source marks a voice for
 * removal: end_voice sets the mark, and its callers erase marked voices afterwards. Resampled
 * sound data is cached by clip and pitch and kept until the system is destroyed, because the mixer
 * reads it in place.
 */
#include "engine/audio/audio_system.hpp"

#include "engine/audio/audio_source.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace zk {

// Returning early is not an error: device_ stays false and the other methods then run on the clock
// alone.
AudioSystem::AudioSystem(Engine& engine) {
    if (engine.config().headless) return;
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_warning(std::string("audio: no sound device (") + SDL_GetError() + "); playing silently");
        return;
    }
    if (Mix_OpenAudio(AudioClip::kFrequency, AUDIO_S16SYS, AudioClip::kChannels, 1024) != 0) {
        log_warning(std::string("audio: no sound device (") + Mix_GetError() + "); playing silently");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    // With all 32 channels busy a new voice gets channel -1; it is silent and ends by the clock.
    Mix_AllocateChannels(32);
    device_ = true;
}

AudioSystem::~AudioSystem() {
    if (!device_) return;
    // The order matters: channels stop first, then the chunks are freed, then the sample buffers
    // they point into, and the device closes last.
    Mix_HaltChannel(-1);
    for (auto& [k, c] : chunks_)
        if (c.mix) Mix_FreeChunk(static_cast<Mix_Chunk*>(c.mix));
    chunks_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void* AudioSystem::chunk_for(const std::shared_ptr<const AudioClip>& clip, float pitch) {
    // Pitch is rounded to whole percents so that nearly equal pitches share one copy: 1.004 and 1
    // both give 100.
    const int pp = std::clamp(static_cast<int>(std::lround(pitch * 100)), 10, 300);
    Chunk& c = chunks_[{clip.get(), pp}];
    if (c.mix) return c.mix;
    // Holding the clip keeps its address from being reused by another clip, which would make the
    // pointer in the key match the wrong sound.
    c.clip = clip;
    // SDL_mixer has no pitch control, so a pitched voice plays a resampled copy.
    const double step = pp / 100.0;
    const size_t frames = clip->frames();
    // At pitch 2 a clip of 48000 frames shrinks to 24000 and so lasts half as long.
    const auto out_frames = static_cast<size_t>(static_cast<double>(frames) / step);
    c.samples.resize(out_frames * 2);
    for (size_t i = 0; i < out_frames; ++i) {
        const double src = static_cast<double>(i) * step;
        const auto a = static_cast<size_t>(src);
        // The last output frame may have no right-hand neighbour, so it blends with the final
        // frame itself. An empty clip would wrap frames - 1 around; play turns those away
        // beforehand.
        const size_t b = std::min(a + 1, frames - 1);
        const float t = static_cast<float>(src - static_cast<double>(a));
        for (int ch = 0; ch < 2; ++ch)
            c.samples[i * 2 + ch] = static_cast<int16_t>(clip->samples[a * 2 + ch] * (1 - t) + clip->samples[b * 2 + ch] * t);
    }
    // SDL_mixer does not copy this memory, so the vector must not be resized or freed while the
    // chunk exists. Map entries stay put when others are added.
    c.mix = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(c.samples.data()), static_cast<Uint32>(c.samples.size() * 2));
    return c.mix;
}

void AudioSystem::play(AudioSource& source, std::shared_ptr<const AudioClip> clip, bool one_shot, float volume_scale) {
    if (!clip || clip->frames() == 0) return;
    if (!one_shot) {
        // A source has at most one main voice, so the old one ends first. One-shots skip this and
        // pile up.
        for (auto& v : voices_)
            if (v.source == &source && !v.one_shot) end_voice(v);
        voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.source == nullptr; }),
                      voices_.end());
    }
    Voice v{&source, Ref<const AudioSource>(&source), clip, one_shot, !one_shot && source.loop, std::clamp(source.pitch, 0.1f, 3.0f), volume_scale,
            clock_};
    if (device_) {
        v.chunk = chunk_for(clip, v.pitch);
        if (v.chunk) {
            // The first -1 asks for any free channel; the last argument repeats endlessly at -1
            // and plays once at 0.
            v.channel = Mix_PlayChannel(-1, static_cast<Mix_Chunk*>(v.chunk), v.loop ? -1 : 0);
            if (v.channel >= 0) {
                Mix_Volume(v.channel, static_cast<int>(source.effective_volume() * volume_scale * MIX_MAX_VOLUME));
                const float p = source.pan();
                // The side away from the sound is turned down and the near side stays full: a pan
                // of 0.5 gives 127 left and 255 right, and 0 gives 255 on both.
                Mix_SetPanning(v.channel, static_cast<Uint8>(255 * std::min(1.0f, 1 - p)),
                               static_cast<Uint8>(255 * std::min(1.0f, 1 + p)));
            }
        }
    }
    // Added even when no channel was found, so that is_playing and time still work.
    voices_.push_back(v);
}

void AudioSystem::end_voice(Voice& v) {
    // A finished voice's channel may already be playing another sound, so it is halted only while
    // it still holds this voice's chunk.
    if (device_ && v.channel >= 0 && Mix_GetChunk(v.channel) == v.chunk) Mix_HaltChannel(v.channel);
    v.source = nullptr;
}

void AudioSystem::stop(AudioSource& source) {
    for (auto& v : voices_)
        if (v.source == &source && !v.one_shot) end_voice(v);
    // One-shots go on after stop, as they do in the usual engines, but not past the source's end.
    if (source.destroyed() || !source.is_active_and_enabled())
        for (auto& v : voices_)
            if (v.source == &source) end_voice(v);
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.source == nullptr; }),
                  voices_.end());
}

bool AudioSystem::voice_done(const Voice& v) const {
    if (v.loop) return false;
    if (device_ && v.channel >= 0) return !Mix_Playing(v.channel) || Mix_GetChunk(v.channel) != v.chunk;
    // A 0.3 s clip at pitch 2 is over after 0.15 s.
    return clock_ - v.started >= v.clip->length() / v.pitch;
}

bool AudioSystem::is_playing(const AudioSource& source) const {
    for (const auto& v : voices_)
        if (v.source == &source && !v.one_shot && !voice_done(v)) return true;
    return false;
}

float AudioSystem::time(const AudioSource& source) const {
    for (const auto& v : voices_)
        if (v.source == &source && !v.one_shot) {
            // Elapsed time multiplied by pitch gives the position in the clip. Past the end a loop
            // wraps, so 0.7 s into a 0.3 s clip reads 0.1, while other voices stop at the length.
            const double t = (clock_ - v.started) * v.pitch;
            return static_cast<float>(v.loop ? std::fmod(t, static_cast<double>(v.clip->length())) : std::min<double>(t, v.clip->length()));
        }
    return 0;
}

void AudioSystem::frame_end(Engine& engine) {
    // Unscaled time is used so that slowed or paused game time does not stretch silent voices.
    clock_ += engine.time.unscaled_delta_time;
    for (auto& v : voices_) {
        if (voice_done(v)) {
            v.source = nullptr;
            continue;
        }
        // The raw source pointer may outlive its object and serves for comparison alone, so
        // settings are read through the handle.
        const AudioSource* src = v.alive.get();
        if (!src) {
            end_voice(v);
            continue;
        }
        if (device_ && v.channel >= 0) {
            Mix_Volume(v.channel, static_cast<int>(src->effective_volume() * v.volume_scale * MIX_MAX_VOLUME));
            const float p = src->pan();
            Mix_SetPanning(v.channel, static_cast<Uint8>(255 * std::min(1.0f, 1 - p)),
                           static_cast<Uint8>(255 * std::min(1.0f, 1 + p)));
        }
    }
    // Erasing waits until the loop is done, since removing voices inside it would invalidate the
    // iteration.
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.source == nullptr; }),
                  voices_.end());
}

void AudioSystem::scene_unloading(Engine&) {
    // Sources of kept objects keep playing; the rest stop with their objects.
}

} // namespace zk
