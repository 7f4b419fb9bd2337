#pragma once
// Small file helpers for tests: a new empty folder in the temporary directory, a
// whole file read as bytes.

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace zk::test {

/// A new folder "zolvek-TAG-<random>" under the temporary directory (the caller removes it).
inline std::filesystem::path fresh_dir(const std::string& tag) {
    std::random_device rd;
    const auto d = std::filesystem::temp_directory_path() /
                   ("zolvek-" + tag + "-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(d);
    return d;
}

/// The file's bytes; empty when it cannot be read.
inline std::string read_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace zk::test
