// Every test process runs with a throwaway profile store and a fixed language, so no
// test reads or writes a player's real profile and the results do not depend on the
// machine's locale. Tests that need other values set the variables themselves.

#include "engine/web/url_opener.hpp"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

struct TestEnvironment {
    std::filesystem::path profile, config;

    TestEnvironment() {
        std::random_device rd;
        profile = std::filesystem::temp_directory_path() /
                  ("zolvek-test-profile-" + std::to_string(rd()) + std::to_string(rd()) + ".sqlite");
        setenv("ZOLVEK_PROFILE", profile.c_str(), 1);
        setenv("ZOLVEK_LANGUAGE", "English", 1);
        // No test reads the player's online settings, and no link ever opens a browser.
        config = std::filesystem::temp_directory_path() / ("zolvek-test-config-" + std::to_string(rd()));
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        for (const char* v : {"ZOLVEK_SERVICE_URL", "ZOLVEK_SERVICE_ACCOUNT", "ZOLVEK_VERSION_URL", "ZOLVEK_WEB_TIMEOUT",
                              "ZOLVEK_ALLOW_INSECURE_HTTP", "ZOLVEK_ACCOUNT_DB"})
            unsetenv(v);
        zk::set_url_opener(std::make_shared<zk::RecordingUrlOpener>());
    }
    ~TestEnvironment() {
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(profile.string() + suffix, ec);
    }
};

const TestEnvironment g_environment;

} // namespace
