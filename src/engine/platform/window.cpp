/*
 * Opens an SDL window with an OpenGL context and turns queued SDL events into engine input. Hints
 * and GL attributes are set before the window exists; the resulting size and alpha then go to
 * Screen and RenderSystem. A poll first ages the touches kept from the last one, passes each event
 * to the outside listener and then to the translation, and hands over axes and touches at the end.
 * SDL counts y from the top and the engine from the bottom, so positions are flipped with the
 * stored height, which resizing keeps up to date.
 */
#include "engine/platform/window.hpp"

#include "engine/core/log.hpp"
#include "engine/platform/compositor.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/screen.hpp"

#include <epoxy/gl.h>

#include <SDL.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>

namespace zk {

namespace {
/// Sets an SDL hint, or puts it back to its default (or the environment's) with null.
void set_hint(const char* name, const char* value) {
    if (value) SDL_SetHint(name, value);
    else SDL_ResetHint(name);
}

/// SDL's finger ids are 64-bit; the left mouse button as a finger uses this one.
constexpr int64_t kMouseFinger = -1;
} // namespace

// A variable that is set but empty counts as no display, so both the pointer and the first
// character are tested.
bool Window::display_available() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

void Window::use_offscreen_driver_without_display() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // A driver named in the environment is kept. The last argument lets setenv overwrite, which
    // matters when the variable exists but is empty. SDL reads it when the video system starts, so
    // this has to run before that.
    if (!display_available() && !(driver && *driver)) setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

// Tries once as asked. Only a failed transparent request gets a second, opaque try; the first
// error then goes to the log and is cleared, so the caller sees just the error of the last try.
std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string& error) {
    auto w = open_once(options, error);
    if (w || !options.transparent) return w;
    log_warning("window: cannot open a window with alpha (" + error + "); opening an opaque one");
    WindowOptions opaque = options;
    opaque.transparent = false;
    error.clear();
    return open_once(opaque, error);
}

std::unique_ptr<Window> Window::open_once(const WindowOptions& options, std::string& error) {
    use_offscreen_driver_without_display();
    // A window with alpha on X11 draws through EGL: Mesa's GLX presents the picture in
    // the depth of its own 24-bit config, which a 32-bit window refuses with an X error
    // that ends the process; EGL takes the window's own visual. Through EGL SDL also
    // marks the picture opaque unless allowed otherwise (Wayland).
    const char* egl = options.transparent ? "1" : nullptr;
    // Null for an opaque window matters on the second try of open(): it takes back what the
    // transparent try had set.
    set_hint(SDL_HINT_VIDEO_X11_FORCE_EGL, egl);
    set_hint(SDL_HINT_VIDEO_EGL_ALLOW_TRANSPARENCY, egl);
    // A failure here returns before a Window exists, so the destructor does not run and does not
    // quit a video system that never started.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start the video system: ") + SDL_GetError();
        return nullptr;
    }
    // Game controllers are optional: without the subsystem the game plays without them.
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        log_warning(std::string("window: no game controller support: ") + SDL_GetError());
    // SDL picks the pixel format when it creates the window, so these attributes must be set
    // before SDL_CreateWindow; changing them afterwards has no effect on that window.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, options.transparent ? 8 : 0);
    // On X11 the alpha reaches the desktop only through a 32-bit visual; SDL's own
    // choice is the default 24-bit one.
    std::string visual;
    // The driver name is known only once the video system runs, so this check cannot move above
    // the start of SDL's video. An id of 0 means no fitting visual was found and leaves the string
    // empty, which resets the hint below.
    if (options.transparent && std::string(SDL_GetCurrentVideoDriver()) == "x11") {
        if (const unsigned long id = x11_alpha_visual()) visual = std::to_string(id);
        else log_warning("window: the X display has no 32-bit visual; the window cannot be see-through");
    }
    set_hint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, visual.empty() ? nullptr : visual.c_str());
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
    // The constructor is private, so std::make_unique cannot reach it. From here on an early
    // return destroys the half-built Window, and its destructor undoes what was done; the error
    // text is copied before that happens.
    std::unique_ptr<Window> w(new Window());
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  options.width, options.height, flags);
    if (!w->window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        error = std::string("cannot create an OpenGL 3.3 context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->window_, w->context_);
    // The hint is needed just for creating this window; left in place, it would also force its
    // visual on windows SDL creates later.
    set_hint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, nullptr);
    if (options.transparent) {
        // The context may get fewer alpha bits than were requested, so the granted number is read
        // back. It starts at 0 so that a failed query counts as no alpha.
        int alpha_bits = 0;
        SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &alpha_bits);
        w->has_alpha_ = window_has_alpha(w->window_, alpha_bits);
        if (!w->has_alpha_)
            log_warning("window: opened without an alpha channel the desktop sees (" +
                        std::to_string(alpha_bits) + " alpha bits)");
    }
    // Set outside the branch, so an opaque window writes false here too.
    RenderSystem::set_window_alpha(w->has_alpha_);
    // The frame loop paces itself to the target frame rate.
    SDL_GL_SetSwapInterval(0);
    // The drawable size is in pixels, which Screen and glReadPixels work in. If SDL reports 0 for
    // a side, the requested size stands in for it.
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(w->window_, &dw, &dh);
    w->width_ = dw > 0 ? dw : options.width;
    w->height_ = dh > 0 ? dh : options.height;
    Screen::set_size(w->width_, w->height_);
    Screen::set_full_screen_state(false);
    // Set last, when the context is current and the screen size is known.
    RenderSystem::set_gpu_available(true);
    return w;
}

// Also runs for a window that failed to open halfway, hence the null checks. The order matters:
// the GPU is reported gone before the context is deleted, controllers close before their subsystem
// quits, and the context goes before its window, with the video system last.
Window::~Window() {
    RenderSystem::set_gpu_available(false);
    RenderSystem::set_window_alpha(false);
    if (locked_) SDL_SetRelativeMouseMode(SDL_FALSE);
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::string Window::renderer_name() const {
    // glGetString gives null when no context is current, and building a std::string from null is
    // undefined, so null becomes an empty name.
    const auto* s = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return s ? s : "";
}

// Buttons without a case give an empty name, which process() drops. Named ones go through set_key
// like keyboard keys, so the "Gamepad" prefix keeps them apart: "GamepadA" is not the key "A".
std::string Window::pad_button_name(int b) {
    switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return "GamepadA";
    case SDL_CONTROLLER_BUTTON_B: return "GamepadB";
    case SDL_CONTROLLER_BUTTON_X: return "GamepadX";
    case SDL_CONTROLLER_BUTTON_Y: return "GamepadY";
    case SDL_CONTROLLER_BUTTON_BACK: return "GamepadBack";
    case SDL_CONTROLLER_BUTTON_GUIDE: return "GamepadGuide";
    case SDL_CONTROLLER_BUTTON_START: return "GamepadStart";
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "GamepadLeftStick";
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "GamepadRightStick";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "GamepadLeftShoulder";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "GamepadRightShoulder";
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return "GamepadDPadUp";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "GamepadDPadDown";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "GamepadDPadLeft";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "GamepadDPadRight";
    default: return "";
    }
}

// Works on key codes, which follow the keyboard layout, not the key's place. The three ranges rely
// on SDL numbering those codes in a row: SDLK_c is 2 past SDLK_a and gives "C", SDLK_7 gives
// "Alpha7", and SDLK_F5 is 4 past SDLK_F1 and gives "F5".
std::string Window::key_name(int k) {
    if (k >= SDLK_a && k <= SDLK_z) return std::string(1, static_cast<char>('A' + (k - SDLK_a)));
    if (k >= SDLK_0 && k <= SDLK_9) return "Alpha" + std::to_string(k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12) return "F" + std::to_string(k - SDLK_F1 + 1);
    switch (k) {
    // The keypad digits are listed singly because SDL numbers 0 after 9 there, so a range starting
    // at SDLK_KP_0 would not work.
    case SDLK_KP_0: return "Keypad0";
    case SDLK_KP_1: return "Keypad1";
    case SDLK_KP_2: return "Keypad2";
    case SDLK_KP_3: return "Keypad3";
    case SDLK_KP_4: return "Keypad4";
    case SDLK_KP_5: return "Keypad5";
    case SDLK_KP_6: return "Keypad6";
    case SDLK_KP_7: return "Keypad7";
    case SDLK_KP_8: return "Keypad8";
    case SDLK_KP_9: return "Keypad9";
    case SDLK_SPACE: return "Space";
    case SDLK_ESCAPE: return "Escape";
    case SDLK_RETURN: return "Return";
    case SDLK_TAB: return "Tab";
    case SDLK_BACKSPACE: return "Backspace";
    case SDLK_DELETE: return "Delete";
    case SDLK_INSERT: return "Insert";
    case SDLK_HOME: return "Home";
    case SDLK_END: return "End";
    case SDLK_PAGEUP: return "PageUp";
    case SDLK_PAGEDOWN: return "PageDown";
    case SDLK_UP: return "UpArrow";
    case SDLK_DOWN: return "DownArrow";
    case SDLK_LEFT: return "LeftArrow";
    case SDLK_RIGHT: return "RightArrow";
    case SDLK_LSHIFT: return "LeftShift";
    case SDLK_RSHIFT: return "RightShift";
    case SDLK_LCTRL: return "LeftControl";
    case SDLK_RCTRL: return "RightControl";
    case SDLK_LALT: return "LeftAlt";
    case SDLK_RALT: return "RightAlt";
    case SDLK_COMMA: return "Comma";
    case SDLK_PERIOD: return "Period";
    case SDLK_SLASH: return "Slash";
    case SDLK_MINUS: return "Minus";
    case SDLK_EQUALS: return "Equals";
    case SDLK_KP_ENTER: return "KeypadEnter";
    case SDLK_CAPSLOCK: return "CapsLock";
    default: return "";
    }
}

// Handles one event. Keys, buttons and gamepad axes go to input at once, while mouse movement,
// wheel and touches gather in members until poll_events hands them over after the last event.
void Window::process(const SDL_Event& e, Input& input) {
    const float h = static_cast<float>(height_);
    switch (e.type) {
    case SDL_QUIT: quit_ = true; break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
            int dw = 0, dh = 0;
            SDL_GL_GetDrawableSize(window_, &dw, &dh);
            // A drawable size of zero is ignored and the last good size stays, so the stored size
            // is not made zero by an event.
            if (dw > 0 && dh > 0) {
                width_ = dw;
                height_ = dh;
                Screen::set_size(dw, dh);
            }
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            input.clear();
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Holding the key sends more key-down events marked as repeats; without the repeat test
        // full screen would flip back and forth. The key still goes on to input as "F11".
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) set_full_screen(!full_screen_);
        const std::string name = key_name(e.key.keysym.sym);
        if (!name.empty()) input.set_key(name, e.type == SDL_KEYDOWN);
        break;
    }
    case SDL_CONTROLLERDEVICEADDED:
        // For this event "which" is a device index, but for a removal it is the joystick instance
        // id. The pad is therefore stored under its instance id, or the removal could not find it.
        if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
            pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
            const char* name = SDL_GameControllerName(pad);
            log(std::string("window: game controller ") + (name ? name : "") + " connected");
        }
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
            SDL_GameControllerClose(it->second);
            pads_.erase(it);
            // An unplugged pad sends no more motion, so a stick held at that moment would
            // otherwise keep its last value. The axis names carry no pad id and are shared by all
            // pads.
            for (const char* a : {"LeftX", "LeftY", "RightX", "RightY", "LeftTrigger", "RightTrigger"})
                input.set_gamepad_axis(a, 0);
        }
        break;
    case SDL_CONTROLLERAXISMOTION: {
        // The raw value runs from -32768 to 32767, so full left would come to about -1.00003; the
        // max() holds it at -1.
        const float v = std::max(-1.0f, static_cast<float>(e.caxis.value) / 32767.0f);
        switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: input.set_gamepad_axis("LeftX", v); break;
        case SDL_CONTROLLER_AXIS_LEFTY: input.set_gamepad_axis("LeftY", -v); break; // SDL: down positive
        case SDL_CONTROLLER_AXIS_RIGHTX: input.set_gamepad_axis("RightX", v); break;
        case SDL_CONTROLLER_AXIS_RIGHTY: input.set_gamepad_axis("RightY", -v); break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: input.set_gamepad_axis("LeftTrigger", v); break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: input.set_gamepad_axis("RightTrigger", v); break;
        default: break;
        }
        break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (const std::string name = pad_button_name(e.cbutton.button); !name.empty())
            input.set_key(name, e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    case SDL_MOUSEMOTION:
        // Added before the checks below, so movement still counts for the mouse axes while the
        // cursor is captured. yrel is negated to make upward movement positive.
        mouse_delta_ += Vec2(static_cast<float>(e.motion.xrel), static_cast<float>(-e.motion.yrel));
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        // A captured cursor stays at the centre; only its movement counts (mouse look).
        if (locked_) break;
        input.set_mouse_position({static_cast<float>(e.motion.x), h - static_cast<float>(e.motion.y)});
        if (auto it = touches_.find(kMouseFinger); it != touches_.end()) {
            const Vec2 p(static_cast<float>(e.motion.x), h - static_cast<float>(e.motion.y));
            // Several motion events can arrive in one poll, so the delta adds up: steps of 3 and 4
            // pixels give 7. A finger that began in this poll keeps the phase Began and just
            // changes its position.
            it->second.delta_position += p - it->second.position;
            it->second.position = p;
            if (it->second.phase == TouchPhase::Stationary) it->second.phase = TouchPhase::Moved;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        // Translates to the engine's order, with right as 1 and middle as 2, where SDL has middle
        // before right. Buttons without a number stay at -1 and are not reported.
        int b = -1;
        switch (e.button.button) {
        case SDL_BUTTON_LEFT: b = 0; break;
        case SDL_BUTTON_RIGHT: b = 1; break;
        case SDL_BUTTON_MIDDLE: b = 2; break;
        case SDL_BUTTON_X1: b = 3; break;
        case SDL_BUTTON_X2: b = 4; break;
        default: break;
        }
        if (b >= 0) input.set_mouse_button(b, down);
        // While captured the position is pinned to the middle of the window: (640, 360) at 1280 by
        // 720.
        const Vec2 p = locked_ ? Vec2(static_cast<float>(width_) / 2, h / 2)
                               : Vec2(static_cast<float>(e.button.x), h - static_cast<float>(e.button.y));
        input.set_mouse_position(p);
        // Without a touch screen the left button is one finger, unless the cursor is
        // captured (then it is the trigger, not a pointer).
        if (b == 0 && !real_touch_seen_ && (!locked_ || !down)) {
            if (down) {
                Touch t;
                t.finger_id = 0;
                t.position = p;
                t.phase = TouchPhase::Began;
                t.from_mouse = true;
                touches_[kMouseFinger] = t;
            } else if (auto it = touches_.find(kMouseFinger); it != touches_.end()) {
                it->second.phase = TouchPhase::Ended;
            }
        }
        break;
    }
    // Adds up the notches of the whole poll, taking the fractional value when there is one and the
    // whole-number one when it is zero.
    case SDL_MOUSEWHEEL: wheel_ += e.wheel.preciseY != 0 ? e.wheel.preciseY : static_cast<float>(e.wheel.y); break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Never reset: after the first real touch, the left button makes no more fingers for the
        // life of this window. The one it may have made is dropped, which also frees its number 0.
        real_touch_seen_ = true;
        input.touch_in_use = true;
        touches_.erase(kMouseFinger);
        // SDL gives finger positions as fractions of the window from the top left. With a height
        // of 720, a y of 0.25 becomes 540 from the bottom.
        const Vec2 p(e.tfinger.x * static_cast<float>(width_), (1 - e.tfinger.y) * h);
        const int64_t id = static_cast<int64_t>(e.tfinger.fingerId);
        if (e.type == SDL_FINGERDOWN) {
            // Finger ids are small numbers in order of touching, as games expect.
            int next = 0;
            // Finds the lowest number not in use. With fingers 0 and 1 down, lifting 0 lets the
            // next finger be 0 again, but only from the next poll on, since an ended touch stays
            // in the map until then.
            for (bool taken = true; taken; ++next) {
                taken = false;
                for (auto& [k, t] : touches_) taken = taken || t.finger_id == next;
                if (!taken) break;
            }
            Touch t;
            t.finger_id = next;
            t.position = p;
            t.phase = TouchPhase::Began;
            touches_[id] = t;
        } else if (auto it = touches_.find(id); it != touches_.end()) {
            it->second.delta_position += p - it->second.position;
            it->second.position = p;
            if (e.type == SDL_FINGERUP) it->second.phase = TouchPhase::Ended;
            else if (it->second.phase == TouchPhase::Stationary) it->second.phase = TouchPhase::Moved;
        }
        break;
    }
    default: break;
    }
}

// Meant to be called once per frame: each call starts the movement, the wheel and the touch deltas
// from zero, so a second call in one frame would replace the first one's values.
bool Window::poll_events(Input& input) {
    // Touches that ended were reported last frame; the rest are still, until they move.
    for (auto it = touches_.begin(); it != touches_.end();) {
        if (it->second.phase == TouchPhase::Ended || it->second.phase == TouchPhase::Canceled) {
            it = touches_.erase(it);
            continue;
        }
        it->second.phase = TouchPhase::Stationary;
        it->second.delta_position = Vec2(0);
        ++it;
    }
    mouse_delta_ = Vec2(0);
    wheel_ = 0;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // The listener gets the event first, before the window's own size or touch state changes
        // because of it.
        if (on_event) on_event(e);
        process(e, input);
    }
    // Mouse axes as the usual engines scale them: a tenth of the pixels moved; the wheel
    // a tenth per notch.
    input.set_axis("Mouse X", mouse_delta_.x * 0.1f);
    // y was already turned upwards in process(), so moving the mouse 10 pixels down gives -1 here.
    input.set_axis("Mouse Y", mouse_delta_.y * 0.1f);
    input.set_axis("Mouse ScrollWheel", wheel_ * 0.1f);
    std::vector<Touch> list;
    for (auto& [id, t] : touches_) list.push_back(t);
    // The map is ordered by SDL's ids, which may be any numbers, so the list is sorted by the
    // small engine ids.
    std::sort(list.begin(), list.end(), [](const Touch& a, const Touch& b) { return a.finger_id < b.finger_id; });
    input.set_touches(std::move(list));

    int rw = 0, rh = 0;
    bool rf = false;
    if (Screen::take_resolution_request(rw, rh, rf)) {
        // Full screen is left before the size is set. A request for full screen ignores the size,
        // because set_full_screen uses the desktop's own resolution.
        set_full_screen(rf);
        if (!rf) set_size(rw, rh);
    }
    if (Screen::take_full_screen_toggle()) set_full_screen(!full_screen_);
    // quit_ is never cleared, so once closing was asked for, every later poll returns false as
    // well.
    return !quit_;
}

void Window::apply_cursor(const Input& input) {
    if (input.cursor_locked != locked_) {
        // Follows the request even when SDL refuses the capture, so SDL is called again only when
        // the request changes, not on every frame. The warning is logged at most once per window.
        locked_ = input.cursor_locked;
        if (SDL_SetRelativeMouseMode(locked_ ? SDL_TRUE : SDL_FALSE) != 0 && locked_ && !capture_warned_) {
            capture_warned_ = true;
            log_warning(std::string("window: cannot capture the mouse: ") + SDL_GetError());
        }
        // A finger made of the left button does not survive a capture.
        if (locked_)
            if (auto it = touches_.find(kMouseFinger); it != touches_.end()) it->second.phase = TouchPhase::Ended;
    }
    SDL_ShowCursor(input.cursor_visible && !locked_ ? SDL_ENABLE : SDL_DISABLE);
}

// When SDL refuses, the stored state and Screen stay as they were. On success the new size is read
// at once, without waiting for the resize event.
void Window::set_full_screen(bool on) {
    if (on == full_screen_) return;
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        log_warning(std::string("window: full screen not available: ") + SDL_GetError());
        return;
    }
    full_screen_ = on;
    Screen::set_full_screen_state(on);
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    if (dw > 0 && dh > 0) {
        width_ = dw;
        height_ = dh;
        Screen::set_size(dw, dh);
    }
}

// Sizes of zero or less are ignored. The size SDL reports afterwards wins over the requested one.
void Window::set_size(int width, int height) {
    if (width <= 0 || height <= 0) return;
    SDL_SetWindowSize(window_, width, height);
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    width_ = dw > 0 ? dw : width;
    height_ = dh > 0 ? dh : height;
    Screen::set_size(width_, height_);
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

// Needs the context to be current, and has to run before swap(): the contents of the back buffer
// are undefined after a swap. Leaves framebuffer 0 bound for reading.
std::vector<uint8_t> Window::read_pixels() const {
    std::vector<uint8_t> bottom_up(static_cast<size_t>(width_) * height_ * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    std::vector<uint8_t> out(bottom_up.size());
    const size_t row = static_cast<size_t>(width_) * 4;
    // GL delivers the bottom row first, so rows are copied in reverse: with a height of 720,
    // output row 0 comes from row 719.
    for (int y = 0; y < height_; ++y)
        std::copy_n(bottom_up.data() + static_cast<size_t>(height_ - 1 - y) * row, row, out.data() + y * row);
    // Every fourth byte is alpha, starting at index 3. It is forced to opaque so that a
    // see-through window still gives a solid screenshot.
    for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    return out;
}

bool Window::save_png(const std::filesystem::path& file, std::string& error) const {
    const auto pixels = read_pixels();
    std::error_code ec;
    // The error code is not looked at here; if the directory could not be made, writing the file
    // fails and reports it.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (!stbi_write_png(file.string().c_str(), width_, height_, 4, pixels.data(), width_ * 4)) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

} // namespace zk
