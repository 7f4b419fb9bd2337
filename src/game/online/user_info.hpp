#pragma once
// The account remembered for the run: the name and password of the last successful
// login or registration. They live in memory only, until the process ends; nothing
// writes them to a file or the log.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

#include <string>

class UserInfo : public zk::Component {
  public:
    static std::string userName;
    /// Kept for the run only; never logged, shown or stored.
    static std::string userPassword;
    /// Nothing in the game fills it.
    static std::string userData;
    static zk::Ref<UserInfo> instance;

    /// A second copy (the login scene loaded again) removes its own object; the first
    /// registers itself and survives scene loads.
    void awake() override;
};
