#pragma once
// The version check on the login screen: downloads the version page once when it
// starts and compares the page's length in 16-bit text units with `shuzhi`. The
// verdict is shown in `Version` and kept in `panduan`, which the login controller
// requires to be 1 before a login may leave the screen.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/core/routine.hpp"

#include <string>

namespace zk {
class Text;
}

class VersionTest : public zk::Component {
  public:
    /// The least page length (16-bit units) that counts as current.
    float shuzhi = 8258.0f;
    /// 1 = the build is current; 0 = not current or not yet known.
    int panduan = 0;
    zk::Ref<zk::Text> Version;
    zk::Ref<zk::Text> text1;
    /// Page length of the last successful download.
    float TrueVersion = 0;
    /// The version page (from the online settings when the component is created).
    std::string url;

    VersionTest();
    void start() override;

  private:
    zk::Routine Check();
};
