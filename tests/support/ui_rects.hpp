#pragma once
// Rectangles of the UI's widgets on the screen, for the layout tests.

#include "engine/core/game_object.hpp"
#include "engine/ui/rect_transform.hpp"

#include <algorithm>

namespace zk_test {

inline zk::Rect unite(const zk::Rect& a, const zk::Rect& b) {
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

/// The screen rectangle of a widget and everything active under it (pixels from the
/// bottom left).
inline zk::Rect subtree_rect(const zk::RectTransform& r) {
    zk::Rect out = r.screen_rect();
    for (zk::Transform* child : r.game_object().transform().children())
        if (child->game_object().active_in_hierarchy())
            if (auto* c = child->game_object().get_component<zk::RectTransform>()) out = unite(out, subtree_rect(*c));
    return out;
}

} // namespace zk_test
