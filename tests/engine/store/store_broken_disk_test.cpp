// The real binary on a full disk and on a read-only profile: `zolvek sim` writes
// profile values from an input script ("set" with Profile.KEY paths); the game says so
// once, plays on, and leaves the file as it was. (Kill trials of the binary while it
// writes are in tests/game/profile/profile_binary_test.cpp.)

#include <gtest/gtest.h>
#include "support/test_files.hpp"
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using zk::test::fresh_dir;
using zk::test::read_bytes;

const fs::path kContent = fs::path(ZOLVEK_SOURCE_DIR) / "content";

/// A script writing Profile.<prefix><f> = f * 7 + 1 in every frame f.
std::string writing_script(const std::string& prefix, int frames, int every = 1) {
    std::string s = R"({"events": [)";
    for (int f = 1; f <= frames; f += every) {
        if (f > 1) s += ",";
        s += R"({"frame": )" + std::to_string(f) + R"(, "set": {"Profile.)" + prefix +
             std::to_string(f) + R"(": )" + std::to_string(f * 7 + 1) + "}}";
    }
    return s + "]}";
}

struct Child {
    pid_t pid = -1;
    int out = -1; // the child's stdout and stderr
};

Child start_sim(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        std::vector<char*> argv;
        std::string bin = ZOLVEK_BINARY;
        argv.push_back(bin.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::execv(bin.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

/// Reads what is there (waiting at most `ms`), appending to `text`; false at the end.
bool read_some(int fd, std::string& text, int ms) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return true;
    char buf[65536];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    text.append(buf, static_cast<size_t>(n));
    return true;
}

} // namespace

namespace {

/// Runs a 240-frame harness run writing Profile.Money every 10 frames on `profile`;
/// returns the report's events.
json run_writer(const fs::path& profile, const fs::path& dir, int& code, std::string& text) {
    const fs::path script = dir / "script.json";
    std::ofstream(script) << writing_script("Money", 200, 10);
    Child c = start_sim({"sim", "--content", kContent.string(), "--scene", "SimTest", "--frames",
                         "240", "--profile", profile.string(), "--script", script.string()});
    text.clear();
    while (read_some(c.out, text, 60000)) {
    }
    ::close(c.out);
    int status = 0;
    ::waitpid(c.pid, &status, 0);
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const size_t start =
        text.rfind("\n{\"dumps\"") != std::string::npos ? text.rfind("\n{\"dumps\"") + 1 : 0;
    const json report = json::parse(text.substr(start), nullptr, false);
    return report.is_object() ? report : json();
}

int store_messages(const json& report) {
    int n = 0;
    if (report.is_object())
        for (const auto& e : report["events"])
            if (e.contains("error") && e["error"].get<std::string>().rfind("profile store", 0) == 0)
                ++n;
    return n;
}

} // namespace

TEST(StoreOnBrokenDisk, FullDiskAndReadOnlyProfileAreSaidOnceAndPlayGoesOn) {
    const fs::path mnt = fresh_dir("store-mount");
    if (::geteuid() != 0 || ::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=256k") != 0) {
        fs::remove_all(mnt);
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    const fs::path profile = mnt / "profile.sqlite";
    {
        int code = 0;
        std::string text;
        const json first = run_writer(profile, fresh_dir("store-script"), code, text);
        ASSERT_EQ(code, 0) << text;
        ASSERT_EQ(store_messages(first), 0) << text;
    }
    const std::string saved = read_bytes(profile);
    const fs::path scratch = fresh_dir("store-script");

    // Full: fill every block.
    {
        std::ofstream fill(mnt / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (fill.write(block.data(), block.size()))
            fill.flush();
    }
    {
        std::ofstream fill(mnt / "filler2", std::ios::binary);
        while (fill.put('f'))
            fill.flush();
    }
    int code = 0;
    std::string text;
    json report = run_writer(profile, scratch, code, text);
    EXPECT_EQ(code, 0) << text;
    ASSERT_TRUE(report.is_object()) << text;
    EXPECT_EQ(report["frames"], 240) << "play goes on";
    EXPECT_EQ(store_messages(report), 1) << text;
    EXPECT_EQ(text.find("not a profile store"), std::string::npos) << text;
    EXPECT_EQ(read_bytes(profile), saved) << "the user's file is never overwritten";
    fs::remove(mnt / "filler");
    fs::remove(mnt / "filler2");

    // Read-only: the same file system mounted read-only.
    ASSERT_EQ(::mount("tmpfs", mnt.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=256k"), 0);
    report = run_writer(profile, scratch, code, text);
    EXPECT_EQ(code, 0) << text;
    ASSERT_TRUE(report.is_object()) << text;
    EXPECT_EQ(report["frames"], 240);
    EXPECT_EQ(store_messages(report), 1) << text;
    EXPECT_EQ(read_bytes(profile), saved);

    ::umount2(mnt.c_str(), MNT_DETACH);
    fs::remove_all(mnt);
    fs::remove_all(scratch);
}
