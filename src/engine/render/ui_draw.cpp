/*
 * Translates UI draw calls into ImGui primitives on the overlay's draw list. Both entry points
 * feed calls one at a time to paint_call, and later calls cover earlier ones. It branches on the
 * kind: images go through the placed corners and may be partly filled, while text, buttons and
 * windows use an upright rectangle. Sprites become GL textures on first use and stay cached, so
 * painting needs a current GL context and an ImGui frame in progress.
 */
#include "engine/render/ui_draw.hpp"

#include "engine/render/texture.hpp"
#include "engine/render/ui_overlay.hpp"
#include "engine/ui/draw_list.hpp"
#include "engine/ui/ui_system.hpp"

#include <epoxy/gl.h>
#include <imgui.h>

#include <map>
#include <sstream>

namespace zk {

namespace {

// Channels are clamped and then truncated, so 0.5 becomes 127.
ImU32 im_color(const Color& c) {
    return IM_COL32(static_cast<int>(clamp01(c.r) * 255), static_cast<int>(clamp01(c.g) * 255),
                    static_cast<int>(clamp01(c.b) * 255), static_cast<int>(clamp01(c.a) * 255));
}

ImVec2 iv(const Vec2& v) { return {v.x, v.y}; }

/// GL textures of UI sprites, made on first use; 0 when the sprite cannot be loaded.
GLuint sprite_texture(const std::string& name) {
    // Failures are cached as 0 too, so a missing sprite is tried once and not searched for on disk
    // every frame. The error text is dropped, and the caller paints a plain coloured quad instead.
    static std::map<std::string, GLuint> cache;
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    std::string error;
    auto tex = load_texture(name, error);
    GLuint id = 0;
    if (tex) {
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        // Textures are stored bottom row first; UI quads map v = 0 to the top, so flip.
        std::vector<uint8_t> flipped(tex->rgba.size());
        const size_t row = static_cast<size_t>(tex->width) * 4;
        for (int y = 0; y < tex->height; ++y)
            std::copy_n(tex->rgba.data() + static_cast<size_t>(tex->height - 1 - y) * row, row,
                        flipped.data() + static_cast<size_t>(y) * row);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->width, tex->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
        // No mipmaps are uploaded, and GL's default minifying filter expects them; without this
        // line the texture would be incomplete and not sample properly.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Clamping keeps linear filtering from mixing in the opposite edge along a sprite's
        // border.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    cache[name] = id;
    return id;
}

/// Point of the rectangle (in its own 0..1 coordinates) hit by a ray from `pivot` at `angle`.
Vec2 edge_point(const Vec2& pivot, float angle_deg) {
    const float a = angle_deg * kDeg2Rad;
    const Vec2 d(std::cos(a), -std::sin(a)); // y grows downward on screen
    // Finds the nearest side in the direction of travel: each test gives the distance to one side,
    // and the smallest wins. Components near zero are skipped to avoid dividing by them. From
    // (0.5, 0.5) at 45 degrees both the right and the top side are about 0.707 away, which lands
    // on the corner (1, 0).
    float t = 1e9f;
    if (d.x > 1e-6f) t = std::min(t, (1 - pivot.x) / d.x);
    if (d.x < -1e-6f) t = std::min(t, -pivot.x / d.x);
    if (d.y > 1e-6f) t = std::min(t, (1 - pivot.y) / d.y);
    if (d.y < -1e-6f) t = std::min(t, -pivot.y / d.y);
    return pivot + d * t;
}

// Works in the image's own 0..1 square and maps points to the screen last, so fills follow a
// rotated or mirrored image. The same coordinates serve as texture coordinates, which means a
// partial fill crops the sprite and does not squeeze it.
void image(ImDrawList& dl, const DrawCall& c) {
    const auto corners = c.corners(); // tl, tr, br, bl
    auto at = [&](const Vec2& uv) {
        // Bilinear over the placed corners (handles rotation and mirroring).
        const Vec2 top = corners[0] + (corners[1] - corners[0]) * uv.x;
        const Vec2 bot = corners[3] + (corners[2] - corners[3]) * uv.x;
        return top + (bot - top) * uv.y;
    };
    const GLuint tex = c.image.empty() ? 0 : sprite_texture(c.image);
    const ImU32 col = im_color(c.color);
    const float fill = clamp01(c.fill);
    if (fill <= 0) return;
    auto quad = [&](Vec2 uv0, Vec2 uv1) {
        // Corners run top left, top right, bottom right, bottom left, matching the order of the
        // texture coordinates below.
        const Vec2 p[4] = {at(uv0), at({uv1.x, uv0.y}), at(uv1), at({uv0.x, uv1.y})};
        if (tex)
            dl.AddImageQuad(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex)), iv(p[0]), iv(p[1]), iv(p[2]),
                            iv(p[3]), {uv0.x, uv0.y}, {uv1.x, uv0.y}, {uv1.x, uv1.y}, {uv0.x, uv1.y}, col);
        else
            dl.AddQuadFilled(iv(p[0]), iv(p[1]), iv(p[2]), iv(p[3]), col);
    };
    // A full image takes this path whatever its fill method, which spares a radial one the fan.
    if (fill >= 1 || c.fill_method == FillMethod::Horizontal || c.fill_method == FillMethod::Vertical) {
        if (fill >= 1) return quad({0, 0}, {1, 1});
        if (c.fill_method == FillMethod::Horizontal) {
            // Origin 0 fills from the left, 1 from the right.
            if (c.fill_origin == 1) quad({1 - fill, 0}, {1, 1});
            else quad({0, 0}, {fill, 1});
        } else {
            // Origin 0 fills from the bottom, 1 from the top.
            if (c.fill_origin == 1) quad({0, 0}, {1, fill});
            else quad({0, 1 - fill}, {1, 1});
        }
        return;
    }
    // Radial fills: a fan around the pivot, sweeping 90, 180 or 360 degrees.
    Vec2 pivot(0.5f, 0.5f);
    float start = 90, sweep = 360;
    if (c.fill_method == FillMethod::Radial90) {
        // Bottom left, top left, top right, bottom right. The angles in `starts` pair with these:
        // from the bottom left, a clockwise quarter begins at 90 degrees (up) and ends at 0
        // (right).
        static const Vec2 corner[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
        pivot = corner[clamp(c.fill_origin, 0, 3)];
        static const float starts[4] = {90, 0, 270, 180};
        start = starts[clamp(c.fill_origin, 0, 3)];
        sweep = 90;
    } else if (c.fill_method == FillMethod::Radial180) {
        // Middle of the bottom, left, top and right side. From the bottom, a clockwise half turn
        // begins at 180 degrees (left) and passes over the top to 0.
        static const Vec2 edge[4] = {{0.5f, 1}, {0, 0.5f}, {0.5f, 0}, {1, 0.5f}};
        pivot = edge[clamp(c.fill_origin, 0, 3)];
        static const float starts[4] = {180, 90, 0, 270};
        start = starts[clamp(c.fill_origin, 0, 3)];
        sweep = 180;
    } else {
        // Bottom, right, top, left.
        static const float starts[4] = {270, 0, 90, 180};
        start = starts[clamp(c.fill_origin, 0, 3)];
    }
    // Angles count counter-clockwise on screen; `start` is where a clockwise fill begins.
    const float dir = c.fill_clockwise ? -1.0f : 1.0f;
    // A counter-clockwise partial sweep begins at the far end of the same arc: for a quarter
    // starting at 90 the base is 0 and angles rise towards 90. A full circle begins at the same
    // angle both ways.
    const float base = c.fill_clockwise || sweep >= 360 ? start : start - sweep;
    // About one triangle per 4 degrees: a full circle filled by half gives 360 * 0.5 / 4 = 45.
    // Small fills still get two.
    const int steps = std::max(2, static_cast<int>(sweep * fill / 4));
    // Untextured triangles are drawn with the font atlas bound, so their vertices must point at
    // its white pixel to show the plain colour.
    const ImVec2 white_uv = ImGui::GetFontTexUvWhitePixel();
    // Must come before the reservation, because vertices join the draw command that is current at
    // that moment.
    if (tex) dl.PushTextureID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex)));
    // The loop below must write exactly this many indices and vertices, three of each per step.
    dl.PrimReserve(steps * 3, steps * 3);
    auto vtx = [&](const Vec2& uv) {
        const Vec2 p = at(uv);
        dl.PrimWriteVtx(iv(p), tex ? ImVec2(uv.x, uv.y) : white_uv, col);
    };
    for (int i = 0; i < steps; ++i) {
        const float a0 = base + dir * sweep * fill * static_cast<float>(i) / steps;
        const float a1 = base + dir * sweep * fill * static_cast<float>(i + 1) / steps;
        // Read before the vertices are written, since each write advances the counter.
        const auto idx = static_cast<ImDrawIdx>(dl._VtxCurrentIdx);
        vtx(pivot);
        vtx(edge_point(pivot, a0));
        vtx(edge_point(pivot, a1));
        dl.PrimWriteIdx(idx);
        dl.PrimWriteIdx(static_cast<ImDrawIdx>(idx + 1));
        dl.PrimWriteIdx(static_cast<ImDrawIdx>(idx + 2));
    }
    if (tex) dl.PopTextureID();
}

// Lays out each line of the text by the anchor, then shifts it by `offset`. Nothing is wrapped or
// clipped, so text larger than the rectangle spills over. Empty text gives no lines and draws
// nothing, and a final newline adds no extra line.
void text_in_rect(UiOverlay& ui, const std::string& text, const Rect& r, const Vec2& offset, float size,
                  TextAnchor anchor, const Color& color) {
    std::vector<std::string> lines;
    std::stringstream ss(text);
    for (std::string line; std::getline(ss, line);) lines.push_back(line);
    if (lines.empty()) return;
    const float line_h = size * 1.15f;
    const float block_h = line_h * static_cast<float>(lines.size());
    const int a = static_cast<int>(anchor);
    // Relies on the anchors being numbered row by row from the upper left: 5 gives row 1 and
    // column 2, the middle right. Reordering the enum would misplace text.
    const int col = a % 3, row = a / 3;
    // The block is placed vertically as a whole, while each line is aligned horizontally by its
    // own width.
    float y = r.y + (row == 0 ? 0 : row == 1 ? (r.height - block_h) / 2 : r.height - block_h);
    for (const auto& line : lines) {
        float w = 0, h = 0;
        ui.text_size(line, size, w, h);
        const float x = r.x + (col == 0 ? 0 : col == 1 ? (r.width - w) / 2 : r.width - w);
        ui.text(x + offset.x, y + offset.y, line, size, im_color(color));
        y += line_h;
    }
}

void paint_call(const DrawCall& c, UiOverlay& ui, ImDrawList& dl) {
    // Text and frames follow the placed rectangle's position; rotation applies to images.
    const auto corners = c.corners();
    Rect placed = c.rect;
    // A transformed call uses the upright box around its corners, so a rotated label stays level
    // but sits where the rotated rectangle is.
    if (!c.matrix.is_identity() && corners.size() == 4) {
        Vec2 lo = corners[0], hi = corners[0];
        for (const Vec2& p : corners) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        placed = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    }
    const float size = static_cast<float>(c.font_size > 0 ? c.font_size : 14);
    switch (c.kind) {
    case DrawKind::Image: image(dl, c); break;
    case DrawKind::Text: text_in_rect(ui, c.text, placed, {0, 0}, size, c.alignment, c.color); break;
    case DrawKind::Button: {
        const ImU32 frame = c.selected ? IM_COL32(66, 110, 170, 235) : IM_COL32(48, 54, 64, 225);
        dl.AddRectFilled(iv(placed.min()), iv(placed.max()), frame, 4);
        dl.AddRect(iv(placed.min()), iv(placed.max()), IM_COL32(200, 210, 225, 200), 4);
        text_in_rect(ui, c.text, placed, {0, 0}, size, TextAnchor::MiddleCenter, c.color);
        break;
    }
    case DrawKind::Window:
        // A borderless window paints nothing at all, its title included.
        if (c.borderless) break;
        dl.AddRectFilled(iv(placed.min()), iv(placed.max()), IM_COL32(20, 24, 30, 190), 4);
        if (!c.text.empty()) {
            // The title bar is 6 pixels taller than the font, leaving room for the text placed 2
            // pixels down.
            dl.AddRectFilled(iv(placed.min()), ImVec2(placed.x + placed.width, placed.y + size + 6),
                             IM_COL32(40, 60, 100, 230), 4);
            text_in_rect(ui, c.text, {placed.x, placed.y + 2, placed.width, size + 4}, {0, 0}, size,
                         TextAnchor::UpperCenter, Color::white());
        }
        break;
    }
}

} // namespace

void paint_draw_list(const DrawList& list, UiOverlay& ui) {
    ImDrawList& dl = ui.draw_list();
    for (const DrawCall& c : list.calls) paint_call(c, ui, dl);
}

void paint_ui(const UiSystem& system, UiOverlay& ui) {
    ImDrawList& dl = ui.draw_list();
    for (const DrawCall* c : system.painting_order()) paint_call(*c, ui, dl);
}

} // namespace zk
