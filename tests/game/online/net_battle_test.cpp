// The two-player versus battle through the real binary: a host and a joining player,
// both offscreen, both driving forward, each writing a picture once both tanks are in
// and saying where in it the other player's tank is.

#include "support/temp_content.hpp"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/// A UDP port free a moment ago.
int free_udp_port() {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

/// Starts `command` through the shell; returns its pid.
pid_t start(const std::string& command) {
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

struct Pictured {
    bool found = false;
    int x = -1, y = -1;
    float away = 0, came = 0;
};

/// The line the game prints with a networked picture about `player`'s tank.
Pictured pictured(const std::string& log, const std::string& player) {
    const std::regex line("network: in the picture: " + player +
                          "'s tank at \\((\\d+), (\\d+)\\) px, ([0-9.]+) m away, ([0-9.]+) m from "
                          "where it joined");
    std::smatch m;
    Pictured p;
    if (!std::regex_search(log, m, line)) return p;
    p.found = true;
    p.x = std::stoi(m[1]);
    p.y = std::stoi(m[2]);
    p.away = std::stof(m[3]);
    p.came = std::stof(m[4]);
    return p;
}

int wait_for(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(NetBattle, HostAndJoiningPlayerEachSeeTheOtherInTheVersusBattle) {
    const std::filesystem::path out = std::filesystem::path(ZOLVEK_BUILD_DIR) / "screenshots";
    std::filesystem::create_directories(out);
    zk::test::TempContent scratch; // profiles and the input script
    scratch.write("auto.json", R"({"events": [{"frame": 1, "keys_down": ["W"]}]})");
    const std::string port = std::to_string(free_udp_port());
    const std::string env = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ";
    // The host takes twice the frames: the joining player, done first, stays until the host
    // has its picture and leaves, so each picture has both tanks however loaded the machine.
    auto play = [&](const std::string& who, const std::string& net, int frames) {
        return env + ZOLVEK_BINARY + std::string(" play --verbose ") + net +
               " --width 640 --height 360 --frames " + std::to_string(frames) + " --script " +
               (scratch.dir() / "auto.json").string() + " --profile " +
               (scratch.dir() / (who + ".sqlite")).string() + " --screenshot " +
               (out / ("net_" + who + ".png")).string() + " > " +
               (out / ("net_" + who + ".log")).string() + " 2>&1";
    };
    const pid_t host = start(play("host", "--host " + port, 360));
    usleep(1500 * 1000);
    const pid_t join = start(play("join", "--join 127.0.0.1:" + port, 180));
    EXPECT_EQ(wait_for(join), 0);
    EXPECT_EQ(wait_for(host), 0);
    const std::string host_log = read_file(out / "net_host.log"),
                      join_log = read_file(out / "net_join.log");
    EXPECT_NE(host_log.find("network: connection 2 joined"), std::string::npos)
        << host_log.substr(0, 2000);
    EXPECT_NE(join_log.find("network: joined the server as connection 2"), std::string::npos)
        << join_log.substr(0, 2000);
    EXPECT_NE(host_log.find("zolvek: wrote"), std::string::npos);
    EXPECT_NE(join_log.find("zolvek: wrote"), std::string::npos);
    EXPECT_GT(std::filesystem::file_size(out / "net_host.png"), 10000u);
    EXPECT_GT(std::filesystem::file_size(out / "net_join.png"), 10000u);
    // Each picture shows the other player's tank, a few tank lengths off, and it has
    // driven since it joined: its poses came over the network.
    for (const auto& [who, log, other] :
         {std::tuple{"host", host_log, "Player2"}, std::tuple{"join", join_log, "Player1"}}) {
        SCOPED_TRACE(who);
        const Pictured p = pictured(log, other);
        ASSERT_TRUE(p.found) << log.substr(0, 3000);
        EXPECT_GE(p.x, 0);
        EXPECT_LT(p.x, 640);
        EXPECT_GE(p.y, 0);
        EXPECT_LT(p.y, 360);
        EXPECT_LT(p.away, 60) << "near enough to be seen";
        // Nothing else moves that copy (no AI, a kinematic body): any way it came is the
        // other peer's driving. How far depends on how many frames the other process got
        // through meanwhile (1.4 m on a quiet machine for the joining player's copy of the
        // host, 0.1 m seen with the host starved), so any tenth of a metre counts.
        EXPECT_GT(p.came, 0.05f) << "it moved on this peer's screen";
    }
}
