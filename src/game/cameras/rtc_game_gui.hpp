#pragma once
// Tank showcase: a one-column list of the tank templates in the drawing pass; picking
// one replaces the shown tank with a fresh copy at the pivot point.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"

#include <string>
#include <vector>

class RTCGameGUI : public zk::Component {
  public:
    /// Not shown.
    std::string s;
    zk::Ref<zk::Transform> PivotPoint;
    /// Tank templates to choose from.
    std::vector<zk::Ref<zk::GameObject>> Tanks;
    /// The instance shown now.
    zk::Ref<zk::GameObject> tank;
    /// Selected entry.
    int32_t number = 0;
    /// Entry shown now; -1 before the first pass, so the first pass shows entry 0.
    int32_t curentNumber = -1;
    std::vector<std::string> tanksName;
    int32_t count = 0;

    void start() override;
    void on_gui() override;
};

/// Releases the cursor on Escape and applies the wanted lock in every drawing pass.
class RTC_LockHideCursor : public zk::Component {
  public:
    /// 0 = free, 1 = locked.
    int32_t wantedMode = 0;

    /// Locks the cursor as `wantedMode` says; the cursor shows unless locked.
    void SetCursorState();
    void on_gui() override;
};
