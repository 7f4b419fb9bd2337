#pragma once
// The desktop window: an SDL2 window with an OpenGL 3.3 core context, its events
// turned into zk::Input (keys by engine name, mouse buttons and axes, wheel, touches),
// the cursor lock, full screen, and reading the picture back for screenshots.

#include "engine/input/input.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
struct _SDL_GameController;
union SDL_Event;

namespace zk {

struct WindowOptions {
    int width = 1280;
    int height = 720;
    std::string title = "Zolvek";
    bool resizable = true;
    /// Not shown on screen (screenshots, tests).
    bool hidden = false;
    /// Made with an alpha channel the desktop can see, for a see-through window (a
    /// compositing desktop shows through where the picture's alpha is below 1).
    bool transparent = false;
};

class Window {
public:
    /// Whether a display server is there to show a window (X11 or Wayland).
    static bool display_available();
    /// Chooses SDL's offscreen driver when there is no display (GL without a server).
    static void use_offscreen_driver_without_display();
    /// Opens the window and its GL context; null with `error` set when it cannot. A
    /// `transparent` window that cannot be made opens opaque, with a warning.
    static std::unique_ptr<Window> open(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Turns the queued events into `input` for the coming frame. False once the
    /// window has been asked to close.
    bool poll_events(Input& input);
    /// Applies the cursor lock and visibility `input` asks for.
    void apply_cursor(const Input& input);
    void swap();

    /// Whether the picture's alpha reaches the desktop (asked for with `transparent`, and
    /// the display could give it).
    bool has_alpha() const { return has_alpha_; }
    int width() const { return width_; }
    int height() const { return height_; }
    bool full_screen() const { return full_screen_; }
    void set_full_screen(bool on);
    void set_size(int width, int height);

    /// The current back-buffer picture, RGBA rows from the top.
    std::vector<uint8_t> read_pixels() const;
    /// Writes the current picture as a PNG; false with `error` set on failure.
    bool save_png(const std::filesystem::path& file, std::string& error) const;

    SDL_Window* handle() const { return window_; }
    void* gl_context() const { return context_; }
    /// Every SDL event also goes here (the UI drawing layer listens).
    std::function<void(const SDL_Event&)> on_event;
    /// Name of the GL renderer ("llvmpipe ...").
    std::string renderer_name() const;

    /// Engine key name of an SDL key code, or "" for keys the engine does not name.
    static std::string key_name(int sdl_keycode);
    /// Engine key name of an SDL game-controller button ("GamepadA", ...), or "".
    static std::string pad_button_name(int sdl_button);

private:
    Window() = default;
    static std::unique_ptr<Window> open_once(const WindowOptions& options, std::string& error);
    void process(const SDL_Event& e, Input& input);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    int width_ = 0, height_ = 0;
    bool full_screen_ = false;
    bool has_alpha_ = false;
    bool quit_ = false;
    bool locked_ = false;
    bool capture_warned_ = false;
    Vec2 mouse_delta_{0};
    float wheel_ = 0;
    std::map<int64_t, Touch> touches_;
    bool real_touch_seen_ = false;
    /// Open game controllers by joystick instance id.
    std::map<int, _SDL_GameController*> pads_;
};

} // namespace zk
