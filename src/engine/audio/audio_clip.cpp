/*
 * Turns a sound name into 16-bit stereo samples, either by converting a WAV file through SDL or by
 * computing a waveform from a JSON description. load_audio_clip() picks the source, with the WAV
 * winning when both exist, and keeps each success in a cache that lasts as long as the program.
 * The two helpers fill the clip they are given and return an empty string on success or the reason
 * for failure, which the loader prefixes with the file's name.
 */
#include "engine/audio/audio_clip.hpp"
#include "engine/core/reflection.hpp"

#include "engine/content/content.hpp"
#include "engine/core/engine.hpp"
#include "engine/math/hash.hpp"

#include <SDL.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace zk {

namespace {

std::string synthesise(const nlohmann::json& j, AudioClip& clip) {
    // A missing key, or a value json_float can't read, quietly takes the fallback.
    auto num = [&](const char* key, float fallback) {
        return j.contains(key) && json_float(j[key]) ? *json_float(j[key]) : fallback;
    };
    const float duration = num("duration", 0.3f);
    // The bounds keep t / duration valid below and cap the buffer at 30 * 48000 * 2 = 2,880,000
    // samples.
    if (duration <= 0 || duration > 30) return "duration must be between 0 and 30 seconds";
    const std::string wave = j.contains("wave") && j["wave"].is_string() ? j["wave"].get<std::string>() : "sine";
    if (wave != "noise" && wave != "sine" && wave != "square" && wave != "saw")
        return "wave must be noise, sine, square or saw, not '" + wave + "'";
    const float f0 = num("frequency", 440), f1 = num("frequency_end", f0);
    // The lower limits keep the envelope from dividing by zero. Left out, decay equals the
    // duration, so the sound ends at about 0.37 of its level.
    const float attack = std::max(0.0005f, num("attack", 0.005f)), decay = std::max(0.001f, num("decay", duration));
    const float volume = num("volume", 0.8f);
    uint32_t rng = seed_bits(num("seed", 1)) * 2654435761u + 1;
    const auto n = static_cast<size_t>(duration * AudioClip::kFrequency);
    clip.samples.resize(n * AudioClip::kChannels);
    double phase = 0;
    float low = 0;
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / AudioClip::kFrequency;
        const float f = f0 + (f1 - f0) * (t / duration);
        // Phase is summed frame by frame, in cycles, so a sweep stays continuous while f changes.
        // At 440 Hz each frame adds about 0.0092, or one cycle in some 109 frames.
        phase += f / AudioClip::kFrequency;
        const float ph = static_cast<float>(phase - std::floor(phase));
        float s;
        if (wave == "sine") s = std::sin(2 * 3.14159265f * ph);
        else if (wave == "square") s = ph < 0.5f ? 0.6f : -0.6f;
        else if (wave == "saw") s = 2 * ph - 1;
        else {
            rng ^= rng << 13;
            rng ^= rng >> 17;
            rng ^= rng << 5;
            // The low 16 bits map 0 to -1 and 65535 to 1.
            const float white = static_cast<float>(rng & 0xffff) / 32767.5f - 1;
            // Low-passed noise: the cut-off follows `frequency`, so it rumbles or hisses.
            const float k = std::min(1.0f, f / 4000.0f);
            // At 440 Hz k is 0.11, so each frame moves a ninth of the way to the new value; from
            // 4000 Hz up k is 1 and the noise passes unfiltered.
            low += (white - low) * k;
            s = low;
        }
        // The linear attack multiplies a decay that already runs from t = 0, so a slow attack
        // lowers the peak.
        const float env = std::min(1.0f, t / attack) * std::exp(-t / decay);
        // Clamping comes before the cast, since a volume above 1 could push the value outside the
        // int16_t range.
        const auto v = static_cast<int16_t>(std::clamp(s * env * volume, -1.0f, 1.0f) * 32767);
        clip.samples[i * 2] = v;
        clip.samples[i * 2 + 1] = v;
    }
    return {};
}

std::string read_wav(const std::filesystem::path& file, AudioClip& clip) {
    SDL_AudioSpec wav_format;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV(file.string().c_str(), &wav_format, &buf, &len)) return std::string("not a readable WAV file (") + SDL_GetError() + ")";
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, wav_format.format, wav_format.channels, wav_format.freq, AUDIO_S16SYS, AudioClip::kChannels,
                          AudioClip::kFrequency) < 0) {
        SDL_FreeWAV(buf);
        return std::string("cannot convert the samples (") + SDL_GetError() + ")";
    }
    // SDL converts in place and needs room for its largest intermediate result, which is len_mult
    // times the input.
    std::vector<Uint8> data(static_cast<size_t>(len) * std::max(1, cvt.len_mult));
    std::copy(buf, buf + len, data.begin());
    // The samples are copied by now, so the later returns have nothing of SDL's to release.
    SDL_FreeWAV(buf);
    cvt.buf = data.data();
    cvt.len = static_cast<int>(len);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) return std::string("cannot convert the samples (") + SDL_GetError() + ")";
    // len_cvt is only meaningful after a conversion; data already in the target format keeps its
    // original length.
    const size_t bytes = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : len;
    clip.samples.resize(bytes / 2);
    std::memcpy(clip.samples.data(), data.data(), clip.samples.size() * 2);
    return {};
}

} // namespace

std::shared_ptr<const AudioClip> load_audio_clip(const std::string& name, std::string& error,
                                                 const std::filesystem::path& root_in) {
    static std::map<std::string, std::shared_ptr<const AudioClip>> cache;
    std::filesystem::path root = root_in;
    // Without a root or a running engine the path stays relative, so sounds/ is looked up in the
    // working directory.
    if (root.empty())
        if (Engine* e = Engine::current_or_null()) root = e->content().root();
    // The root is part of the key, so equal names under two content roots stay apart.
    const std::string key = root.string() + "|" + name;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    if (name.empty()) {
        error = "no sound clip named";
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    const auto dir = root / "sounds";
    std::error_code ec;
    if (std::filesystem::exists(dir / (name + ".wav"), ec)) {
        if (auto e = read_wav(dir / (name + ".wav"), *clip); !e.empty()) {
            error = "sounds/" + name + ".wav: " + e;
            return nullptr;
        }
    } else if (std::filesystem::exists(dir / (name + ".json"), ec)) {
        std::ifstream in(dir / (name + ".json"), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        // Exceptions are turned off here, so malformed text comes back as a discarded value,
        // tested next.
        auto j = nlohmann::json::parse(ss.str(), nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            error = "sounds/" + name + ".json: not a JSON object";
            return nullptr;
        }
        if (auto e = synthesise(j, *clip); !e.empty()) {
            error = "sounds/" + name + ".json: " + e;
            return nullptr;
        }
    } else {
        error = "sounds/" + name + ": no such sound (.wav or .json)";
        return nullptr;
    }
    // Only successes are stored: a failed name is tried again on the next call, whereas changes to
    // a file already loaded go unnoticed.
    cache[key] = clip;
    return clip;
}

} // namespace zk
