/*
 * Answers a behaviour's questions about its session through the NetworkIdentity found on its
 * object or a parent, and keeps two process-wide tables: C++ type to channel, and command id to
 * handler. Registration fills the tables before a session uses them. The manager then reads them
 * when it picks a channel for an update and when it dispatches an incoming command.
 */
#include "engine/net/network_behaviour.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"
#include "engine/net/network_manager.hpp"

#include <map>
#include <unordered_map>

namespace zk {

ZK_REFLECT(NetworkBehaviour, Component) {
    t.field("syncVarDirtyBits", &NetworkBehaviour::syncVarDirtyBits);
}

namespace {
struct BehaviourInfo {
    std::string name;
    uint8_t channel = net::kChannelReliable;
};
// The static lives inside the function, so it is built on the first call and registration may run
// from other static initialisers in any order.
std::unordered_map<std::type_index, BehaviourInfo>& behaviour_table() {
    static std::unordered_map<std::type_index, BehaviourInfo> t;
    return t;
}
std::map<uint32_t, NetworkBehaviour::CommandInfo>& command_table() {
    static std::map<uint32_t, NetworkBehaviour::CommandInfo> t;
    return t;
}
} // namespace

NetworkIdentity* NetworkBehaviour::identity() const {
    return game_object().get_component_in_parent<NetworkIdentity>();
}

bool NetworkBehaviour::is_server() const {
    auto* id = identity();
    return id && id->is_server();
}
bool NetworkBehaviour::is_client() const {
    auto* id = identity();
    return id && id->is_client();
}
bool NetworkBehaviour::is_local_player() const {
    auto* id = identity();
    return id && id->is_local_player();
}

uint8_t NetworkBehaviour::channel() const {
    // typeid gives the object's most derived type, so a subclass that was not registered itself
    // falls back to reliable even if its base was registered.
    auto it = behaviour_table().find(typeid(*this));
    return it == behaviour_table().end() ? net::kChannelReliable : it->second.channel;
}

bool NetworkBehaviour::on_serialize(net::NetWriter&, bool) {
    return false;
}
bool NetworkBehaviour::on_deserialize(net::NetReader&, bool) {
    return true;
}

bool NetworkBehaviour::send_command(uint32_t command_id, const net::NetWriter& args, uint8_t ch) {
    auto* id = identity();
    if (!id || !id->manager()) {
        log_error("network: command " + std::to_string(command_id) + " on '" + game_object().name +
                  "', which is not spawned on a network");
        return false;
    }
    return id->manager()->send_command(*this, command_id, args, ch);
}

void NetworkBehaviour::register_behaviour(const std::string& name, std::type_index type,
                                          uint8_t channel) {
    behaviour_table()[type] = {name,
                               channel < net::kChannelCount ? channel : net::kChannelReliable};
}

void NetworkBehaviour::register_command_delegate(std::type_index type, uint32_t command_id,
                                                 const std::string& name, CommandHandler handler) {
    // CommandInfo has no default constructor, so operator[] would not compile here. Registering an
    // id again replaces the earlier handler.
    command_table().insert_or_assign(command_id, CommandInfo{type, name, handler});
}

const NetworkBehaviour::CommandInfo* NetworkBehaviour::find_command(uint32_t command_id) {
    auto it = command_table().find(command_id);
    return it == command_table().end() ? nullptr : &it->second;
}

} // namespace zk
