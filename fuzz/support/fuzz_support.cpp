/*
 * Keeps the list of fuzz targets and the helpers their bodies share. ZK_FUZZ_TARGET calls
 * register_target while statics are being initialised, so by the time main runs targets() holds
 * the targets linked in. A target body then reads the shipped content, writes its inputs under
 * scratch_dir() and ends the process through fault().
 */
#include "fuzz/support/fuzz_target.hpp"

#include "engine/core/log.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

namespace zk::fuzz {

namespace {

// A function-local static, since registration from another file may run before a global here would
// be built.
std::vector<Target>& registry() {
    static std::vector<Target> r;
    return r;
}

struct Scratch {
    std::filesystem::path dir;
    Scratch() {
        std::error_code ec;
        std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
                ? std::filesystem::path("/dev/shm")
                : std::filesystem::temp_directory_path();
        // Process id plus random number, so parallel fuzz jobs get separate folders.
        std::random_device rd;
        dir = base / ("zolvek-fuzz-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

} // namespace

bool register_target(const char* name, TargetFn fn) {
    registry().push_back({name, fn});
    return true;
}

const std::vector<Target>& targets() {
    return registry();
}

std::filesystem::path shipped_content() {
    return std::filesystem::path(ZOLVEK_SOURCE_DIR) / "content";
}

const std::filesystem::path& scratch_dir() {
    static Scratch s;
    return s.dir;
}

void write_file(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void fault(const std::string& what) {
    std::fprintf(stderr, "fuzz target fault: %s\n", what.c_str());
    std::abort();
}

} // namespace zk::fuzz
