#pragma once
// Fuzz targets: one function per reader of outside data, fed arbitrary bytes.
//
//   ZK_FUZZ_TARGET(scene) { ... use data, size ...; return 0; }
//
// in fuzz/fuzz_scene.cpp makes the target "scene". The fuzz build (./game fuzz) links
// each file into its own libFuzzer program; the test suite links them all and replays
// the inputs kept in fuzz/corpus/<name>/. A target aborts (or lets a sanitizer report)
// only on a real fault: a reader must turn every input into a value or an error.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zk::fuzz {

using TargetFn = int (*)(const uint8_t* data, size_t size);

struct Target {
    std::string name;
    TargetFn run;
};

bool register_target(const char* name, TargetFn fn);
const std::vector<Target>& targets();

/// The content folder the game ships (real scenes, templates, texts).
std::filesystem::path shipped_content();
/// A folder for this process's scratch files (on a memory file system when there is
/// one), removed when the process exits.
const std::filesystem::path& scratch_dir();
/// Writes bytes to a file, replacing it.
void write_file(const std::filesystem::path& file, std::string_view bytes);
/// Aborts with a message: the target found a fault that is not a sanitizer report.
[[noreturn]] void fault(const std::string& what);

} // namespace zk::fuzz

#define ZK_FUZZ_CAT2(a, b) a##b
#define ZK_FUZZ_CAT(a, b) ZK_FUZZ_CAT2(a, b)
#define ZK_FUZZ_TARGET(name)                                                                       \
    static int ZK_FUZZ_CAT(zk_fuzz_, name)(const uint8_t* data, size_t size);                      \
    [[maybe_unused]] static const bool ZK_FUZZ_CAT(zk_fuzz_registered_, name) =                    \
        ::zk::fuzz::register_target(#name, ZK_FUZZ_CAT(zk_fuzz_, name));                           \
    static int ZK_FUZZ_CAT(zk_fuzz_, name)([[maybe_unused]] const uint8_t* data,                   \
                                           [[maybe_unused]] size_t size)
