// The version check against the page the real account service serves: the threshold
// in 16-bit text units, and a failed download leaving the screen's texts alone.

#include "engine/core/engine.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/web/web_client.hpp"
#include "game/online/version_test.hpp"
#include "support/account_service.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

using namespace zk_test;

namespace {

// Plain copies of what the check left on its objects: version is the text of Version and length
// the text of text1. Nothing in it points into the engine, so it stays usable after the engine
// that produced it is destroyed.
struct Verdict {
    int panduan;
    float TrueVersion;
    std::string version, length;
    zk::Color colour;
};

/// Loads the login scene with the online settings pointing at `address` and runs
/// frames until the check has finished (or a second has passed).
Verdict check_against(const std::string& address) {
    OnlineSettingsScope settings(address, "any-account", 2);
    zk::Engine engine(zk::EngineConfig{source_content(), 1, true});
    EXPECT_FALSE(engine.load_scene_now("login"));
    VersionTest* v = engine.find_object_of_type<VersionTest>();
    // These frames let the component begin its request. With no request begun, in_flight() is zero
    // as well, so waiting straight away could end before the download had started.
    for (int i = 0; i < 2; ++i)
        engine.tick(1.0f / 120.0f);
    EXPECT_TRUE(run_until(
        engine, [&] { return engine.subsystem<zk::WebSubsystem>().in_flight() == 0; }, 5));
    // Zero requests in flight means only that the download has ended; the component still needs
    // frames of its own to read the result and write its texts.
    for (int i = 0; i < 3; ++i)
        engine.tick(1.0f / 120.0f);
    return {v->panduan, v->TrueVersion, v->Version->text, v->text1->text, v->Version->color};
}

// The folder is declared before the service, so the service object is destroyed first and its page
// and database files outlive it.
Verdict check_page(const std::string& page) {
    TempFolder dir;
    const auto file = dir.path / "page.html";
    // Binary mode keeps the bytes exactly as given. The temporary stream closes at the end of this
    // statement, so the page is complete on disk before the service starts.
    std::ofstream(file, std::ios::binary) << page;
    ServiceProcess svc("sqlite:" + (dir.path / "a.sqlite").string(), "any-account",
                       {"--version-page", file.string()});
    // EXPECT rather than ASSERT, because gtest's fatal checks can only be used in functions
    // returning void.
    EXPECT_TRUE(svc.ok()) << svc.log();
    return check_against(svc.address());
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

} // namespace

TEST(VersionTest, ThresholdCountsSixteenBitUnits) {
    // Characters outside the basic plane count two units each: 4129 of them reach
    // 8258 exactly, one unit short misses.
    struct Case {
        std::string page;
        size_t units;
        int panduan;
        const char* verdict;
        bool green;
    };
    // The limit itself passes. 4129 emoji give 2 x 4129 = 8258 units; 4128 emoji and one letter
    // give 8256 + 1 = 8257. The third page has one unit per character although each takes three
    // bytes in UTF-8, so counting bytes would give 24774.
    const std::vector<Case> cases = {
        {repeat("😀", 4129), 8258, 1, "已是最新版本", true},
        {repeat("😀", 4128) + "a", 8257, 0, "不是最新版本，请到贴吧或QQ群下载", false},
        {repeat("版", 8258), 8258, 1, "已是最新版本", true},
        {"", 0, 0, "不是最新版本，请到贴吧或QQ群下载", false},
    };
    for (const auto& c : cases) {
        const Verdict v = check_page(c.page);
        const size_t units = c.units;
        EXPECT_EQ(v.panduan, c.panduan) << units;
        EXPECT_EQ(v.version, c.verdict) << units;
        EXPECT_EQ(v.length, std::to_string(units));
        EXPECT_FLOAT_EQ(v.TrueVersion, static_cast<float>(units));
        // Together the two colour checks want green high and red low for a pass, and the reverse
        // for a miss.
        EXPECT_EQ(v.colour.r > 0.5f, !c.green);
        EXPECT_EQ(v.colour.g > 0.5f, c.green);
    }
}

// With no --version-page argument the service picks its own page. Its length isn't fixed here,
// only that it reaches the threshold.
TEST(VersionTest, ShippedPageCountsAsCurrent) {
    TempFolder dir;
    ServiceProcess svc("sqlite:" + (dir.path / "a.sqlite").string(), "any-account");
    ASSERT_TRUE(svc.ok()) << svc.log();
    const Verdict v = check_against(svc.address());
    EXPECT_EQ(v.panduan, 1);
    EXPECT_GE(v.TrueVersion, 8258.0f);
}

TEST(VersionTest, FailedDownloadKeepsTheScreenTexts) {
    // A port with nothing listening: the connection is refused.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Zeroing leaves sin_port at 0, which asks the system to choose a free port; getsockname then
    // reads back which one it chose.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    const int port = ntohs(a.sin_port);
    close(fd);

    OnlineSettingsScope settings("http://127.0.0.1:" + std::to_string(port), "any-account", 2);
    zk::Engine engine(zk::EngineConfig{source_content(), 1, true});
    ASSERT_FALSE(engine.load_scene_now("login"));
    VersionTest* v = engine.find_object_of_type<VersionTest>();
    // Taken before the first tick, so these are the texts as the scene loaded them.
    const std::string before = v->Version->text, length_before = v->text1->text;
    const zk::Color colour_before = v->Version->color;
    for (int i = 0; i < 60; ++i)
        engine.tick(1.0f / 120.0f);
    EXPECT_TRUE(run_until(
        engine, [&] { return engine.subsystem<zk::WebSubsystem>().in_flight() == 0; }, 5));
    for (int i = 0; i < 3; ++i)
        engine.tick(1.0f / 120.0f);
    EXPECT_EQ(v->panduan, 0);
    EXPECT_EQ(v->Version->text, before);
    // Without this, two empty strings would satisfy the comparison above and prove nothing.
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(v->text1->text, length_before);
    EXPECT_EQ(v->Version->color.r, colour_before.r);
    EXPECT_EQ(v->TrueVersion, 0.0f);
}
