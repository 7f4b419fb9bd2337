#pragma once
// The engine's client/server networking layer on ENet. One peer is the server (the
// authority over what each connection owns); it runs dedicated, or as a host with a
// client of its own in the same process; other peers are clients.
//
// The server spawns network identities and sends every client a spawn message with
// each identity's initial state (a joining client gets all of them before anything
// else), then, every fixed step, the dirty-bit updates of the behaviours that
// changed. Clients send commands for the objects they own; the server runs a command
// only when it comes from the owner. A message that is short, long, garbled or holds a
// non-finite float is dropped with a log line, and a peer that keeps sending them is
// disconnected. Peers that fall silent are timed out and their objects removed.

#include "engine/core/engine.hpp"
#include "engine/net/net_message.hpp"
#include "engine/net/network_identity.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct _ENetHost;
struct _ENetPeer;

namespace zk {

class NetworkBehaviour;

struct NetworkConfig {
    /// A peer that acknowledges nothing for this long is dropped.
    uint32_t timeout_ms = 5000;
    /// A connection that has not said hello within this time is dropped.
    uint32_t handshake_ms = 5000;
    /// Remote clients a server takes.
    int max_connections = 16;
    /// Malformed messages a peer may send before it is disconnected.
    int max_bad_messages = 8;
    /// Told to a mismatched peer; tests lower it to play an old client.
    uint32_t protocol_version = net::kProtocolVersion;
};

/// What a client learns when the server spawns an identity.
struct SpawnInfo {
    uint32_t net_id = 0;
    ConnectionId owner = kNoConnection;
    /// The template the object is made from.
    std::string key;
    /// Owned by this client: its own player.
    bool local_player = false;
    Vec3 position{0};
    Quat rotation = identity_quat();
};

struct NetworkStats {
    /// Message bytes handed to ENet and taken from it.
    uint64_t bytes_sent = 0, bytes_received = 0;
    /// What went over the socket: UDP payloads with ENet's headers, acknowledgements and
    /// resends (counted at the end of each frame).
    uint64_t wire_bytes_sent = 0, wire_bytes_received = 0;
    uint64_t wire_datagrams_sent = 0, wire_datagrams_received = 0;
    uint64_t messages_sent = 0, messages_received = 0;
    uint64_t commands_sent = 0, updates_sent = 0;
    uint64_t dropped_malformed = 0, dropped_commands = 0;
};

class NetworkManager : public Subsystem {
  public:
    enum class Mode { Off, Server, Host, Client };

    explicit NetworkManager(Engine& engine);
    ~NetworkManager() override;

    NetworkConfig config;

    /// A dedicated server on 127.0.0.1-or-any `port` (0: any free port). False with `error` filled.
    bool start_server(uint16_t port, std::string& error,
                      const std::string& bind_address = "0.0.0.0");
    /// A server with this process's own client (connection kHostConnection) in it.
    bool start_host(uint16_t port, std::string& error, const std::string& bind_address = "0.0.0.0");
    /// A client of the server at `address`:`port`; connected once `client_ready()`.
    bool start_client(const std::string& address, uint16_t port, std::string& error);
    /// A session without sockets, whose messages come only from receive_message: a
    /// server with one connected client (connection 2), or a client welcomed as
    /// connection 2. For replaying recorded or generated messages (the fuzz target).
    void start_offline(Mode mode);
    /// Handles one message as if it had arrived from `from` (a server) or from the server (a
    /// client).
    void receive_message(ConnectionId from, const uint8_t* data, size_t size,
                         uint8_t channel = net::kChannelReliable);
    /// Disconnects every peer cleanly (waits briefly for the goodbyes) and stops.
    void stop();

    Mode mode() const { return mode_; }
    bool server_active() const { return mode_ == Mode::Server || mode_ == Mode::Host; }
    bool client_active() const { return mode_ == Mode::Host || mode_ == Mode::Client; }
    bool is_host() const { return mode_ == Mode::Host; }
    /// The client has been welcomed (always true on a host).
    bool client_ready() const {
        return mode_ == Mode::Host || (mode_ == Mode::Client && my_connection_ != 0);
    }
    /// This peer's client connection: given by the server, kHostConnection on a host.
    ConnectionId local_connection() const { return my_connection_; }
    /// The port the server listens on.
    uint16_t port() const { return port_; }
    /// The last server this client tried refused it (a mismatched message format).
    bool refused() const { return refused_; }
    /// Remote connections that said hello (server).
    std::vector<ConnectionId> connections() const;

    // --- identities (server)
    /// Gives `object` a network identity owned by `owner` and spawns it on every client.
    /// `key` names the template clients make it from. Returns the net id.
    uint32_t spawn(GameObject& object, const std::string& key, ConnectionId owner = kNoConnection);
    NetworkIdentity* find(uint32_t net_id) const;
    std::vector<NetworkIdentity*> identities() const;

    // --- hooks set by the game
    /// Server: a connection joined (kHostConnection on a host at start); returns the
    /// player object to spawn for it, or null for none. The object is spawned by the caller.
    std::function<GameObject*(ConnectionId connection, std::string& key)> on_player_joined;
    /// Client: the server spawned an identity; returns the object that stands for it
    /// here (this client's own player, say), or null to make it from the template named
    /// by its key.
    std::function<GameObject*(const SpawnInfo&)> on_spawn;
    /// Either side: a connection went away (the server, on a client: kNoConnection).
    std::function<void(ConnectionId connection)> on_disconnected;
    /// Every message handed to ENet: the connection (the server: kNoConnection), channel, bytes.
    std::function<void(ConnectionId, uint8_t, const std::vector<uint8_t>&)> wire_tap;

    NetworkStats stats;

    /// Receives and handles everything ENet has for us (runs before each frame's updates).
    void poll();
    /// Server: sends the dirty behaviours' updates (runs after each fixed step's callbacks).
    void send_updates();
    /// Hands queued messages to the sockets (end of each frame).
    void flush();

    // --- Subsystem hooks
    void before_update(Engine&) override { poll(); }
    void fixed_step(Engine&) override { send_updates(); }
    void frame_end(Engine&) override { flush(); }

    // --- used by NetworkBehaviour and NetworkIdentity
    bool send_command(NetworkBehaviour& behaviour, uint32_t command_id, const net::NetWriter& args,
                      uint8_t channel);
    void identity_destroyed(NetworkIdentity& identity);

  private:
    struct Connection {
        _ENetPeer* peer = nullptr;
        ConnectionId id = 0;
        bool ready = false;
        double connected_at = 0;
        int bad_messages = 0;
    };

    bool open(uint16_t port, const std::string& bind_address, std::string& error);
    void receive_packet(ConnectionId from, const uint8_t* data, size_t size, uint8_t channel);
    void flush_peer(_ENetPeer* peer);
    void handle_server_message(Connection& from, const uint8_t* data, size_t size, uint8_t channel);
    void handle_client_message(const uint8_t* data, size_t size, uint8_t channel);
    void welcome(Connection& c);
    void join_player(ConnectionId connection);
    void connection_lost(ConnectionId id, const char* why);
    void client_lost(const char* why);
    /// Counts a malformed message against its sender; true when it was disconnected.
    void bad_message(Connection* from, const std::string& why);
    void write_spawn(net::NetWriter& w, NetworkIdentity& id);
    bool read_spawn(net::NetReader& r);
    bool read_states(net::NetReader& r, bool initial, const char* what);
    void send(_ENetPeer* peer, ConnectionId to, uint8_t channel, const net::NetWriter& w);
    void broadcast(uint8_t channel, const net::NetWriter& w);
    void disconnect_peer(Connection& c, net::Goodbye why);
    void take_wire_counts();
    Connection* connection_of(_ENetPeer* peer);
    void remove_objects_of(ConnectionId owner);
    void reset_session();

    Engine& engine_;
    Mode mode_ = Mode::Off;
    _ENetHost* host_ = nullptr;
    _ENetPeer* server_peer_ = nullptr; // client side
    int client_bad_messages_ = 0;
    ConnectionId my_connection_ = 0;
    ConnectionId next_connection_ = kHostConnection + 1;
    uint32_t next_net_id_ = 1;
    uint16_t port_ = 0;
    std::map<ConnectionId, Connection> connections_;
    std::map<uint32_t, Ref<NetworkIdentity>> identities_;
    std::map<uint32_t, std::string> spawn_keys_;
    /// Messages waiting for the end of the frame, per peer and channel: each frame's go
    /// out together in as few packets as fit.
    std::map<_ENetPeer*, std::vector<std::vector<uint8_t>>[net::kChannelCount]> outbox_;
    bool hello_sent_ = false;
    bool refused_ = false;
};

} // namespace zk
