#pragma once
// The size of the output in pixels. The window driver keeps it up to date; headless
// runs and tests set it themselves (1280x720 until someone does).

namespace zk {

struct Screen {
    static int width();
    static int height();
    static bool full_screen();
    /// What the output is (the window reports resizes here).
    static void set_size(int width, int height);
    static void set_full_screen_state(bool full);
    /// Asks for a resolution; the window applies it at the next frame. Headless, the
    /// size changes at once.
    static void set_resolution(int width, int height, bool full_screen);
    /// The pending resolution request, if any (read and cleared by the window).
    static bool take_resolution_request(int& width, int& height, bool& full_screen);
    /// Asks the window to switch between windowed and full screen.
    static void toggle_full_screen();
    static bool take_full_screen_toggle();
};

} // namespace zk
