// TransparentWindow in real windows on a virtual X display (Xvfb), which has no
// compositing manager of its own: the detection of one by the owner of the selection
// "_NET_WM_CM_S<screen>" (a client of the test owns it to stand in for a compositor)
// and the borderless window with its one log line in each case; the picture a window
// opened with alpha carries (alpha 0 on the key colour, 1 elsewhere); and the game
// itself on a desktop a real compositing manager (xcompmgr) draws, where the desktop's
// colour shows round the tank of the see-through scene. Also which start scenes ask for
// a window with alpha. The display tests skip, saying why, when Xvfb or xcompmgr cannot
// run here.

#include "engine/content/content.hpp"
#include "engine/core/engine.hpp"
#include "engine/device/device.hpp"
#include "engine/platform/compositor.hpp"
#include "engine/platform/game_loop.hpp"
#include "engine/platform/window.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/ui_overlay.hpp"
#include "game/platform/device_report.hpp"
#include "support/temp_content.hpp"
#include "support/test_files.hpp"

#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

/// A program the test starts (output to `log`), stopped with SIGTERM at the end.
class Child {
  public:
    Child(std::vector<std::string> args, const std::string& log = "/dev/null",
          const std::vector<std::string>& extra_env = {}) {
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        env_ = extra_env;
        for (char** e = environ; *e; ++e)
            env_.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : env_)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        if (posix_spawnp(&pid_, argv[0], &files, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&files);
    }
    ~Child() { stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    bool started() const { return pid_ != 0; }
    void stop() {
        if (!pid_) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

  private:
    pid_t pid_ = 0;
    std::vector<std::string> env_;
};

/// An Xvfb display of its own, stopped at the end.
class VirtualDisplay {
  public:
    VirtualDisplay()
        : name_(":" + std::to_string(400 + getpid() % 400)),
          server_({"Xvfb", name_, "-screen", "0", "640x480x24", "-nolisten", "tcp"}) {
        for (int i = 0; server_.started() && i < 100 && !(probe_ = XOpenDisplay(name_.c_str())); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~VirtualDisplay() {
        if (probe_) XCloseDisplay(probe_);
    }
    /// A connection of the test's own (the detection asks through it), or null.
    Display* probe() const { return probe_; }
    const std::string& name() const { return name_; }

    /// Paints the desktop one colour, as a desktop's background setter does: the root's
    /// background and the pixmap a compositing manager draws behind the windows.
    void set_desktop_colour(unsigned long rgb) {
        const ::Window root = DefaultRootWindow(probe_);
        const Pixmap p = XCreatePixmap(probe_, root, 1, 1, DefaultDepth(probe_, DefaultScreen(probe_)));
        GC gc = XCreateGC(probe_, p, 0, nullptr);
        XSetForeground(probe_, gc, rgb);
        XFillRectangle(probe_, p, gc, 0, 0, 1, 1);
        XFreeGC(probe_, gc);
        XSetWindowBackgroundPixmap(probe_, root, p);
        XChangeProperty(probe_, root, XInternAtom(probe_, "_XROOTPMAP_ID", False), XA_PIXMAP, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&p), 1);
        XClearWindow(probe_, root);
        XSync(probe_, False);
    }

  private:
    std::string name_;
    Child server_;
    Display* probe_ = nullptr;
};

/// Points SDL (and the children started) at the virtual display while it lives.
class OnDisplay {
  public:
    explicit OnDisplay(const std::string& name) {
        if (const char* d = std::getenv("DISPLAY")) kept_ = d;
        had_ = std::getenv("DISPLAY") != nullptr;
        setenv("DISPLAY", name.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    ~OnDisplay() {
        unsetenv("SDL_VIDEODRIVER");
        if (had_) setenv("DISPLAY", kept_.c_str(), 1);
        else unsetenv("DISPLAY");
    }

  private:
    std::string kept_;
    bool had_ = false;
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

    // A real window on that display, as `play` opens it (without alpha).
    const OnDisplay on(x.name());
    std::string error;
    zk::WindowOptions options;
    options.width = 320;
    options.height = 200;
    auto window = zk::Window::open(options, error);
    ASSERT_TRUE(window) << error;
    EXPECT_FALSE(window->has_alpha());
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
    EXPECT_NE(logs[1].find("stays opaque: the desktop composites, but the window was opened without an alpha channel"),
              std::string::npos)
        << logs[1];

    engine.subsystem<zk::Device>().native_window = nullptr;
    window.reset();
}


namespace {

/// The window's back buffer, RGBA rows from the bottom, with its alpha as drawn.
std::vector<uint8_t> back_buffer(const zk::Window& w) {
    std::vector<uint8_t> px(static_cast<size_t>(w.width()) * w.height() * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w.width(), w.height(), GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

/// How the alpha of a picture splits: see-through (0), opaque (255), anything else, and
/// see-through pixels whose colour is not black (they would tint the desktop).
struct AlphaCount {
    size_t clear = 0, opaque = 0, partial = 0, tinted = 0;
    explicit AlphaCount(const std::vector<uint8_t>& px) {
        for (size_t i = 0; i < px.size(); i += 4) {
            if (px[i + 3] == 0) ++clear;
            else if (px[i + 3] == 255) ++opaque;
            else ++partial;
            if (px[i + 3] == 0 && (px[i] | px[i + 1] | px[i + 2])) ++tinted;
        }
    }
};

} // namespace

TEST(TransparentWindow, AWindowWithAlphaIsSeeThroughOnTheKeyColourAndOpaqueElsewhere) {
    const VirtualDisplay x;
    if (!x.probe()) GTEST_SKIP() << "Xvfb could not start a display here (./game installs it)";
    const OnDisplay on(x.name());
    StandInCompositor compositor(x.name());
    ASSERT_TRUE(becomes(x.probe(), true));

    zk::WindowOptions options;
    options.width = 320;
    options.height = 200;
    options.hidden = true;
    options.transparent = true;
    std::string error;
    auto window = zk::Window::open(options, error);
    ASSERT_TRUE(window) << error;
    ASSERT_TRUE(window->has_alpha()) << "a 32-bit window with 8 alpha bits";

    zk::set_console_log(false);
    {
        zk::Engine engine{zk::EngineConfig{ZOLVEK_SOURCE_DIR "/content"}};
        engine.subsystem<zk::RenderSystem>();
        zk::fill_graphics_info(engine, *window);
        zk::UiOverlay overlay(window->handle(), window->gl_context());
        auto frame = [&] {
            engine.tick(1.0f / 60);
            overlay.draw(engine);
            return back_buffer(*window);
        };
        ASSERT_FALSE(engine.load_scene_now("zolvek_desktop"));
        auto* see_through = engine.find_object_of_type<TransparentWindow>();
        ASSERT_NE(see_through, nullptr) << "the see-through scene carries the component";
        frame();
        EXPECT_EQ(see_through->result, "borderless+transparent");

        // The turning tank is opaque, the black round it lets the desktop through, and
        // nothing is half see-through or tints the desktop.
        const AlphaCount keyed(frame());
        const size_t all = static_cast<size_t>(window->width()) * window->height();
        EXPECT_EQ(keyed.partial, 0u);
        EXPECT_EQ(keyed.tinted, 0u);
        EXPECT_GT(keyed.opaque, all / 50) << "the tank";
        EXPECT_GT(keyed.clear, all / 2) << "the desktop round it";

        // Switched off, the copy writes the picture opaque (black round the tank); on
        // again, the key is back.
        see_through->set_enabled(false);
        const AlphaCount off(frame());
        EXPECT_EQ(off.opaque, all);
        see_through->set_enabled(true);
        EXPECT_GT(AlphaCount(frame()).clear, all / 2);

        // A scene without the component on the same window: every pixel opaque.
        ASSERT_FALSE(engine.load_scene_now("zolvek_garage"));
        frame();
        EXPECT_EQ(AlphaCount(frame()).opaque, all);

        // Screenshots stay opaque pictures.
        ASSERT_FALSE(engine.load_scene_now("zolvek_desktop"));
        frame();
        const auto shot = window->read_pixels();
        EXPECT_EQ(AlphaCount(shot).opaque, all);

        engine.find_subsystem<zk::RenderSystem>()->release_gpu();
        overlay.shutdown();
        engine.subsystem<zk::Device>().native_window = nullptr;
    }
    window.reset();
}

namespace {

/// Whether `program` is on the PATH.
bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (size_t start = 0; start <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

/// The top-level window titled `title` on the display, or 0.
::Window find_window(Display* d, const char* title) {
    ::Window root = 0, parent = 0, *kids = nullptr;
    unsigned count = 0;
    ::Window found = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(d, kids[i], &name) && name) {
            if (std::string(name) == title) found = kids[i];
            XFree(name);
        }
    }
    if (kids) XFree(kids);
    return found;
}

/// What the screen shows in a rectangle (the composited desktop), as 0xRRGGBB.
std::vector<unsigned long> screen_pixels(Display* d, int x, int y, int w, int h) {
    std::vector<unsigned long> out;
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                              AllPlanes, ZPixmap);
    if (!image) return out;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            out.push_back(XGetPixel(image, i, j) & 0xffffff);
    XDestroyImage(image);
    return out;
}

} // namespace

TEST(TransparentWindow, OnACompositingDesktopTheDesktopShowsRoundTheTank) {
    VirtualDisplay x;
    if (!x.probe()) GTEST_SKIP() << "Xvfb could not start a display here (./game installs it)";
    if (!on_path("xcompmgr")) GTEST_SKIP() << "xcompmgr is not installed (./game installs it)";
    const unsigned long desktop = 0x3070c0;
    x.set_desktop_colour(desktop);
    const OnDisplay on(x.name());
    Child compositor({"xcompmgr"});
    ASSERT_TRUE(becomes(x.probe(), true)) << "xcompmgr took the compositing selection";

    // The game as a player starts it; its files go to a folder of the test's own.
    const auto home = zk::test::fresh_dir("see-through");
    const std::string log = (home / "play.log").string();
    Child game({ZOLVEK_BINARY, "play", "--content", ZOLVEK_SOURCE_DIR "/content", "--scene", "zolvek_desktop",
                "--width", "320", "--height", "200", "--frames", "6000", "--verbose"},
               log, {"HOME=" + home.string(), "XDG_DATA_HOME=" + home.string(), "SDL_AUDIODRIVER=dummy",
                     "ZOLVEK_PROFILE=" + (home / "profile.sqlite").string()});
    ASSERT_TRUE(game.started());

    // Wait for the window and its first pictures (the tank shows in the middle).
    ::Window w = 0;
    XWindowAttributes at{};
    bool drawn = false;
    for (int i = 0; i < 300 && !drawn; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!w) w = find_window(x.probe(), "Zolvek");
        if (!w || !XGetWindowAttributes(x.probe(), w, &at) || at.map_state != IsViewable) continue;
        for (unsigned long p : screen_pixels(x.probe(), at.x, at.y, at.width, at.height))
            drawn = drawn || p != desktop;
    }
    ASSERT_TRUE(drawn) << "no picture from the game; see " << log;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(at.depth, 32) << "a window with alpha";

    // The desktop shows through the black round the tank and round the window; the tank
    // itself is drawn over it.
    const auto inside = screen_pixels(x.probe(), at.x, at.y, at.width, at.height);
    ASSERT_EQ(inside.size(), static_cast<size_t>(at.width) * at.height);
    auto at_xy = [&](int i, int j) { return inside[static_cast<size_t>(j) * at.width + i]; };
    for (auto [i, j] : {std::pair{2, 2}, {at.width - 3, 2}, {2, at.height - 3}, {at.width - 3, at.height - 3}})
        EXPECT_EQ(at_xy(i, j), desktop) << "corner " << i << "," << j;
    size_t desktop_seen = 0;
    for (unsigned long p : inside)
        desktop_seen += p == desktop;
    EXPECT_GT(desktop_seen, inside.size() / 2) << "round the tank";
    EXPECT_GT(inside.size() - desktop_seen, inside.size() / 50) << "the tank";
    EXPECT_EQ(screen_pixels(x.probe(), 4, 4, 1, 1).front(), desktop) << "outside the window";

    // The whole screen as a picture, to look at.
    const auto screen = screen_pixels(x.probe(), 0, 0, 640, 480);
    std::vector<uint8_t> rgb;
    for (unsigned long p : screen)
        rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    const auto shot = std::filesystem::path(ZOLVEK_BUILD_DIR) / "screenshots" / "see_through_desktop.png";
    std::filesystem::create_directories(shot.parent_path());
    EXPECT_TRUE(stbi_write_png(shot.string().c_str(), 640, 480, 3, rgb.data(), 640 * 3));

    game.stop();
    compositor.stop();
    EXPECT_NE(zk::test::read_bytes(log).find("TransparentWindow: borderless, see-through window"), std::string::npos)
        << zk::test::read_bytes(log);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

TEST(TransparentWindow, TheStartSceneAsksForAWindowWithAlphaWhenItCarriesTheComponent) {
    const zk::Content shipped(ZOLVEK_SOURCE_DIR "/content");
    EXPECT_TRUE(SceneCarriesTransparentWindow(shipped, "zolvek_desktop"));
    for (const char* scene : {"logo", "zolvek_menu", "zolvek_garage", "zolvek_duikang", "no_such_scene"})
        EXPECT_FALSE(SceneCarriesTransparentWindow(shipped, scene)) << scene;

    // In a template two deep, with templates that place each other.
    const zk::test::TempContent c;
    c.write("scenes/scenes.json", R"({"scenes": [{"name": "nested", "file": "nested.json"},
        {"name": "looped", "file": "looped.json"}, {"name": "broken", "file": "broken.json"}]})");
    c.write("scenes/nested.json", R"({"objects": [{"name": "A", "children": [{"name": "B", "template": "Outer"}]}]})");
    c.write("templates/Outer.json", R"({"name": "Outer", "children": [{"name": "In", "template": "Inner"}]})");
    c.write("templates/Inner.json", R"({"name": "Inner", "components": [{"type": "TransparentWindow"}]})");
    c.write("scenes/looped.json", R"({"objects": [{"name": "A", "template": "Ping"}]})");
    c.write("templates/Ping.json", R"({"name": "Ping", "children": [{"name": "P", "template": "Pong"}]})");
    c.write("templates/Pong.json", R"({"name": "Pong", "children": [{"name": "Q", "template": "Ping"}]})");
    c.write("scenes/broken.json", R"({"objects": [{"name": "A", "components": [{"type": "TransparentWindow"})");
    const zk::Content content(c.dir());
    EXPECT_TRUE(SceneCarriesTransparentWindow(content, "nested"));
    EXPECT_FALSE(SceneCarriesTransparentWindow(content, "looped")) << "ends, and finds none";
    EXPECT_FALSE(SceneCarriesTransparentWindow(content, "broken")) << "unreadable: the scene's own load reports it";
}
