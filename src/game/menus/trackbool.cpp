/*
 * Defines the run-wide switch and registers it under its name.
 */
#include "game/menus/trackbool.hpp"

#include "engine/core/reflection.hpp"

int trackbool::trackkaiguan = 0;
ZK_STATIC("trackbool.trackkaiguan", &trackbool::trackkaiguan);
