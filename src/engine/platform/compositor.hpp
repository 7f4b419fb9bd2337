#pragma once
// Whether the desktop composites windows, so that a window whose framebuffer has an
// alpha channel lets what is behind it show through. On X11 a compositing manager owns
// the selection "_NET_WM_CM_S<screen>" (the window-manager hints' rule); a Wayland
// desktop always composites; any other driver (offscreen, no window) does not.
// Also what such a window needs on X11: a 32-bit visual, chosen before it opens.

struct SDL_Window;

namespace zk {

/// Whether the selection "_NET_WM_CM_S<screen>" has an owner on an open X display (an
/// Xlib `Display*`).
bool x11_compositor_running(void* x11_display, int screen);

/// Whether the desktop `window` is on composites windows; false without a window.
bool compositor_running(SDL_Window* window);

/// The id of a 32-bit TrueColor visual on the X display named by $DISPLAY (the visual
/// of a window whose pixels carry alpha), or 0 when there is none or no display.
unsigned long x11_alpha_visual();

/// Whether the pixels of `window` reach the desktop with their alpha: on X11 the window
/// has a 32-bit visual, and the current GL context's picture has `gl_alpha_bits` >= 8.
bool window_has_alpha(SDL_Window* window, int gl_alpha_bits);

} // namespace zk
