#pragma once
// The track-marks setting: 1 = switched on ("开"), 0 = off. The value lives for the
// run in `trackkaiguan` and is stored in the profile under kKey.

#include "engine/core/component.hpp"

class trackbool : public zk::Component {
  public:
    /// Profile key of the setting.
    static constexpr const char* kKey = "trackbool";
    /// The run's value; 0 until the settings screen reads the profile.
    static int trackkaiguan;
};
