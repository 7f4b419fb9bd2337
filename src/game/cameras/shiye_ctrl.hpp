#pragma once
// View distance, applied once when a battle starts.

#include "engine/core/component.hpp"

/// Sets the main camera's far clipping distance to the view-distance setting
/// (CameraShiye.juli) when it starts.
class ShiyeCtrl : public zk::Component {
  public:
    void start() override;
};
