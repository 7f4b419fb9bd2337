#pragma once
// Paints the UI with the overlay: one draw list, or the whole frame's UI in its
// painting order.

namespace zk {

struct DrawList;
class UiOverlay;
class UiSystem;

void paint_draw_list(const DrawList& list, UiOverlay& overlay);
/// Both of the frame's lists in UiSystem::painting_order (world marks under the screen
/// canvases).
void paint_ui(const UiSystem& system, UiOverlay& overlay);

} // namespace zk
