#pragma once
// Paints a UI draw list (widgets or the immediate-mode pass) with the overlay.

namespace zk {

struct DrawList;
class UiOverlay;

void paint_draw_list(const DrawList& list, UiOverlay& overlay);

} // namespace zk
