/*
 * Copies the remembered name into the text once, when the component starts; a later change of
 * UserInfo::userName is not followed until another start.
 */
#include "game/online/user_name.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/graphic.hpp"
#include "game/online/user_info.hpp"

ZK_REFLECT(userName, zk::Component) {
    t.field("userNameText", &userName::userNameText);
    t.message("LogoutButton", &userName::LogoutButton);
}

void userName::start() {
    if (zk::Text* t = userNameText.get()) t->text = UserInfo::userName;
}

void userName::LogoutButton() {
    engine()->load_scene("login");
}
