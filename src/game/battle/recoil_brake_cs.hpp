#pragma once
// Gun recoil: when the tank's launcher fires, the barrel slides back along a quarter
// sine over Recoil_Time, then returns to rest over Return_Time.

#include "engine/core/component.hpp"
#include "engine/math/math.hpp"

class WeaponController;

class Recoil_Brake_CS : public zk::Component {
  public:
    /// Seconds of the backward slide.
    float Recoil_Time = 0.25f;
    /// Seconds of the return to rest.
    float Return_Time = 0.45f;
    /// How far the barrel slides, world units.
    float Recoil_Length = 0.2f;
    /// The tank's weapon controller, found under the hierarchy's root at start.
    zk::Ref<::WeaponController> WeaponController;
    int Barrel_Type = 0;
    /// Seconds into the current phase.
    float Temp_Time = 0;
    /// The player's barrel slides back along its local z; others along their local y.
    bool Isplayer = false;
    bool Brake_Flag = false;
    bool Return_Flag = false;
    /// Rest local position.
    zk::Vec3 Default_Position{0};
    static constexpr float PI = 3.14159265358979f;

    void start() override;
    void update() override;

  private:
    void place(float s);
};
