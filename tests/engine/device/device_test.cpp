/*
 * Covers how the device layer picks a language, identifies the machine and opens URLs. The
 * language tests go from a single locale name, through the precedence of the locale variables, to
 * the override that outranks them. The URL tests first check the argument list alone, then the
 * engine recording a URL without launching, and last a real child process.
 */
#include "engine/device/device.hpp"

#include "engine/core/scoped_env.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

using zk::ScopedEnv;

TEST(DeviceLanguage, LocaleNamesMapToTheEngineLanguageNames) {
    // Encoding and @modifier suffixes do not affect the result. For Chinese a script tag outranks
    // the region: zh_HK is Traditional, yet zh_Hans_HK is Simplified. With neither, the result is
    // plain Chinese.
    const std::pair<const char*, const char*> cases[] = {
        {"zh_CN.UTF-8", "ChineseSimplified"}, {"zh_SG", "ChineseSimplified"}, {"zh-Hans", "ChineseSimplified"},
        {"zh_Hans_HK", "ChineseSimplified"},  {"zh_TW.Big5", "ChineseTraditional"}, {"zh_HK.UTF-8", "ChineseTraditional"},
        {"zh-Hant", "ChineseTraditional"},    {"zh", "Chinese"},                  {"zh.UTF-8", "Chinese"},
        {"en_US.UTF-8", "English"},           {"en_GB", "English"},               {"de_DE@euro", "German"},
        {"pt_BR.UTF-8", "Portuguese"},        {"nb_NO", "Norwegian"},             {"ja_JP.eucJP", "Japanese"},
        {"C", "English"},                     {"POSIX", "English"},               {"C.UTF-8", "English"},
        {"xx_YY", "Unknown"},
    };
    const auto& names = zk::language_names();
    for (const auto& [locale, expected] : cases) {
        EXPECT_EQ(zk::language_from_locale(locale), expected) << locale;
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected << " is a listed name";
    }
}

TEST(DeviceLanguage, EnvironmentVariablesFollowGettextPrecedence) {
    struct Case {
        zk::LocaleEnvironment env; // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
        const char* expected;
    };
    // An empty string stands for a variable that is not set. The first row, with LANG alone, is
    // the baseline that the later rows override one variable at a time.
    const Case cases[] = {
        {{"", "", "", "zh_CN.UTF-8"}, "ChineseSimplified"},
        {{"", "", "de_DE.UTF-8", "zh_CN.UTF-8"}, "German"},         // LC_MESSAGES over LANG
        {{"", "fr_FR.UTF-8", "de_DE.UTF-8", "zh_CN"}, "French"},     // LC_ALL over both
        {{"zh_TW:en", "", "", "en_US.UTF-8"}, "ChineseTraditional"}, // LANGUAGE's first entry
        {{":zh:en", "", "", "en_US.UTF-8"}, "Chinese"},              // empty entries skipped
        {{"zh_CN", "C", "", "en_US.UTF-8"}, "English"},              // LANGUAGE ignored in the C locale
        {{"zh_CN", "", "", ""}, "English"},                          // ... and when no locale is set
        {{"", "", "", ""}, "English"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zk::system_language_from(c.env), c.expected)
            << "LANGUAGE=" << c.env.language << " LC_ALL=" << c.env.lc_all << " LC_MESSAGES=" << c.env.lc_messages
            << " LANG=" << c.env.lang;
}

TEST(DeviceLanguage, ZolvekLanguageOverridesTheLocaleWhenItIsALanguageName) {
    // LC_ALL outranks LC_MESSAGES and LANG, so whatever the test machine has in those two cannot
    // change the German fallback.
    ScopedEnv lc_all("LC_ALL", "de_DE.UTF-8");
    {
        ScopedEnv forced("ZOLVEK_LANGUAGE", "ChineseSimplified");
        EXPECT_EQ(zk::system_language(), "ChineseSimplified");
    }
    {
        ScopedEnv forced("ZOLVEK_LANGUAGE", "klingon");
        EXPECT_EQ(zk::system_language(), "German") << "an unknown name is ignored (with a warning)";
    }
    ScopedEnv unset("ZOLVEK_LANGUAGE", nullptr);
    EXPECT_EQ(zk::system_language(), "German");
}

TEST(DeviceInfo, IdentifierIsAStableKeyedHashOfTheMachineId) {
    const std::string a = zk::device_identifier_from_machine_id("0123456789abcdef0123456789abcdef");
    EXPECT_EQ(a.size(), 40u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos) << a;
    // A trailing newline, as left by reading the id file whole, must not change the identifier.
    EXPECT_EQ(zk::device_identifier_from_machine_id("0123456789abcdef0123456789abcdef\n"), a);
    EXPECT_NE(zk::device_identifier_from_machine_id("0123456789abcdef0123456789abcdee"), a);
    // The id is the same 16 digits twice, so searching for one half also catches a partial leak.
    EXPECT_EQ(a.find("0123456789abcdef"), std::string::npos) << "the machine id itself never shows";
    // An empty id gives a fixed marker instead of a hash, which machines without an id would
    // otherwise share as if it were real.
    EXPECT_EQ(zk::device_identifier_from_machine_id(""), "n/a");
}

TEST(DeviceInfo, ThisMachineReportsPlausibleFacts) {
    const zk::DeviceInfo d = zk::read_device_info();
    EXPECT_GT(d.system_memory_mb, 64);
    EXPECT_FALSE(d.model.empty());
    EXPECT_FALSE(d.name.empty());
    EXPECT_STREQ(zk::device_type_name(d.type), "Desktop");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(d.operating_system.rfind("Linux ", 0), 0u) << d.operating_system;
    std::ifstream in("/etc/machine-id");
    std::string id;
    // Some systems, containers for example, have no machine id; the comparison is then skipped,
    // while the repeat-read check below still runs.
    if (std::getline(in, id) && !id.empty()) {
        EXPECT_EQ(d.unique_identifier, zk::device_identifier_from_machine_id(id));
    }
    EXPECT_EQ(zk::read_device_info().unique_identifier, d.unique_identifier);
}

TEST(DeviceUrl, TheUrlIsOneArgumentAndUnsafeUrlsAreRefused) {
    const std::string tricky = "https://example.com/a b?q=$(rm -rf ~)&x=`id`;echo 'hi'";
    // The URL has spaces, quotes and shell syntax, and must come through unchanged as a single
    // element. No escaping is expected, since an argument list is not parsed by a shell.
    EXPECT_EQ(zk::open_url_argv(tricky), (std::vector<std::string>{"xdg-open", tricky}));
    // The refused kinds are an empty URL, one with a leading dash, which the opener could take for
    // an option, and ones holding control characters.
    for (const char* bad : {"", "--help", "https://a.b/\nrm", "https://a.b/\x1b"}) {
        std::string error;
        EXPECT_TRUE(zk::open_url_argv(bad, &error).empty()) << bad;
        EXPECT_NE(error.find("cannot open URL"), std::string::npos) << error;
    }
}

TEST(DeviceUrl, HeadlessEngineRecordsTheUrlAndQuitReachesTheEngine) {
    zk::Engine engine(zk::EngineConfig{fs::temp_directory_path(), 1, true});
    auto& device = engine.subsystem<zk::Device>();
    EXPECT_FALSE(device.launch_browser);
    device.url_program = "/nonexistent/opener"; // would fail if it were started
    EXPECT_TRUE(device.open_url("https://example.com/"));
    // Refusal applies even when nothing is launched, and the list checked next shows that a
    // refused URL is not recorded.
    EXPECT_FALSE(device.open_url("-x"));
    EXPECT_EQ(device.opened_urls(), (std::vector<std::string>{"https://example.com/"}));
    EXPECT_FALSE(engine.quit_requested());
    device.quit();
    EXPECT_TRUE(engine.quit_requested());
}

// The real launch path with a stand-in opener that writes down the argv it received.
TEST(DeviceUrl, LaunchedOpenerReceivesTheUrlAsOneArgument) {
    std::random_device rd;
    // The random suffix keeps test runs at the same time from sharing a directory and reading each
    // other's output.
    const fs::path dir = fs::temp_directory_path() / ("zolvek-url-" + std::to_string(rd()));
    fs::create_directories(dir);
    const fs::path out = dir / "argv.txt";
    const fs::path opener = dir / "opener";
    // The script writes the argument count, then one argument per line. It fills a .tmp file and
    // renames it, so the wait below, which looks only for the final name, cannot see half-written
    // output. The temporary stream closes at the end of this statement, before the script is
    // started.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << out.string() << ".tmp'\nmv '"
                          << out.string() << ".tmp' '" << out.string() << "'\n";
    fs::permissions(opener, fs::perms::owner_all);

    zk::Engine engine(zk::EngineConfig{dir, 1, true});
    auto& device = engine.subsystem<zk::Device>();
    // Launching is off by default in this configuration, so it has to be turned on to reach the
    // real process path.
    device.launch_browser = true;
    device.url_program = opener.string();
    const std::string url = "https://example.com/x?a=1&b=$(id) 'q'";
    ASSERT_TRUE(device.open_url(url));
    // The opener runs as a separate process, so its output may appear after open_url returns. The
    // wait is capped at 500 * 10 ms, about 5 seconds of sleep; a missing file then fails the
    // comparison below.
    for (int i = 0; i < 500 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::stringstream got;
    got << in.rdbuf();
    // The leading 1 is the argument count. Had the URL been split at its space, the count would be
    // 2.
    EXPECT_EQ(got.str(), "1\n" + url + "\n");
    device.url_program = (dir / "missing").string();
    EXPECT_FALSE(device.open_url(url)) << "a program that cannot start is an error";
    engine.tick(0.01f); // collects the finished opener
    fs::remove_all(dir);
}
