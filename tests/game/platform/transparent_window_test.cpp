// TransparentWindow in a real window on a virtual X display (Xvfb), which has no
// compositing manager of its own: the detection of one by the owner of the selection
// "_NET_WM_CM_S<screen>" (a client of the test owns it to stand in for a compositor),
// and the borderless window with its one log line in both cases. Skipped, saying why,
// when Xvfb cannot run here.

#include "engine/core/engine.hpp"
#include "engine/device/device.hpp"
#include "engine/platform/compositor.hpp"
#include "engine/platform/window.hpp"
#include "game/platform/device_report.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

/// An Xvfb display of its own, stopped at the end.
class VirtualDisplay {
  public:
    VirtualDisplay() {
        name_ = ":" + std::to_string(400 + getpid() % 400);
        std::vector<std::string> args = {"Xvfb", name_, "-screen", "0", "640x480x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, "Xvfb", &files, nullptr, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&files);
        for (int i = 0; pid_ && i < 100 && !(probe_ = XOpenDisplay(name_.c_str())); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~VirtualDisplay() {
        if (probe_) XCloseDisplay(probe_);
        if (pid_) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    /// A connection of the test's own (the detection asks through it), or null.
    Display* probe() const { return probe_; }
    const std::string& name() const { return name_; }

  private:
    std::string name_;
    pid_t pid_ = 0;
    Display* probe_ = nullptr;
};

/// A client owning "_NET_WM_CM_S0", as a compositing manager does, while it lives.
class StandInCompositor {
  public:
    explicit StandInCompositor(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        if (!display_) return;
        const ::Window w = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(display_, XInternAtom(display_, "_NET_WM_CM_S0", False), w, CurrentTime);
        XSync(display_, False);
    }
    ~StandInCompositor() { stop(); }
    void stop() {
        if (display_) XCloseDisplay(display_);
        display_ = nullptr;
    }

  private:
    Display* display_;
};

/// Whether the answer turns to `wanted` within a second (a closed client's selection is
/// given up when the server has seen it go).
bool becomes(Display* probe, bool wanted) {
    for (int i = 0; i < 50; ++i) {
        if (zk::x11_compositor_running(probe, 0) == wanted) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace

TEST(TransparentWindow, UnderXvfbACompositorIsTheSelectionsOwnerAndEachCaseHasItsLine) {
    const VirtualDisplay x;
    if (!x.probe()) GTEST_SKIP() << "Xvfb could not start a display here (./game installs it)";

    EXPECT_FALSE(zk::x11_compositor_running(x.probe(), 0)) << "Xvfb composites nothing";
    {
        StandInCompositor compositor(x.name());
        EXPECT_TRUE(becomes(x.probe(), true));
        EXPECT_FALSE(zk::x11_compositor_running(x.probe(), 1)) << "another screen's selection";
        compositor.stop();
        EXPECT_TRUE(becomes(x.probe(), false)) << "the owner left";
    }

    // A real window on that display, as `play` opens it.
    const char* old_display = std::getenv("DISPLAY");
    const std::string kept_display = old_display ? old_display : "";
    setenv("DISPLAY", x.name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    std::string error;
    zk::WindowOptions options;
    options.width = 320;
    options.height = 200;
    auto window = zk::Window::open(options, error);
    ASSERT_TRUE(window) << error;
    EXPECT_FALSE(zk::compositor_running(window->handle()));

    zk::set_console_log(false);
    zk::Engine engine{zk::EngineConfig{ZOLVEK_SOURCE_DIR "/content"}};
    engine.subsystem<zk::Device>().native_window = window->handle();
    std::vector<std::string> logs;
    engine.on_event = [&](const zk::EngineEvent& e) {
        if (e.kind == zk::EngineEvent::Kind::Log) logs.push_back(e.text);
    };
    auto& plain = engine.create_object("Plain").add_component<TransparentWindow>();
    engine.tick(1.0f / 60);
    EXPECT_EQ(plain.result, "borderless");
    EXPECT_TRUE(SDL_GetWindowFlags(window->handle()) & SDL_WINDOW_BORDERLESS);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("stays opaque: no compositing window manager"), std::string::npos) << logs[0];

    StandInCompositor compositor(x.name());
    ASSERT_TRUE(becomes(x.probe(), true));
    EXPECT_TRUE(zk::compositor_running(window->handle()));
    auto& composited = engine.create_object("Composited").add_component<TransparentWindow>();
    engine.tick(1.0f / 60);
    EXPECT_EQ(composited.result, "borderless");
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_NE(logs[1].find("stays opaque: the desktop composites, but the window was made with"),
              std::string::npos)
        << logs[1];

    engine.subsystem<zk::Device>().native_window = nullptr;
    window.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    unsetenv("SDL_VIDEODRIVER");
    if (old_display) setenv("DISPLAY", kept_display.c_str(), 1);
    else unsetenv("DISPLAY");
}
