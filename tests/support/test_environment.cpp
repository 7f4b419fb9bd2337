// Every test process runs with a throwaway profile store and a fixed language, so no
// test reads or writes a player's real profile and the results do not depend on the
// machine's locale. Tests that need other values set the variables themselves.

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

struct TestEnvironment {
    std::filesystem::path profile;

    TestEnvironment() {
        std::random_device rd;
        profile = std::filesystem::temp_directory_path() /
                  ("zolvek-test-profile-" + std::to_string(rd()) + std::to_string(rd()) + ".sqlite");
        setenv("ZOLVEK_PROFILE", profile.c_str(), 1);
        setenv("ZOLVEK_LANGUAGE", "English", 1);
    }
    ~TestEnvironment() {
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(profile.string() + suffix, ec);
    }
};

const TestEnvironment g_environment;

} // namespace
