#pragma once
// Whether the desktop composites windows, so that a window whose framebuffer has an
// alpha channel lets what is behind it show through. On X11 a compositing manager owns
// the selection "_NET_WM_CM_S<screen>" (the window-manager hints' rule); a Wayland
// desktop always composites; any other driver (offscreen, no window) does not.

struct SDL_Window;

namespace zk {

/// Whether the selection "_NET_WM_CM_S<screen>" has an owner on an open X display (an
/// Xlib `Display*`).
bool x11_compositor_running(void* x11_display, int screen);

/// Whether the desktop `window` is on composites windows; false without a window.
bool compositor_running(SDL_Window* window);

} // namespace zk
