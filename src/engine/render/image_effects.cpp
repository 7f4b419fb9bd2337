/*
 * Holds the settings of camera image effects and the colour math for two of them. lookup_table
 * samples evaluate for each channel, while Tonemapping::map works on single values. The saturation
 * setting plays no part in the table.
 */
#include "engine/render/image_effects.hpp"

#include "engine/core/reflection.hpp"

namespace zk {

ZK_REFLECT_NAMED(ColorCorrectionCurves, Component, "ColorCorrectionCurves") {
    t.field("red_curve", &ColorCorrectionCurves::red_curve);
    t.field("green_curve", &ColorCorrectionCurves::green_curve);
    t.field("blue_curve", &ColorCorrectionCurves::blue_curve);
    t.field("saturation", &ColorCorrectionCurves::saturation);
}
ZK_REFLECT_NAMED(Tonemapping, Component, "Tonemapping") {
    t.field("type", &Tonemapping::type);
    t.field("exposure", &Tonemapping::exposure);
    t.field("white_point", &Tonemapping::white_point);
}
ZK_REFLECT_NAMED(CameraImageCopy, Component, "CameraImageCopy") {
    t.field("material", &CameraImageCopy::material);
    t.field("copies", &CameraImageCopy::copies);
}

// Curve points must be in ascending x. Outside them the end values hold, and an empty curve
// changes nothing. With points (0, 0) and (0.5, 0.8), x = 0.25 is halfway and gives 0.4.
float ColorCorrectionCurves::evaluate(int channel, float x) const {
    const auto& c = channel == 0 ? red_curve : channel == 1 ? green_curve : blue_curve;
    if (c.empty()) return x;
    if (x <= c.front().x) return c.front().y;
    for (size_t i = 1; i < c.size(); ++i)
        if (x <= c[i].x) {
            const float span = c[i].x - c[i - 1].x;
            // Points at almost the same x act as a step to the later value.
            const float t = span > 1e-6f ? (x - c[i - 1].x) / span : 1.0f;
            return c[i - 1].y + (c[i].y - c[i - 1].y) * t;
        }
    return c.back().y;
}

// Entries are RGBA. Clamping keeps the byte cast in range, and adding 0.5 rounds to nearest.
std::array<uint8_t, 256 * 4> ColorCorrectionCurves::lookup_table() const {
    std::array<uint8_t, 256 * 4> lut{};
    for (int i = 0; i < 256; ++i) {
        for (int ch = 0; ch < 3; ++ch)
            lut[static_cast<size_t>(i) * 4 + ch] =
                static_cast<uint8_t>(clamp01(evaluate(ch, static_cast<float>(i) / 255)) * 255 + 0.5f);
        lut[static_cast<size_t>(i) * 4 + 3] = 255;
    }
    return lut;
}

float Tonemapping::map(float v) const {
    const float x = v * exposure;
    // Reaches exactly 1 when the exposed value equals white_point: for 2, 2 * 1.5 / 3.
    if (type == 0) return x * (1 + x / (white_point * white_point)) / (1 + x);
    const float a = 2.51f, b = 0.03f, c = 2.43f, d = 0.59f, e = 0.14f;
    // This curve levels off slightly above 1 (2.51 / 2.43), hence the clamp; an input of 1 gives
    // about 0.80.
    return clamp01((x * (a * x + b)) / (x * (c * x + d) + e));
}

} // namespace zk
