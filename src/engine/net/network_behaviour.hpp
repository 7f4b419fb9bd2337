#pragma once
// A behaviour that takes part in the network session of its object's identity:
// synchronised variables marked by dirty bits, written by the server and read by
// every client, and commands a client sends the server for the object it owns.
//
// Registration, once per process: a behaviour type is registered under its name for
// a channel, and each of its commands under a numeric identifier with the server-side
// handler that reads it.

#include "engine/core/component.hpp"
#include "engine/net/net_message.hpp"
#include "engine/net/network_identity.hpp"

#include <cstdint>
#include <string>
#include <typeindex>

namespace zk {

class NetworkBehaviour : public Component {
  public:
    /// Reads a command's arguments and runs it on the server; false when the arguments
    /// are malformed (the message is then dropped and counted against the sender). A
    /// handler reads all its arguments, and checks the reader is at its end, before it
    /// changes anything.
    using CommandHandler = bool (*)(NetworkBehaviour& behaviour, net::NetReader& reader);

    /// Bits of the synchronised variables changed since the last update was sent.
    uint32_t syncVarDirtyBits = 0;

    NetworkIdentity* identity() const;
    bool is_server() const;
    bool is_client() const;
    bool is_local_player() const;
    /// The channel this behaviour's type was registered for (reliable when none).
    uint8_t channel() const;

    /// The networking layer's set operation: stores `value` and marks `bit` when it changed.
    template <class T> void set_sync_var(const T& value, T& field, uint32_t bit) {
        if (field == value) return;
        field = value;
        syncVarDirtyBits |= bit;
    }
    void clear_dirty_bits() { syncVarDirtyBits = 0; }

    /// On the server, when the object is spawned, before its initial state is written.
    virtual void on_start_server() {}

    /// The state writer: the whole state when `initial`, else the changes marked by the
    /// dirty bits. Returns whether anything was written that the clients need.
    virtual bool on_serialize(net::NetWriter& writer, bool initial);
    /// The state reader, mirror of on_serialize. False when the state is malformed.
    virtual bool on_deserialize(net::NetReader& reader, bool initial);

    /// Sends a command for this object to the server on `channel`: the command header,
    /// the identifier packed, the object's network id packed, then `args`.
    /// False (logged) when there is no server to send to.
    bool send_command(uint32_t command_id, const net::NetWriter& args,
                      uint8_t channel = net::kChannelReliable);

    // --- registration, once per process
    static void register_behaviour(const std::string& name, std::type_index type, uint8_t channel);
    static void register_command_delegate(std::type_index type, uint32_t command_id,
                                          const std::string& name, CommandHandler handler);
    struct CommandInfo {
        std::type_index type;
        std::string name;
        CommandHandler handler;
    };
    static const CommandInfo* find_command(uint32_t command_id);
};

} // namespace zk
