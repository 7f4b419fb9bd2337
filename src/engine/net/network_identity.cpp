/*
 * Answers whose object this is by asking the manager that spawned it. The manager sets manager_ on
 * spawn and clears it when the session ends, so outside a session the answers are false.
 */
#include "engine/net/network_identity.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/net/network_behaviour.hpp"
#include "engine/net/network_manager.hpp"

namespace zk {

ZK_REFLECT(NetworkIdentity, Component) {
    t.field("netId", &NetworkIdentity::netId).field("owner", &NetworkIdentity::owner);
}

bool NetworkIdentity::is_server() const {
    return manager_ && manager_->server_active();
}
bool NetworkIdentity::is_client() const {
    return manager_ && manager_->client_active();
}
bool NetworkIdentity::is_local_player() const {
    return manager_ && manager_->client_ready() && owner != kNoConnection &&
           owner == manager_->local_connection();
}

void NetworkIdentity::collect_behaviours() {
    behaviours_ = game_object().get_components_in_children<NetworkBehaviour>(true);
}

void NetworkIdentity::on_destroy() {
    // Takes the identity out of the manager's table, which on a server also announces the despawn.
    if (manager_) manager_->identity_destroyed(*this);
    manager_ = nullptr;
}

} // namespace zk
