// The battle played in a real window on a virtual X server, driven by xdotool as a
// desktop player would: the game captures the cursor, mouse movement up raises the gun
// onto the still target in Battlefield, a left click fires and the shell hits it, a
// one-frame Space tap fires again (the second hit destroys it), and a one-frame Escape
// tap pauses. Skipped, saying why, when Xvfb or xdotool cannot run here.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

int run(const std::string& cmd) {
    return std::system(cmd.c_str());
}

std::string read(const fs::path& file) {
    std::stringstream s;
    s << std::ifstream(file).rdbuf();
    return s.str();
}

int occurrences(const std::string& text, const std::string& word) {
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos;
         at = text.find(word, at + word.size()))
        ++n;
    return n;
}

} // namespace

TEST(DesktopWindow, MouseLaysAndFiresSpaceTapFiresEscapeTapPausesUnderXvfb) {
    if (run("command -v Xvfb > /dev/null 2>&1") != 0 ||
        run("command -v xdotool > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb or xdotool is not installed (./game installs both)";
    const fs::path dir = fs::path(ZOLVEK_BUILD_DIR) / "screenshots";
    fs::create_directories(dir);
    const fs::path log = dir / "desktop_window.log";
    const fs::path xlog = dir / "desktop_window_xvfb.log";
    fs::remove(log);
    // A display number of our own, so parallel runs do not meet.
    const int display = 140 + static_cast<int>(::getpid() % 400);
    const std::string d = ":" + std::to_string(display);
    // Everything below is bounded: Xvfb and the game are started by this script, found
    // again by the pids it wrote, and ended by them.
    const std::string script = R"(
set -u
D=)" + d + R"(
Xvfb $D -screen 0 1280x720x24 -nolisten tcp > ')" +
                               xlog.string() + R"(' 2>&1 &
XPID=$!
for i in $(seq 1 50); do DISPLAY=$D xdotool getmouselocation > /dev/null 2>&1 && break; sleep 0.1; done
if ! DISPLAY=$D xdotool getmouselocation > /dev/null 2>&1; then kill $XPID 2> /dev/null; exit 77; fi
DISPLAY=$D SDL_AUDIODRIVER=dummy ')" +
                               std::string(ZOLVEK_BINARY) + R"(' play --verbose --content ')" +
                               std::string(ZOLVEK_SOURCE_DIR) + R"(/content' \
    --scene Battlefield --width 960 --height 540 --frames 100000 > ')" +
                               log.string() + R"(' 2>&1 &
GPID=$!
WID=""
for i in $(seq 1 100); do WID=$(DISPLAY=$D xdotool search --name Zolvek 2> /dev/null | head -1); [ -n "$WID" ] && break; sleep 0.2; done
status=0
if [ -z "$WID" ]; then status=3; else
  export DISPLAY=$D
  xdotool windowfocus --sync $WID 2> /dev/null || true
  sleep 4                                   # the battle settles and captures the cursor
  for i in $(seq 1 12); do xdotool mousemove_relative -- 0 -14; sleep 0.05; done
  sleep 1.5                                 # the turret and gun follow the view
  xdotool click 1                           # left click: fire
  sleep 5                                   # the shell flies; the three-second reload
  xdotool key space                         # a tap shorter than a frame
  sleep 3
  xdotool key Escape                        # a tap shorter than a frame
  sleep 1.5
fi
kill $GPID 2> /dev/null; sleep 0.5; kill -9 $GPID 2> /dev/null
kill $XPID 2> /dev/null
wait 2> /dev/null
exit $status
)";
    const fs::path sh = dir / "desktop_window.sh";
    std::ofstream(sh) << script;
    const int status = run("timeout 90 bash '" + sh.string() + "'");
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 77) GTEST_SKIP() << "Xvfb could not start a display here; see " << xlog;
    ASSERT_EQ(code, 0) << "the game's window did not appear; see " << log;
    const std::string text = read(log);
    EXPECT_NE(text.find("zolvek: playing 'Battlefield'"), std::string::npos) << text;
    EXPECT_GE(occurrences(text, "被击中"), 2)
        << "the clicked shell and the tapped one hit the target; see " << log;
    EXPECT_GE(occurrences(text, "成功击杀"), 1) << "the second hit destroys it";
    EXPECT_EQ(occurrences(text, "GameManager: paused"), 1) << "the Escape tap paused; see " << log;
}
