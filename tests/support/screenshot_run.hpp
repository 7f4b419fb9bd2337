#pragma once
// Runs the real game binary offscreen (`play --screenshot`) with an input script and
// reads back the picture and the game's console output. Pictures, scripts and logs are
// kept under <build>/screenshots/ for looking at afterwards.

#include <string>
#include <vector>

namespace zk_test {

struct Screenshot {
    int width = 0, height = 0;
    /// Rows from the top, three bytes a pixel.
    std::vector<unsigned char> rgb;
    /// What the game printed.
    std::string log;

    bool empty() const { return rgb.empty(); }
    /// Pixels in the rectangle (pixels from the top left) whose colour passes `keep`.
    template <class F> int count(int x0, int y0, int w, int h, F keep) const {
        int n = 0;
        for (int y = y0; y < y0 + h && y < height; ++y)
            for (int x = x0; x < x0 + w && x < width; ++x) {
                const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
                if (keep(p[0], p[1], p[2])) ++n;
            }
        return n;
    }
    /// Distinct colours, with each channel quantised to 32 levels.
    size_t colours() const;
    /// Mean absolute difference per channel from another picture of the same size.
    double difference(const Screenshot& other) const;
    /// How often `word` appears in the log.
    int occurrences(const std::string& word) const;
};

/// Plays `play ARGS --screenshot <build>/screenshots/NAME.png` with `script` as the input
/// script (ARGS e.g. "--scene Battlefield --frames 360"). A failed run or an unreadable
/// picture is a test failure and gives an empty picture (the log is kept either way).
Screenshot run_screenshot(const std::string& name, const std::string& args, const std::string& script);

} // namespace zk_test
