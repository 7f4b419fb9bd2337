#pragma once
// The order a reader takes widgets in on screen, for keys that step through them.

#include "engine/core/game_object.hpp"
#include "engine/ui/draw_list.hpp"
#include "engine/ui/rect_transform.hpp"

#include <algorithm>
#include <cmath>

namespace zk {

/// Reading order on screen (y up): the top row first, rows told apart by half a widget's
/// height so widgets laid out side by side with small offsets share a row; then left to right.
inline bool reads_before(const Rect& ra, const Rect& rb) {
    const float ta = ra.y + ra.height, tb = rb.y + rb.height;
    const float tolerance = std::min(ra.height, rb.height) / 2;
    if (std::abs(ta - tb) > tolerance) return ta > tb;
    return ra.x < rb.x;
}

/// A widget's rectangle on screen (pixels from the bottom left); empty without a RectTransform.
inline Rect screen_rect_of(const Component& widget) {
    const auto* r = widget.game_object().get_component<RectTransform>();
    return r ? r->screen_rect() : Rect{};
}

} // namespace zk
