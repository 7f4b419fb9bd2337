// A replay file (play --replay, sim --replay, the replays list): read as it comes, and
// read again with a right check sum put on, so the fuzzer gets past the check sum into
// the header and frames. What reads must write back to the same frames and play a few
// of them on a small scene.

#include "fuzz/support/fuzz_target.hpp"

#include "engine/core/engine.hpp"
#include "engine/sim/replay.hpp"

#include <cstdlib>

namespace {

uint64_t fnv(std::string_view s) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
    return h;
}

void check(std::string_view bytes) {
    zk::Replay r;
    if (!zk::decode_replay(bytes, r).empty()) return;
    zk::Replay again;
    if (auto e = zk::decode_replay(zk::encode_replay(r), again); !e.empty())
        zk::fuzz::fault("a replay read does not read back once written: " + e);
    if (again.frames.size() != r.frames.size()) zk::fuzz::fault("a replay written back lost frames");
    // Played on the shipped test scene with this content, a few frames.
    r.content_version = zk::content_version(zk::fuzz::shipped_content());
    r.scene = "SimTest";
    if (r.frames.size() > 4) r.frames.resize(4);
    // A playback sets the profile's keys: never the player's own profile.
    setenv("ZOLVEK_PROFILE", (zk::fuzz::scratch_dir() / "replay-profile.sqlite").c_str(), 1);
    zk::Engine engine(zk::EngineConfig{zk::fuzz::shipped_content(), r.seed, true});
    auto& player = engine.subsystem<zk::ReplayPlayer>();
    if (!player.start(engine, std::move(r), zk::fuzz::shipped_content()).empty()) return;
    while (player.step(engine)) {
    }
}

} // namespace

ZK_FUZZ_TARGET(replay) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check(bytes);
    if (size < 8) return 0;
    std::string mended(bytes.substr(0, size - 8));
    const uint64_t h = fnv(mended);
    for (int i = 0; i < 8; ++i) mended.push_back(static_cast<char>((h >> (8 * i)) & 0xff));
    check(mended);
    return 0;
}
