#pragma once
// Sound clips from content/sounds/: NAME.wav (any rate and format SDL reads), or
// NAME.json, a small description of a synthesised placeholder sound:
// {"duration": 0.3, "wave": "noise" | "sine" | "square" | "saw", "frequency": 440,
//  "frequency_end": 220, "attack": 0.005, "decay": 0.2, "volume": 0.8, "seed": 1}.
// Samples are kept as 16-bit at 48 kHz, stereo, ready for the mixer.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zk {

struct AudioClip {
    static constexpr int kFrequency = 48000;
    static constexpr int kChannels = 2;
    std::string name;
    /// Interleaved stereo frames.
    std::vector<int16_t> samples;

    size_t frames() const { return samples.size() / kChannels; }
    /// Seconds at pitch 1.
    float length() const { return static_cast<float>(frames()) / kFrequency; }
};

/// The clip `name`, loaded once from the running engine's content (or `root` when
/// given); null with `error` naming the file when it cannot be read.
std::shared_ptr<const AudioClip> load_audio_clip(const std::string& name, std::string& error,
                                                 const std::filesystem::path& root = {});

} // namespace zk
