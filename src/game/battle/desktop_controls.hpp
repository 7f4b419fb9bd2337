#pragma once
// The desktop control settings and the game controller's place in the controls: mouse
// look while the cursor is captured (both axes, a sensitivity and an invert-Y setting),
// and the pad buttons bound to the keys they stand for, so every component that reads a
// key hears the pad too.

#include "engine/math/math.hpp"

namespace zk {
class Engine;
class Input;
} // namespace zk

struct DesktopControls {
    /// Mouse-look speed factor (1: a tenth of a degree and a half per pixel at the
    /// orbit view's rates).
    static float MouseSensitivity;
    /// Moving the mouse up lowers the view instead of raising it.
    static bool InvertY;
    /// Right-stick look speed factor.
    static float StickSensitivity;

    /// Binds the pad buttons to their keys: X shell kind (Q), Y view (C), B support
    /// tank (F), Start pause (Escape), the d-pad left/up/right the ammunition racks
    /// (1/2/3), the right shoulder fire (Space), A resupply (E), the left shoulder
    /// repair (R).
    static void BindPad(zk::Input& input);
    /// This frame's look input in the units of the touch-pad axis (the follow camera
    /// multiplies them by its rates): captured mouse movement and the right stick.
    /// Zero while the battle is paused.
    static zk::Vec2 Look(const zk::Engine& engine);
    /// The right trigger pulled past half way.
    static bool PadFire(const zk::Input& input);
};
