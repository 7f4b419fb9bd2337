/*
 * Slides a barrel back and home again after a shot. update() is a small state machine over
 * Brake_Flag and Return_Flag, with Temp_Time as the clock both phases share, and place() turns a
 * share of the stroke into a position. The launcher's shoot flag starts the cycle and is cleared
 * here when the backward slide ends.
 */
#include "game/battle/recoil_brake_cs.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "game/weapons/weapon_controller.hpp"
#include "game/weapons/weapon_launcher.hpp"

#include <cmath>

ZK_REFLECT(Recoil_Brake_CS, zk::Component) {
    t.field("Recoil_Time", &Recoil_Brake_CS::Recoil_Time)
        .field("Return_Time", &Recoil_Brake_CS::Return_Time)
        .field("Recoil_Length", &Recoil_Brake_CS::Recoil_Length)
        .field("WeaponController", &Recoil_Brake_CS::WeaponController)
        .field("Barrel_Type", &Recoil_Brake_CS::Barrel_Type)
        .field("Temp_Time", &Recoil_Brake_CS::Temp_Time)
        .field("Isplayer", &Recoil_Brake_CS::Isplayer)
        .field("Brake_Flag", &Recoil_Brake_CS::Brake_Flag)
        .field("Return_Flag", &Recoil_Brake_CS::Return_Flag)
        .field("Default_Position", &Recoil_Brake_CS::Default_Position);
}

void Recoil_Brake_CS::start() {
    WeaponController =
        transform().root()->game_object().get_component_in_children<::WeaponController>();
    // Later positions are all computed from this rest point, so errors do not add up over many
    // shots.
    Default_Position = transform().local_position();
}

void Recoil_Brake_CS::update() {
    const float dt = engine()->time.delta_time;
    ::WeaponLauncher* launcher =
        WeaponController ? WeaponController->WeaponLauncher.get() : nullptr;
    if (launcher && launcher->shoot) Brake_Flag = true;
    if (Brake_Flag) {
        if (Temp_Time > Recoil_Time) {
            if (launcher) launcher->shoot = false;
            Brake_Flag = false;
            Return_Flag = true;
            Temp_Time = 0;
        } else {
            // 1.57 is about a quarter turn, so the sine climbs from 0 to 1, fast at first. Half
            // way through Recoil_Time it is sin(0.785), about 0.71 of the stroke.
            place(std::sin(Temp_Time / Recoil_Time * 1.57f));
            Temp_Time += dt;
        }
    }
    // The frame that ends the slide also runs the first return step (barrel still fully back).
    if (Return_Flag) {
        if (Temp_Time > Return_Time) {
            // The timed steps need not land exactly on the end, so the rest position is set
            // outright.
            transform().set_local_position(Default_Position);
            Return_Flag = false;
            Temp_Time = 0;
        } else {
            // The added quarter turn starts the sine at its peak, so the share falls from 1 back
            // to about 0.
            place(std::sin(Temp_Time / Return_Time * 1.57f + 1.57f));
            Temp_Time += dt;
        }
    }
}

void Recoil_Brake_CS::place(float s) {
    const zk::Vec3& d = Default_Position;
    // The barrel's backward direction is local -z for the player and local +y otherwise.
    if (Isplayer)
        transform().set_local_position({d.x, d.y, d.z - s * Recoil_Length});
    else
        transform().set_local_position({d.x, d.y + s * Recoil_Length, d.z});
}
