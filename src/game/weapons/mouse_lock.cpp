/*
 * Holds the lock flag, registered by name, and copies it to the engine's input, where visible is
 * the opposite of locked.
 */
#include "game/weapons/mouse_lock.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"

bool MouseLock::MouseLocked = false;

ZK_STATIC("MouseLock.MouseLocked", &MouseLock::MouseLocked);

void MouseLock::Set(bool locked) {
    MouseLocked = locked;
    Apply();
}

void MouseLock::Apply() {
    zk::Engine* engine = zk::Engine::current_or_null();
    if (!engine) return;
    engine->input.cursor_locked = MouseLocked;
    engine->input.cursor_visible = !MouseLocked;
}
