/*
 * Turns text, image and screen-text components into draw calls measured from the top left. Text
 * and images go through UiDrawContext::place(), which splits the widget's transform into an
 * upright rectangle and a leftover turn or mirror, and then add their content and tint. Screen
 * text needs no widget rectangle: it registers with UiSystem when enabled and is positioned from
 * its object's position.
 */
#include "engine/ui/graphic.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_codecs.hpp"
#include "engine/ui/ui_system.hpp"

#include <cmath>

namespace zk {

ZK_REFLECT_NAMED(Graphic, Component, "Graphic") {
    t.field("color", &Graphic::color).field("raycast_target", &Graphic::raycast_target);
}

ZK_REFLECT_NAMED(Text, Graphic, "Text") {
    t.field("text", &Text::text).field("font_size", &Text::font_size).field("alignment", &Text::alignment);
}

ZK_REFLECT_NAMED(Image, Graphic, "Image") {
    t.field("sprite", &Image::sprite).field("image_type", &Image::type).field("fill_method", &Image::fill_method);
    t.field("fill_origin", &Image::fill_origin).field("fill_clockwise", &Image::fill_clockwise);
    t.field("fill_amount", &Image::fill_amount).field("preserve_aspect", &Image::preserve_aspect);
}

ZK_REFLECT_NAMED(GuiText, Component, "GuiText") {
    t.field("text", &GuiText::text).field("pixel_offset", &GuiText::pixel_offset);
    t.field("color", &GuiText::color).field("font_size", &GuiText::font_size);
}

Color modulate(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// ---------------------------------------------------------------------------

bool UiDrawContext::place(const Rect& local, DrawCall& call) const {
    const Mat4& m = local_to_screen;
    // Matrices are stored by column: u and v are where one local unit along x and y lands on
    // screen, and t is where the local origin lands.
    const Vec2 u(m[0].x, m[0].y), v(m[1].x, m[1].y), t(m[3].x, m[3].y);
    const float lu = glm::length(u), lv = glm::length(v);
    // Guards the divisions by lu and lv below. The call is left untouched and the widgets here
    // then draw nothing.
    if (lu <= 1e-6f || lv <= 1e-6f) return false;
    // The pivot's place in top-left pixels; the rectangle is laid out around it at its
    // on-screen size, and whatever turn or mirror is left goes into the matrix.
    const Vec2 p(t.x, screen_height - t.y);
    // Local y runs upward, so the top edge is y + height. With the pivot at (400, 300) on a
    // 600-pixel-high screen and scale 2, the local rectangle (-50, -10, 100, 20) becomes (300,
    // 280, 200, 40).
    call.rect = {p.x + local.x * lu, p.y - (local.y + local.height) * lv, local.width * lu, local.height * lv};
    const Vec2 uh = u / lu, vh = v / lv;
    // Changing from y up to y down flips the sign of the two mixed terms only; an unturned widget
    // gives the identity.
    Affine2 n{uh.x, -uh.y, -vh.x, vh.y, 0, 0};
    constexpr float eps = 1e-5f;
    // Rounding noise is snapped to the exact identity, because is_identity() compares without
    // tolerance.
    if (std::fabs(n.a - 1) < eps && std::fabs(n.b) < eps && std::fabs(n.c) < eps && std::fabs(n.d - 1) < eps) {
        call.matrix = Affine2{};
    } else {
        // Chosen so that the pivot maps to itself. Mirrored in x about 400, n.a is -1 and tx is
        // 800, so 300 goes to 500.
        n.tx = p.x - (n.a * p.x + n.c * p.y);
        n.ty = p.y - (n.b * p.x + n.d * p.y);
        call.matrix = n;
    }
    return true;
}

// The length of the y column ignores rotation, so turning a widget does not change its font size.
float UiDrawContext::vertical_scale() const { return glm::length(Vec2(local_to_screen[1].x, local_to_screen[1].y)); }

void Graphic::awake() { ensure_widget(*this); }

void Text::draw(const RectTransform& rect, const UiDrawContext& ctx) {
    DrawCall c;
    if (!ctx.place(rect.rect(), c)) return;
    c.kind = DrawKind::Text;
    c.text = text;
    c.color = modulate(color, ctx.tint);
    c.font_size = static_cast<int>(std::lround(static_cast<float>(font_size) * ctx.vertical_scale()));
    c.alignment = alignment;
    c.source = ctx.source;
    ctx.out->calls.push_back(std::move(c));
}

void Image::draw(const RectTransform& rect, const UiDrawContext& ctx) {
    DrawCall c;
    if (!ctx.place(rect.rect(), c)) return;
    c.kind = DrawKind::Image;
    c.image = sprite;
    c.color = modulate(color, ctx.tint);
    // Other image types keep the call's default fill of 1, whatever fill_amount holds.
    if (type == ImageType::Filled) {
        c.fill = drawn_fill();
        c.fill_method = fill_method;
        c.fill_origin = fill_origin;
        c.fill_clockwise = fill_clockwise;
    }
    c.source = ctx.source;
    ctx.out->calls.push_back(std::move(c));
}

void GuiText::awake() {
    // Called for its effect: it makes sure the UI subsystem exists even when no other widget has
    // asked for it.
    if (Engine* e = engine()) e->subsystem<UiSystem>();
}

void GuiText::on_enable() {
    if (Engine* e = engine()) e->subsystem<UiSystem>().add_gui_text(*this);
}

void GuiText::draw_on_screen(const Vec2& screen, DrawList& out) const {
    const Vec3 p = transform().position();
    DrawCall c;
    c.kind = DrawKind::Text;
    // Position and offset both count upward from the bottom, and the sum is flipped. At (0.5, 0.9)
    // on 800 by 600 with offset (10, -20), the text starts at (410, 80). The size stays zero
    // because only the corner matters.
    c.rect = {p.x * screen.x + pixel_offset.x, screen.y - (p.y * screen.y + pixel_offset.y), 0, 0};
    c.text = text;
    c.color = color;
    c.font_size = font_size;
    c.source = game_object().path();
    out.calls.push_back(std::move(c));
}

} // namespace zk
