#pragma once
// Image effects a camera applies to its picture when the component is enabled on the
// camera's object, and the after-render copy of a camera image through a material.

#include "engine/core/component.hpp"
#include "engine/render/material.hpp"

#include <array>
#include <vector>

namespace zk {

/// Colour-correction curves: per-channel curves (keys of input → output in 0..1,
/// piecewise linear) and a saturation factor.
class ColorCorrectionCurves : public Component {
public:
    std::vector<Vec2> red_curve{{0, 0}, {0.5f, 0.56f}, {1, 1}};
    std::vector<Vec2> green_curve{{0, 0}, {0.5f, 0.5f}, {1, 1}};
    std::vector<Vec2> blue_curve{{0, 0.04f}, {0.5f, 0.46f}, {1, 0.95f}};
    float saturation = 1.25f;

    /// The curve of channel 0..2 at x.
    float evaluate(int channel, float x) const;
    /// 256 entries per channel, RGB, for the shader.
    std::array<uint8_t, 256 * 4> lookup_table() const;
};

/// Tone mapping of the picture: 0 Reinhard, 1 filmic (ACES fit).
class Tonemapping : public Component {
public:
    int type = 1;
    float exposure = 1.2f;
    float white_point = 2;

    /// What the shader does to one channel value (tests and the shader agree on it).
    float map(float v) const;
};

/// After the camera on this object has drawn, its picture is drawn again through
/// `material` (tinted by the colour, blended by its shader kind).
class CameraImageCopy : public Component {
public:
    Material material;
    unsigned long long copies = 0;
};

} // namespace zk
