#pragma once
// The weapon system's cursor lock flag. While it is set the window keeps the cursor
// locked to its centre and hidden; clearing it (a pause) frees and shows the cursor.

struct MouseLock {
    static bool MouseLocked;
    /// Sets the flag and applies it to the running engine's cursor at once.
    static void Set(bool locked);
    /// Applies the flag to the running engine's cursor (nothing without an engine).
    static void Apply();
};
