/*
 * Defines the shared account values and keeps one UserInfo object alive across scene loads, so
 * later scenes can still read them.
 */
#include "game/online/user_info.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"

std::string UserInfo::userName;
std::string UserInfo::userPassword;
std::string UserInfo::userData;
zk::Ref<UserInfo> UserInfo::instance;

ZK_REFLECT(UserInfo, zk::Component) {}
// The password is deliberately not readable by name.
ZK_STATIC("UserInfo.userName", &UserInfo::userName);
ZK_STATIC("UserInfo.userData", &UserInfo::userData);
ZK_STATIC("UserInfo.instance", &UserInfo::instance);

void UserInfo::awake() {
    // Comparing with this lets the registered object wake again without destroying itself.
    if (instance && instance.get() != this) {
        engine()->destroy(game_object());
        return;
    }
    instance = this;
    engine()->keep_across_loads(game_object());
}
