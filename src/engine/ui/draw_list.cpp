/*
 * Does the affine arithmetic that puts draw calls on the screen, and turns draw calls into JSON.
 * DrawCall::corners() sends a call's rectangle through its matrix, and draw_list_json() converts
 * the calls one by one in list order. Optional keys are written only when they differ from the
 * usual case, so a reader must take a missing key as the default.
 */
#include "engine/ui/draw_list.hpp"

#include <nlohmann/json.hpp>

#include <cmath>

namespace zk {

// The determinant is the factor by which the map scales areas. A uniform scale of 1e-7 gives
// 1e-14, which counts as squashed.
bool Affine2::invertible() const { return std::fabs(a * d - b * c) > 1e-12f; }

// Requires invertible(), because the determinant is divided by without a check here.
Affine2 Affine2::inverse() const {
    const float det = a * d - b * c;
    Affine2 r;
    r.a = d / det;
    r.b = -b / det;
    r.c = -c / det;
    r.d = a / det;
    // The offset is undone after the linear part, so it goes through the inverted part first:
    // scale 2 with tx 10 inverts to scale 0.5 with tx -5, and 14 maps back to 2.
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
}

Affine2 Affine2::operator*(const Affine2& f) const {
    Affine2 r;
    r.a = a * f.a + c * f.b;
    r.b = b * f.a + d * f.b;
    r.c = a * f.c + c * f.d;
    r.d = b * f.c + d * f.d;
    // The first map's offset is transformed too: a shift of 3 followed by a scale of 2 ends as a
    // shift of 6.
    r.tx = a * f.tx + c * f.ty + tx;
    r.ty = b * f.tx + d * f.ty + ty;
    return r;
}

Affine2 Affine2::rotation_around(float degrees, const Vec2& pivot) {
    const float r = degrees * kDeg2Rad;
    const float cs = std::cos(r), sn = std::sin(r);
    // With y pointing down, the ordinary rotation matrix turns clockwise on screen.
    Affine2 rot{cs, sn, -sn, cs, 0, 0};
    // Read from the right: the pivot moves to the origin, the turn happens there, and the pivot
    // moves back, so it stays fixed.
    return translation(pivot) * rot * translation(-pivot);
}

const char* text_anchor_name(TextAnchor a) {
    static const char* names[] = {"UpperLeft",  "UpperCenter",  "UpperRight", "MiddleLeft", "MiddleCenter",
                                  "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
    const int i = static_cast<int>(a);
    // An enum can hold a number cast from outside its range, so the index is checked before the
    // table is read.
    return i >= 0 && i < 9 ? names[i] : "UpperLeft";
}

const char* draw_kind_name(DrawKind k) {
    switch (k) {
    case DrawKind::Image: return "image";
    case DrawKind::Text: return "text";
    case DrawKind::Button: return "button";
    case DrawKind::Window: return "window";
    }
    return "image";
}

std::vector<Vec2> DrawCall::corners() const {
    return {matrix.apply({rect.x, rect.y}), matrix.apply({rect.x + rect.width, rect.y}),
            matrix.apply({rect.x + rect.width, rect.y + rect.height}), matrix.apply({rect.x, rect.y + rect.height})};
}

nlohmann::json draw_call_json(const DrawCall& c) {
    nlohmann::json j{{"kind", draw_kind_name(c.kind)},
                     {"rect", {c.rect.x, c.rect.y, c.rect.width, c.rect.height}},
                     {"color", {c.color.r, c.color.g, c.color.b, c.color.a}}};
    if (!c.matrix.is_identity()) j["matrix"] = {c.matrix.a, c.matrix.b, c.matrix.c, c.matrix.d, c.matrix.tx, c.matrix.ty};
    switch (c.kind) {
    case DrawKind::Image:
        j["image"] = c.image;
        if (c.fill < 1) {
            j["fill"] = c.fill;
            j["fill_method"] = static_cast<int>(c.fill_method);
        }
        break;
    case DrawKind::Text:
        j["text"] = c.text;
        j["font_size"] = c.font_size;
        j["alignment"] = text_anchor_name(c.alignment);
        break;
    case DrawKind::Button:
        j["text"] = c.text;
        j["font_size"] = c.font_size;
        if (c.selected) j["selected"] = true;
        break;
    case DrawKind::Window:
        j["text"] = c.text;
        if (c.borderless) j["borderless"] = true;
        break;
    }
    if (c.world_mark) j["world_mark"] = true;
    // Window 0 is a valid id; only negative values mean no window.
    if (c.window >= 0) j["window"] = c.window;
    if (!c.source.empty()) j["source"] = c.source;
    return j;
}

nlohmann::json draw_list_json(const DrawList& list) {
    // Made an array explicitly so that an empty list gives [] and not null.
    nlohmann::json a = nlohmann::json::array();
    for (const auto& c : list.calls) a.push_back(draw_call_json(c));
    return a;
}

} // namespace zk
