/*
 * Keeps one process-wide record of the output size and of requests waiting for the window. Setters
 * store a request, and the matching take function hands it over once and clears it.
 */
#include "engine/render/screen.hpp"

namespace zk {

namespace {
struct ScreenState {
    int width = 1280, height = 720;
    bool full = false;
    bool request = false;
    int req_w = 0, req_h = 0;
    bool req_full = false;
    bool toggle = false;
};
ScreenState& state() {
    static ScreenState s;
    return s;
}
} // namespace

int Screen::width() { return state().width; }
int Screen::height() { return state().height; }
bool Screen::full_screen() { return state().full; }

// Each side is checked alone: (0, 600) keeps the width and sets the height.
void Screen::set_size(int width, int height) {
    if (width > 0) state().width = width;
    if (height > 0) state().height = height;
}

void Screen::set_full_screen_state(bool full) { state().full = full; }

// A later call replaces a request not yet taken. The request keeps the raw numbers, even those
// set_size ignores.
void Screen::set_resolution(int width, int height, bool full_screen) {
    auto& s = state();
    s.request = true;
    s.req_w = width;
    s.req_h = height;
    s.req_full = full_screen;
    // Without a window nobody takes the request, so the size is what was asked.
    set_size(width, height);
    s.full = full_screen;
}

// The outputs stay untouched when this returns false.
bool Screen::take_resolution_request(int& width, int& height, bool& full_screen) {
    auto& s = state();
    if (!s.request) return false;
    s.request = false;
    width = s.req_w;
    height = s.req_h;
    full_screen = s.req_full;
    return true;
}

// This is a flag, not a counter: two calls before it is taken cause one switch.
void Screen::toggle_full_screen() { state().toggle = true; }

bool Screen::take_full_screen_toggle() {
    const bool t = state().toggle;
    state().toggle = false;
    return t;
}

} // namespace zk
