/*
 * Answers transparency questions by asking SDL for a window's native handle and then querying
 * Xlib, while Wayland windows are answered without any query.
 */
#include "engine/platform/compositor.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

namespace zk {

bool x11_compositor_running(void* x11_display, int screen) {
    auto* display = static_cast<Display*>(x11_display);
    if (!display) return false;
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    // False lets Xlib create the atom when it does not exist yet, so a valid atom proves nothing;
    // the owner check decides. Screen 0 asks for "_NET_WM_CM_S0".
    const Atom selection = XInternAtom(display, name.c_str(), False);
    return selection != None && XGetSelectionOwner(display, selection) != None;
}

bool compositor_running(SDL_Window* window) {
    if (!window) return false;
    SDL_SysWMinfo info;
    // SDL reads this version to check the struct's layout, so it must be set before
    // SDL_GetWindowWMInfo or the call fails.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return false;
    switch (info.subsystem) {
    case SDL_SYSWM_X11: {
        Display* display = info.info.x11.display;
        XWindowAttributes attributes;
        // Each X screen has its own selection, so the window's own screen is asked about; the
        // default screen stands in when the attributes cannot be read.
        const int screen = XGetWindowAttributes(display, info.info.x11.window, &attributes)
                               ? XScreenNumberOfScreen(attributes.screen)
                               : DefaultScreen(display);
        return x11_compositor_running(display, screen);
    }
    case SDL_SYSWM_WAYLAND: return true;
    default: return false;
    }
}

unsigned long x11_alpha_visual() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0;
    XVisualInfo info;
    const unsigned long id =
        XMatchVisualInfo(display, DefaultScreen(display), 32, TrueColor, &info) ? info.visualid : 0;
    // Only the numeric id outlives the connection; info.visual points into the display's data and
    // must not be used after this.
    XCloseDisplay(display);
    return id;
}

bool window_has_alpha(SDL_Window* window, int gl_alpha_bits) {
    if (!window || gl_alpha_bits < 8) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return false;
    switch (info.subsystem) {
    case SDL_SYSWM_X11: {
        XWindowAttributes attributes;
        return XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) &&
               attributes.depth == 32;
    }
    // The alpha bits checked at the top are the only condition here.
    case SDL_SYSWM_WAYLAND: return true;
    default: return false;
    }
}

} // namespace zk
