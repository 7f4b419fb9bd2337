/*
 * Runs one network session over ENet as server, host or client. Incoming packets go from poll()
 * through receive_packet(), which unpacks batches, to the server or client handler. Outgoing
 * messages are queued per peer and channel in outbox_ and leave only when flush() or a disconnect
 * packs them, so a frame's work needs both poll() and flush(). identities_ maps net ids to objects
 * on either side: spawn() fills it on a server, read_spawn() on a client. mode_ decides which
 * paths run, and reset_session() returns all of this to the idle state.
 */
#include "engine/net/network_manager.hpp"

#include "engine/core/log.hpp"
#include "engine/net/network_behaviour.hpp"

#include <enet/enet.h>

#include <chrono>
#include <thread>

namespace zk {

using net::MsgType;
using net::NetReader;
using net::NetWriter;

namespace {

/// ENet's packet throttle also bounds reliable data in flight. It is judged on every
/// acknowledgement against the last round trip, so a stream that fills the link grows
/// its own round trip, the throttle falls to nothing, and a 50-a-second stream of 64
/// objects was held to one datagram a round trip (~60 KB/s, a backlog growing without
/// end). Here the throttle never falls: the window stays ENet's full 64 KiB in flight,
/// and a congested link is left to ENet's retransmission timeouts. (Sent to the other
/// side too, so only once connected.)
void configure_peer(ENetPeer* peer, uint32_t timeout_ms) {
    // With the minimum and maximum equal, a peer is given up once a reliable packet has gone
    // unacknowledged for timeout_ms. The 0 leaves ENet's own retry limit in place.
    enet_peer_timeout(peer, 0, timeout_ms, timeout_ms);
    enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                 ENET_PEER_PACKET_THROTTLE_SCALE, 0);
}

/// ENet is initialised once for the process, on first use.
bool enet_ready() {
    // The lambda runs once, so a failed initialisation is remembered and not tried again. The
    // matching shutdown is registered only after success.
    static const bool ok = [] {
        if (enet_initialize() != 0) return false;
        std::atexit(enet_deinitialize);
        return true;
    }();
    return ok;
}

// A steady clock does not jump when the system time is changed, so the differences taken for the
// handshake and goodbye deadlines hold. The value itself is no calendar time.
uint64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

NetWriter header(MsgType t) {
    NetWriter w;
    w.write_u8(static_cast<uint8_t>(t));
    return w;
}

} // namespace

NetworkManager::NetworkManager(Engine& engine) : engine_(engine) {}

// Ends a running session, so destruction can take as long as the goodbye wait in stop().
NetworkManager::~NetworkManager() {
    stop();
}

// Creates the listening socket shared by start_server() and start_host(). On failure it sets the
// error and leaves mode_ at Off; on success the caller must set mode_ itself.
bool NetworkManager::open(uint16_t port, const std::string& bind_address, std::string& error) {
    if (mode_ != Mode::Off) {
        error = "a network session is already running";
        return false;
    }
    if (!enet_ready()) {
        error = "ENet could not be initialised";
        return false;
    }
    ENetAddress address{};
    // Accepts a numeric address only; no name is looked up here, unlike in start_client().
    if (enet_address_set_host_ip(&address, bind_address.c_str()) != 0) {
        error = "'" + bind_address + "' is not an IP address";
        return false;
    }
    address.port = port;
    host_ = enet_host_create(&address, static_cast<size_t>(config.max_connections) + 1,
                             net::kChannelCount, 0, 0);
    if (!host_) {
        error = "cannot listen on " + bind_address + ":" + std::to_string(port) + " (in use?)";
        return false;
    }
    // ENet refuses anything far beyond our own limit before it is reassembled.
    host_->maximumPacketSize = net::kMaxMessageBytes * 8;
    // With port 0 the system picks a free port, so the real number is read back from the socket
    // into port_.
    ENetAddress bound{};
    enet_socket_get_address(host_->socket, &bound);
    port_ = bound.port;
    return true;
}

bool NetworkManager::start_server(uint16_t port, std::string& error,
                                  const std::string& bind_address) {
    if (!open(port, bind_address, error)) return false;
    mode_ = Mode::Server;
    log("network: server listening on port " + std::to_string(port_));
    return true;
}

bool NetworkManager::start_host(uint16_t port, std::string& error,
                                const std::string& bind_address) {
    if (!open(port, bind_address, error)) return false;
    mode_ = Mode::Host;
    my_connection_ = kHostConnection;
    log("network: hosting on port " + std::to_string(port_));
    // mode_ must already be Host here, because join_player() may reach spawn(), which refuses to
    // work without an active server.
    join_player(kHostConnection);
    return true;
}

// Starts connecting and returns before the server has answered. The outcome arrives later through
// poll(): a connect event leads to the hello, a disconnect event to client_lost().
bool NetworkManager::start_client(const std::string& address, uint16_t port, std::string& error) {
    if (mode_ != Mode::Off) {
        error = "a network session is already running";
        return false;
    }
    if (!enet_ready()) {
        error = "ENet could not be initialised";
        return false;
    }
    // A null address means the socket does not listen, and the single peer slot is for the server.
    host_ = enet_host_create(nullptr, 1, net::kChannelCount, 0, 0);
    if (!host_) {
        error = "cannot open a client socket";
        return false;
    }
    host_->maximumPacketSize = net::kMaxMessageBytes * 8;
    ENetAddress to{};
    if (enet_address_set_host(&to, address.c_str()) != 0) {
        error = "cannot resolve '" + address + "'";
        // mode_ is still Off on these failure paths, so stop() would return early and not release
        // the host. It has to be destroyed here.
        enet_host_destroy(host_);
        host_ = nullptr;
        return false;
    }
    to.port = port;
    server_peer_ = enet_host_connect(host_, &to, net::kChannelCount, 0);
    if (!server_peer_) {
        error = "cannot connect to " + address + ":" + std::to_string(port);
        enet_host_destroy(host_);
        host_ = nullptr;
        return false;
    }
    // Set now so that the timeout also bounds the connection attempt. The throttle setting is sent
    // to the other side and therefore waits for the connect event.
    enet_peer_timeout(server_peer_, 0, config.timeout_ms, config.timeout_ms);
    mode_ = Mode::Client;
    port_ = port;
    // reset_session() does not touch these three, so each new client session clears what the last
    // one left.
    client_bad_messages_ = 0;
    hello_sent_ = false;
    refused_ = false;
    log("network: connecting to " + address + ":" + std::to_string(port));
    return true;
}

// Starts a session with no socket: host_ stays null, poll() returns at once, and messages are
// handed in through receive_message(). A server or host also gets one connection that has already
// joined.
void NetworkManager::start_offline(Mode mode) {
    if (mode_ != Mode::Off || mode == Mode::Off) return;
    mode_ = mode;
    if (mode == Mode::Host) join_player(my_connection_ = kHostConnection);
    if (mode == Mode::Client) {
        // Acts as if the welcome had arrived with id 2, so spawns and updates are accepted
        // straight away. A Welcome message would now be refused as a second one.
        my_connection_ = kHostConnection + 1;
        return;
    }
    Connection c;
    c.id = next_connection_++;
    connections_[c.id] = c;
    // Takes the stored entry, not the local copy, because welcome() sets ready on it. The peer is
    // null, so send() queues nothing for this connection.
    welcome(connections_[c.id]);
}

// A client has one sender, the server, so the given connection id is ignored there.
void NetworkManager::receive_message(ConnectionId from, const uint8_t* data, size_t size,
                                     uint8_t channel) {
    receive_packet(mode_ == Mode::Client ? kNoConnection : from, data, size, channel);
}

// Hands a plain message straight to the handler and splits a batch into its messages first. An
// empty packet also goes to the handler, which counts it as malformed. For example, the bytes 9,
// 2, 3, a, b, c, 1, d are a batch of two messages, one of three bytes and one of one byte.
void NetworkManager::receive_packet(ConnectionId from, const uint8_t* data, size_t size,
                                    uint8_t channel) {
    // False once the sender is gone (disconnected for what it sent).
    auto handle = [&](const uint8_t* d, size_t n) {
        if (mode_ == Mode::Client) {
            handle_client_message(d, n, channel);
            return mode_ == Mode::Client;
        }
        // Looked up again for every message, since the previous one may have had the connection
        // erased and a kept reference would dangle.
        auto it = connections_.find(from);
        if (!server_active() || it == connections_.end()) return false;
        handle_server_message(it->second, d, n, channel);
        return connections_.count(from) > 0;
    };
    if (size == 0 || data[0] != static_cast<uint8_t>(MsgType::Batch)) {
        handle(data, size);
        return;
    }
    auto bad = [&](const std::string& why) {
        if (mode_ == Mode::Client) return bad_message(nullptr, why);
        auto it = connections_.find(from);
        if (it != connections_.end()) bad_message(&it->second, why);
    };
    if (size > net::kMaxMessageBytes)
        return bad("oversized batch: " + std::to_string(size) + " bytes");
    NetReader r(data + 1, size - 1);
    uint32_t count = 0;
    // flush_peer() sends a lone message without a batch around it, so a count below 2 is
    // malformed. Every message needs at least its length byte, so a count above the packet size
    // cannot be true and is refused before the loop.
    if (!r.read_packed_u32(count) || count < 2 || count > size)
        return bad("batch: " +
                   (r.error().empty() ? std::to_string(count) + " messages" : r.error()));
    // Messages are handled as they are unpacked, so those ahead of a bad one have already taken
    // effect when the batch is refused.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t n = 0;
        NetReader inner(nullptr, 0);
        if (!r.read_packed_u32(n)) return bad("batch: " + r.error());
        // Taken after the length and before read_sub() skips the bytes, so it points at the
        // message's first byte. It is read only once read_sub() has confirmed that n bytes are
        // there.
        const uint8_t* at = r.cursor();
        if (!r.read_sub(n, inner)) return bad("batch: " + r.error());
        // The handlers do not unpack batches, so batches are one level deep.
        if (n > 0 && at[0] == static_cast<uint8_t>(MsgType::Batch))
            return bad("a batch inside a batch");
        if (!handle(at, n)) return;
    }
    if (!r.at_end()) bad("batch: bytes after its last message");
}

// Does nothing when no session runs. Otherwise it blocks for up to about 300 ms while goodbyes are
// exchanged, then clears the session.
void NetworkManager::stop() {
    if (mode_ == Mode::Off) return;
    // What is queued, then goodbyes, then a short wait so the peers hear them instead
    // of timing out.
    flush();
    bool waiting = false;
    if (server_peer_) {
        // enet_peer_disconnect() discards what ENet still has queued for the peer, so the flush
        // has to come before it.
        enet_peer_disconnect(server_peer_, static_cast<uint32_t>(net::Goodbye::Left));
        waiting = true;
    }
    for (auto& [id, c] : connections_)
        if (c.peer) {
            enet_peer_disconnect(c.peer, static_cast<uint32_t>(net::Goodbye::Left));
            waiting = true;
        }
    if (waiting && host_) {
        const uint64_t until = now_ms() + 300;
        ENetEvent e;
        // One disconnect event is awaited for the server, or one for each connection. The loop
        // ends early when all have come and otherwise at the deadline.
        size_t left = server_peer_ ? 1 : connections_.size();
        while (left > 0 && now_ms() < until) {
            const int r = enet_host_service(host_, &e, 10);
            if (r < 0) break;
            if (r == 0) continue;
            // Messages that arrive during the goodbye are no longer handled, but a received packet
            // belongs to the caller and must still be freed.
            if (e.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(e.packet);
            else if (e.type == ENET_EVENT_TYPE_DISCONNECT)
                --left;
        }
    }
    // Logged before the reset, which sets mode_ to Off and would lose which side this was.
    log(std::string("network: ") + (mode_ == Mode::Client ? "left the server" : "server stopped"));
    reset_session();
}

// Destroying the host frees its peers, so server_peer_, the peers in connections_ and the peer
// keys of outbox_ all become invalid together and are dropped with it. It sends no goodbye; stop()
// has done that by the time it gets here.
void NetworkManager::reset_session() {
    if (host_) enet_host_destroy(host_);
    host_ = nullptr;
    server_peer_ = nullptr;
    connections_.clear();
    outbox_.clear();
    // The objects stay in the scene; they simply belong to no session any more.
    for (auto& [id, ref] : identities_)
        if (ref) ref->manager_ = nullptr;
    // The identities keep their netId, but with manager_ null they no longer count as spawned and
    // do not call back here when destroyed.
    identities_.clear();
    mode_ = Mode::Off;
    my_connection_ = 0;
    // Id 1 belongs to the host's own client, so remote connections are numbered from 2. Net ids
    // start at 1 because 0 means not spawned.
    next_connection_ = kHostConnection + 1;
    next_net_id_ = 1;
}

// Lists connections that have completed the hello; those still shaking hands are left out.
std::vector<ConnectionId> NetworkManager::connections() const {
    std::vector<ConnectionId> out;
    for (auto& [id, c] : connections_)
        if (c.ready) out.push_back(id);
    return out;
}

// Null for an unknown id, and also for an entry whose reference no longer holds an object, so
// callers need a single test.
NetworkIdentity* NetworkManager::find(uint32_t net_id) const {
    auto it = identities_.find(net_id);
    return it == identities_.end() ? nullptr : it->second.get();
}

std::vector<NetworkIdentity*> NetworkManager::identities() const {
    std::vector<NetworkIdentity*> out;
    for (auto& [id, ref] : identities_)
        if (ref) out.push_back(ref.get());
    return out;
}

// ---------------------------------------------------------------------------
// Sending

void NetworkManager::send(ENetPeer* peer, ConnectionId to, uint8_t channel, const NetWriter& w) {
    // A null peer is normal: offline connections have none, and disconnect_peer() clears it. Such
    // messages are dropped without being counted.
    if (!peer || channel >= net::kChannelCount) return;
    // The bytes are copied, so the caller may reuse its writer. Nothing goes to ENet until
    // flush_peer() runs.
    outbox_[peer][channel].push_back(w.bytes());
    ++stats.messages_sent;
    if (wire_tap) wire_tap(to, channel, w.bytes());
}

// Hands a peer's queued messages to ENet, packing neighbours on a channel into batches. Order
// within a channel is kept, and the channels are not mixed because their delivery flags differ.
void NetworkManager::flush_peer(ENetPeer* peer) {
    auto it = outbox_.find(peer);
    if (it == outbox_.end()) return;
    for (uint8_t channel = 0; channel < net::kChannelCount; ++channel) {
        auto& queue = it->second[channel];
        const uint32_t flags = channel == net::kChannelReliable ? ENET_PACKET_FLAG_RELIABLE : 0;
        auto emit = [&](const uint8_t* data, size_t size) {
            // ENet copies the data, so the local batch writer may go out of scope afterwards.
            ENetPacket* p = enet_packet_create(data, size, flags);
            if (!p) return;
            // ENet owns the packet once it is accepted; on failure it stays ours and must be
            // freed. bytes_sent counts accepted packets only.
            if (enet_peer_send(peer, channel, p) != 0) {
                enet_packet_destroy(p);
                return;
            }
            stats.bytes_sent += size;
        };
        size_t i = 0;
        while (i < queue.size()) {
            // As many as fit in one message of at most kMaxMessageBytes.
            size_t j = i, bytes = 1 + 5;
            // The 6 bytes are the type and the longest count, and every message is charged 5 for
            // the longest length. With messages of 4000, 4000 and 300 bytes the sum goes 4011,
            // 8016, 8321; the last is over 8192, so two are batched and the third starts the next
            // packet. The j == i case takes the first message whatever its size, so the loop
            // advances.
            while (j < queue.size() &&
                   (j == i || bytes + queue[j].size() + 5 <= net::kMaxMessageBytes))
                bytes += queue[j++].size() + 5;
            // A lone message is sent bare, since the receiver refuses a batch of fewer than two.
            if (j == i + 1) {
                emit(queue[i].data(), queue[i].size());
            } else {
                NetWriter batch;
                batch.write_u8(static_cast<uint8_t>(MsgType::Batch));
                batch.write_packed_u32(static_cast<uint32_t>(j - i));
                for (size_t k = i; k < j; ++k) {
                    batch.write_packed_u32(static_cast<uint32_t>(queue[k].size()));
                    batch.write_bytes(queue[k].data(), queue[k].size());
                }
                emit(batch.data(), batch.size());
            }
            i = j;
        }
    }
    // flush() loops until outbox_ is empty, so without this erase it would not end.
    outbox_.erase(it);
}

// Connections that have not said hello are skipped. They miss nothing, because welcome() sends
// them every existing object with its current state.
void NetworkManager::broadcast(uint8_t channel, const NetWriter& w) {
    for (auto& [id, c] : connections_)
        if (c.ready) send(c.peer, id, channel, w);
}

void NetworkManager::flush() {
    while (!outbox_.empty())
        flush_peer(outbox_.begin()->first);
    if (host_) {
        // Puts the queued packets on the wire now instead of at the next poll(), so the counts
        // taken afterwards include them.
        enet_host_flush(host_);
        take_wire_counts();
    }
}

void NetworkManager::take_wire_counts() {
    // ENet's own totals are 32-bit and meant to be reset by their reader.
    stats.wire_bytes_sent += host_->totalSentData;
    stats.wire_bytes_received += host_->totalReceivedData;
    stats.wire_datagrams_sent += host_->totalSentPackets;
    stats.wire_datagrams_received += host_->totalReceivedPackets;
    host_->totalSentData = host_->totalReceivedData = 0;
    host_->totalSentPackets = host_->totalReceivedPackets = 0;
}

// Writes the body that read_spawn() reads; the two must change together, along with the protocol
// version. Position and rotation are taken as they are now, so a late joiner gets the current
// ones.
void NetworkManager::write_spawn(NetWriter& w, NetworkIdentity& id) {
    const Transform& t = id.transform();
    w.write_packed_u32(id.netId);
    w.write_packed_u32(id.owner);
    w.write_string(spawn_keys_[id.netId]);
    w.write_vec3(t.position());
    w.write_quat(t.rotation());
    w.write_packed_u32(static_cast<uint32_t>(id.behaviours().size()));
    for (NetworkBehaviour* b : id.behaviours()) {
        NetWriter state;
        // The return value is ignored: a behaviour with nothing to say still gets an entry of
        // length 0, because the client matches states to behaviours by index and compares the
        // counts.
        b->on_serialize(state, true);
        w.write_packed_u32(static_cast<uint32_t>(state.size()));
        w.write_bytes(state);
    }
}

// Gives the object a net id, announces it to the joined clients and returns the id, or 0 when no
// server runs. An identity component is added if the object has none.
uint32_t NetworkManager::spawn(GameObject& object, const std::string& key, ConnectionId owner) {
    if (!server_active()) {
        log_error("network: spawn of '" + object.name + "' with no server running");
        return 0;
    }
    auto* id = object.get_component<NetworkIdentity>();
    if (!id) id = &object.add_component<NetworkIdentity>();
    id->netId = next_net_id_++;
    id->owner = owner;
    id->manager_ = this;
    id->collect_behaviours();
    // Runs once the id, owner, manager and behaviour list are set, so the hook can query its
    // session, and before the state is written, so values it sets travel in the spawn message.
    for (NetworkBehaviour* b : id->behaviours())
        b->on_start_server();
    // Kept for clients that join later, whose spawn messages are written from this table. It must
    // be stored before write_spawn() looks it up.
    spawn_keys_[id->netId] = key;
    identities_[id->netId] = id;
    NetWriter w = header(MsgType::Spawn);
    write_spawn(w, *id);
    broadcast(net::kChannelReliable, w);
    // The spawn message carried the whole state, so changes made up to now need no update of their
    // own.
    for (NetworkBehaviour* b : id->behaviours())
        b->clear_dirty_bits();
    return id->netId;
}

// Sends the changes marked since the last call. An identity yields at most two messages: Update
// for its reliable behaviours and FullState for its unreliable ones.
void NetworkManager::send_updates() {
    if (!server_active()) return;
    // With nobody joined, the states are still serialised and the bits cleared, but nothing is
    // sent. Later joiners get the whole state in their spawn messages.
    const bool anyone = std::any_of(connections_.begin(), connections_.end(),
                                    [](auto& kv) { return kv.second.ready; });
    for (auto& [net_id, ref] : identities_) {
        NetworkIdentity* id = ref.get();
        if (!id) continue;
        NetWriter delta = header(MsgType::Update), whole = header(MsgType::FullState);
        delta.write_packed_u32(net_id);
        whole.write_packed_u32(net_id);
        // Both messages start with a type byte and the same packed id, so one size serves for
        // both. For net id 5 it is 2 bytes, and anything longer holds at least one state.
        const size_t empty = delta.size();
        const auto& bs = id->behaviours();
        for (size_t i = 0; i < bs.size(); ++i) {
            NetworkBehaviour* b = bs[i];
            if (b->syncVarDirtyBits == 0) continue;
            const bool reliable = b->channel() == net::kChannelReliable;
            NetWriter state;
            // An unreliable behaviour writes its whole state, since a change sent alone could be
            // lost for good. A reliable one writes just what its dirty bits mark, so the bits may
            // be cleared only after this call.
            const bool changed = b->on_serialize(state, !reliable);
            b->clear_dirty_bits();
            if (!changed || !anyone) continue;
            NetWriter& out = reliable ? delta : whole;
            // The position in the behaviour list identifies the behaviour to the client, so both
            // sides must list them in the same order.
            out.write_packed_u32(static_cast<uint32_t>(i));
            out.write_packed_u32(static_cast<uint32_t>(state.size()));
            out.write_bytes(state);
        }
        if (delta.size() > empty) {
            broadcast(net::kChannelReliable, delta);
            ++stats.updates_sent;
        }
        if (whole.size() > empty) {
            broadcast(net::kChannelUnreliable, whole);
            ++stats.updates_sent;
        }
    }
}

// Works on a joined client only; a host or server gets false. True means the command was queued,
// not that the server accepted or ran it.
bool NetworkManager::send_command(NetworkBehaviour& b, uint32_t command_id, const NetWriter& args,
                                  uint8_t channel) {
    auto* id = b.identity();
    if (mode_ != Mode::Client || !server_peer_ || !id || !client_ready()) {
        log_error("network: command " + std::to_string(command_id) +
                  " with no server to send it to");
        return false;
    }
    NetWriter w = header(MsgType::Command);
    w.write_packed_u32(command_id);
    w.write_packed_u32(id->netId);
    w.write_bytes(args);
    // send() would silently drop a channel out of range, so such a command goes out on the
    // reliable one instead.
    send(server_peer_, kNoConnection,
         channel < net::kChannelCount ? channel : net::kChannelReliable, w);
    ++stats.commands_sent;
    return true;
}

// ---------------------------------------------------------------------------
// Receiving

NetworkManager::Connection* NetworkManager::connection_of(ENetPeer* peer) {
    // disconnect_peer() clears the pointer, so a peer we have already dropped is no longer found
    // and its remaining events are ignored.
    for (auto& [id, c] : connections_)
        if (c.peer == peer) return &c;
    return nullptr;
}

// Takes in waiting ENet events without blocking, then sends the client's hello or drops
// connections whose handshake is overdue. Replies are only queued here and need a flush() to
// leave. Handling a message can end the session and destroy the host, which is why the loop tests
// host_ again on every round.
void NetworkManager::poll() {
    if (!host_) return;
    ENetEvent e;
    // Bounded, so a flood cannot hold the frame.
    for (int n = 0; n < 4096 && host_; ++n) {
        const int r = enet_host_service(host_, &e, 0);
        if (r <= 0) break;
        switch (e.type) {
        case ENET_EVENT_TYPE_CONNECT:
            if (mode_ == Mode::Client) { // the hello goes out below
                configure_peer(e.peer, config.timeout_ms);
                break;
            }
            {
                // The connection exists from here but is not ready: it receives no broadcasts and
                // may send nothing but a hello. connected_at starts the time it has for that.
                Connection c;
                c.peer = e.peer;
                c.id = next_connection_++;
                c.connected_at = static_cast<double>(now_ms());
                configure_peer(e.peer, config.timeout_ms);
                e.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(c.id));
                connections_[c.id] = c;
            }
            break;
        case ENET_EVENT_TYPE_RECEIVE: {
            stats.bytes_received += e.packet->dataLength;
            ++stats.messages_received;
            if (mode_ == Mode::Client) {
                receive_packet(kNoConnection, e.packet->data, e.packet->dataLength, e.channelID);
            } else if (Connection* c = connection_of(e.peer)) {
                receive_packet(c->id, e.packet->data, e.packet->dataLength, e.channelID);
            }
            // ENet has passed the packet to us, so it is freed here whatever the handler did,
            // including for a sender that is no longer known.
            enet_packet_destroy(e.packet);
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT:
            if (mode_ == Mode::Client) {
                // The word sent with the disconnect selects the reason. A Refuse message read
                // earlier takes precedence. Without a known word, my_connection_ tells the cases
                // apart: still 0 means we were never welcomed, so the server was not reached,
                // otherwise it went silent.
                const auto word = static_cast<net::Goodbye>(e.data);
                client_lost(refused_ || word == net::Goodbye::Refused ? "the server refused this game"
                            : word == net::Goodbye::Left              ? "the server stopped the battle"
                            : word == net::Goodbye::Malformed
                                ? "the server disconnected us for malformed messages"
                            : my_connection_ == 0 ? "could not reach the server"
                                                  : "the server fell silent (timed out)");
                return;
            }
            if (Connection* c = connection_of(e.peer)) connection_lost(c->id, net::goodbye_text(e.data));
            break;
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }
    // Sent once, after ENet reports the connection as established. With version 1 the hello is 6
    // bytes: the type, four magic bytes and the packed version.
    if (mode_ == Mode::Client && server_peer_ && server_peer_->state == ENET_PEER_STATE_CONNECTED &&
        !hello_sent_) {
        NetWriter w = header(MsgType::Hello);
        w.write_bytes(reinterpret_cast<const uint8_t*>(net::kMagic), 4);
        w.write_packed_u32(config.protocol_version);
        send(server_peer_, kNoConnection, net::kChannelReliable, w);
        hello_sent_ = true;
    }
    if (server_active()) {
        // Connections that never said hello are dropped.
        const double now = static_cast<double>(now_ms());
        // Ids are collected first because erasing from connections_ inside the loop would
        // invalidate its iterator.
        std::vector<ConnectionId> late;
        for (auto& [id, c] : connections_)
            if (!c.ready && now - c.connected_at > config.handshake_ms) late.push_back(id);
        for (ConnectionId id : late) {
            log_warning("network: connection " + std::to_string(id) +
                        " said no hello in time; disconnected");
            disconnect_peer(connections_[id], net::Goodbye::NoHello);
            // Erased directly and not through connection_lost(): a connection that was never ready
            // has no player to remove and was never reported as joined.
            connections_.erase(id);
        }
    }
}

// Says goodbye to a peer but leaves the connection's entry in place; the caller has to erase it.
void NetworkManager::disconnect_peer(Connection& c, net::Goodbye why) {
    if (c.peer) {
        flush_peer(c.peer); // a refusal goes out before the goodbye
        // Unlike a plain disconnect, this one waits until the packets already queued have been
        // delivered.
        enet_peer_disconnect_later(c.peer, static_cast<uint32_t>(why));
    }
    // From here on, sends to this connection do nothing and late events from the peer no longer
    // match it.
    c.peer = nullptr;
}

// Counts and logs a malformed message and disconnects the sender at the limit; a null sender means
// the server. With max_bad_messages at 3, two are merely logged and the third disconnects. The
// connection may be erased in here, so callers must return at once and not touch it again.
void NetworkManager::bad_message(Connection* from, const std::string& why) {
    ++stats.dropped_malformed;
    int& count = from ? from->bad_messages : client_bad_messages_;
    ++count;
    const std::string who =
        from ? "connection " + std::to_string(from->id) : std::string("the server");
    log_warning("network: dropped a malformed message from " + who + ": " + why);
    if (count < config.max_bad_messages) return;
    log_warning("network: " + who + " keeps sending malformed messages; disconnected");
    if (from) {
        // Copied first, because connection_lost() erases the entry that from points to.
        const ConnectionId id = from->id;
        disconnect_peer(*from, net::Goodbye::Malformed);
        connection_lost(id, "disconnected for malformed messages");
    } else {
        // This variant notifies the server at once without waiting for an answer, since
        // client_lost() destroys the host next.
        if (server_peer_)
            enet_peer_disconnect_now(server_peer_, static_cast<uint32_t>(net::Goodbye::Malformed));
        client_lost("disconnected for malformed messages");
    }
}

// Handles one message from a connection. Until the hello is accepted nothing else is allowed, and
// afterwards nothing but commands, so a second hello counts as malformed. The reference may be
// dead after bad_message() or a refusal, so those paths return directly.
void NetworkManager::handle_server_message(Connection& from, const uint8_t* data, size_t size,
                                           uint8_t /*channel*/) {
    if (size > net::kMaxMessageBytes)
        return bad_message(&from, "oversized: " + std::to_string(size) + " bytes, at most " +
                                      std::to_string(net::kMaxMessageBytes));
    NetReader r(data, size);
    uint8_t type = 0;
    if (!r.read_u8(type)) return bad_message(&from, r.error());
    if (!from.ready) {
        if (type != static_cast<uint8_t>(MsgType::Hello))
            return bad_message(&from, std::string("a ") + net::msg_type_name(type) +
                                          " message before the hello");
        char magic[4] = {};
        for (char& m : magic) {
            uint8_t b = 0;
            if (!r.read_u8(b)) return bad_message(&from, "hello: " + r.error());
            m = static_cast<char>(b);
        }
        uint32_t version = 0;
        // The magic is compared before the version is read, and trailing bytes are refused too.
        if (!std::equal(magic, magic + 4, net::kMagic) || !r.read_packed_u32(version) ||
            !r.at_end())
            return bad_message(&from, "hello: not a hello of this game");
        // A different version is not counted as malformed: the client is told which version is
        // needed and then disconnected.
        if (version != config.protocol_version) {
            log_warning("network: connection " + std::to_string(from.id) +
                        " speaks message format version " + std::to_string(version) +
                        ", this server " + std::to_string(config.protocol_version) + "; refused");
            NetWriter w = header(MsgType::Refuse);
            w.write_packed_u32(config.protocol_version);
            w.write_string("message format version " + std::to_string(config.protocol_version) +
                           " needed, not " + std::to_string(version));
            send(from.peer, from.id, net::kChannelReliable, w);
            // The id is copied because from refers to the entry erased two lines down.
            const ConnectionId id = from.id;
            disconnect_peer(from, net::Goodbye::Refused);
            connections_.erase(id);
            return;
        }
        welcome(from);
        return;
    }
    if (type != static_cast<uint8_t>(MsgType::Command))
        return bad_message(&from, std::string("a ") + net::msg_type_name(type) +
                                      " message sent to the server");
    uint32_t command_id = 0, net_id = 0;
    if (!r.read_packed_u32(command_id) || !r.read_packed_u32(net_id))
        return bad_message(&from, "command: " + r.error());
    const auto* cmd = NetworkBehaviour::find_command(command_id);
    if (!cmd) return bad_message(&from, "unknown command " + std::to_string(command_id));
    NetworkIdentity* id = find(net_id);
    if (!id) {
        // Sent before the sender heard of a removal: not the sender's fault.
        ++stats.dropped_commands;
        return;
    }
    // Remote connection ids start at 2, so an object owned by the server, with owner 0, matches no
    // sender. A mismatch drops the command without counting it as malformed.
    if (id->owner != from.id) {
        ++stats.dropped_commands;
        log_warning("network: dropped command " + cmd->name + " from connection " +
                    std::to_string(from.id) + ": object " + std::to_string(net_id) + " ('" +
                    id->game_object().name + "') is owned by " +
                    (id->owner == kNoConnection ? std::string("the server")
                                                : "connection " + std::to_string(id->owner)));
        return;
    }
    NetworkBehaviour* target = nullptr;
    // Compares the exact dynamic type, so a class derived from the registered one does not match.
    // If the object has several behaviours of that type, the first in the list gets the command.
    for (NetworkBehaviour* b : id->behaviours())
        if (std::type_index(typeid(*b)) == cmd->type) {
            target = b;
            break;
        }
    if (!target)
        return bad_message(&from, "command " + cmd->name + " for an object without its behaviour");
    // The handler gets only its own arguments, so it cannot read past them; what it
    // leaves unread is garbage, and the command is refused for it.
    NetReader args(nullptr, 0);
    r.read_sub(static_cast<uint32_t>(r.remaining()), args);
    // A handler may return true although one of its reads failed, so the reader's own state is
    // checked as well.
    if (!cmd->handler(*target, args) || !args.ok())
        return bad_message(&from, "command " + cmd->name + ": " +
                                      (args.error().empty() ? "bad arguments" : args.error()));
    // By now the handler has run, so this reports leftovers but undoes nothing. That is why
    // handlers check for the end themselves before changing anything.
    if (!args.at_end())
        return bad_message(&from, "command " + cmd->name + ": " + std::to_string(args.remaining()) +
                                      " bytes past its arguments");
}

// Admits a connection. The welcome must be queued first, because the client treats anything but a
// welcome or refusal before it as malformed.
void NetworkManager::welcome(Connection& c) {
    // Set before join_player(), so the broadcast of the newcomer's own player reaches it as well.
    c.ready = true;
    NetWriter w = header(MsgType::Welcome);
    w.write_packed_u32(config.protocol_version);
    w.write_packed_u32(c.id);
    send(c.peer, c.id, net::kChannelReliable, w);
    log("network: connection " + std::to_string(c.id) + " joined");
    // Everything that exists, with its initial state, before anything else.
    for (auto& [net_id, ref] : identities_)
        if (ref) {
            NetWriter s = header(MsgType::Spawn);
            write_spawn(s, *ref);
            send(c.peer, c.id, net::kChannelReliable, s);
        }
    // Comes after the existing objects are sent. If the player were spawned earlier, the newcomer
    // would get it by broadcast and again from the loop, and a client refuses a net id spawned
    // twice.
    join_player(c.id);
}

// Lets the game supply the player object and its spawn key. Without a callback, or when it returns
// null, the connection joins without a player.
void NetworkManager::join_player(ConnectionId connection) {
    if (!on_player_joined) return;
    std::string key;
    if (GameObject* player = on_player_joined(connection, key)) spawn(*player, key, connection);
}

// Objects are collected first because identity_destroyed() erases from the map being walked.
void NetworkManager::remove_objects_of(ConnectionId owner) {
    std::vector<NetworkIdentity*> gone;
    for (auto& [net_id, ref] : identities_)
        if (ref && ref->owner == owner) gone.push_back(ref.get());
    for (NetworkIdentity* id : gone) {
        identity_destroyed(*id);
        // Cleared before the object is destroyed, so on_destroy() does not report the same removal
        // again.
        id->manager_ = nullptr;
        engine_.destroy(id->game_object());
    }
}

// Forgets a connection and removes its objects. An unknown id is ignored, and one that never
// completed the hello disappears without a callback, as it was never given a player.
void NetworkManager::connection_lost(ConnectionId id, const char* why) {
    auto it = connections_.find(id);
    if (it == connections_.end()) return;
    const bool was_ready = it->second.ready;
    // The queue is keyed by the peer's address, and ENet reuses peer slots. Left in place, old
    // messages could go to the next client in that slot.
    if (it->second.peer) outbox_.erase(it->second.peer);
    // Erased before its objects are removed, so the despawn messages go to the remaining
    // connections only.
    connections_.erase(it);
    if (!was_ready) return;
    log("network: connection " + std::to_string(id) + " " + why + "; its objects removed");
    remove_objects_of(id);
    if (on_disconnected) on_disconnected(id);
}

void NetworkManager::identity_destroyed(NetworkIdentity& id) {
    auto it = identities_.find(id.netId);
    // The pointer is compared as well as the id: net ids restart with each session, so an object
    // from an earlier one may carry a number that now belongs to another.
    if (it == identities_.end() || it->second.get() != &id) return;
    identities_.erase(it);
    spawn_keys_.erase(id.netId);
    // Only a server announces the removal. A client that loses its copy just forgets it.
    if (server_active()) {
        NetWriter w = header(MsgType::Despawn);
        w.write_packed_u32(id.netId);
        broadcast(net::kChannelReliable, w);
    }
}

// ---------------------------------------------------------------------------
// Client side

void NetworkManager::client_lost(const char* why) {
    log_warning(std::string("network: ") + why);
    // What the server made here goes with it; this peer's own player stays.
    for (auto& [net_id, ref] : identities_)
        if (ref && ref->owner != my_connection_) engine_.destroy(ref->game_object());
    if (host_) enet_host_destroy(host_);
    host_ = nullptr;
    server_peer_ = nullptr;
    // Has to follow the loop above, which still needs my_connection_ and identities_.
    reset_session();
    // Called last, when mode_ is Off again, so the callback may start a new session. kNoConnection
    // stands for the server here.
    if (on_disconnected) on_disconnected(kNoConnection);
}

// Handles one message from the server. While my_connection_ is 0 only a welcome or refusal is
// accepted; the welcome sets the id and opens the way for the rest.
void NetworkManager::handle_client_message(const uint8_t* data, size_t size, uint8_t /*channel*/) {
    if (size > net::kMaxMessageBytes)
        return bad_message(nullptr, "oversized: " + std::to_string(size) + " bytes");
    NetReader r(data, size);
    uint8_t type = 0;
    if (!r.read_u8(type)) return bad_message(nullptr, r.error());
    const auto t = static_cast<MsgType>(type);
    if (my_connection_ == 0 && t != MsgType::Welcome && t != MsgType::Refuse)
        return bad_message(nullptr, std::string("a ") + net::msg_type_name(type) +
                                        " message before the welcome");
    switch (t) {
    case MsgType::Welcome: {
        uint32_t version = 0, id = 0;
        // Id 0 means nobody and cannot be assigned. A second welcome is refused too, since it
        // would change which objects count as ours.
        if (!r.read_packed_u32(version) || !r.read_packed_u32(id) || !r.at_end() || id == 0 ||
            my_connection_ != 0)
            return bad_message(
                nullptr, "welcome: " + (r.error().empty() ? std::string("malformed") : r.error()));
        my_connection_ = id;
        log("network: joined the server as connection " + std::to_string(id));
        return;
    }
    case MsgType::Refuse: {
        uint32_t version = 0;
        std::string reason;
        if (!r.read_packed_u32(version) || !r.read_string(reason))
            return bad_message(nullptr, "refuse: " + r.error());
        log_error("network: the server refused us: it speaks message format version " +
                  std::to_string(version) + ", this game " +
                  std::to_string(config.protocol_version) + " (" + reason + ")");
        // The session is not ended here. The flag makes poll() report the disconnect that follows
        // as a refusal.
        refused_ = true;
        return;
    }
    case MsgType::Spawn:
        if (!read_spawn(r)) return bad_message(nullptr, "spawn: " + r.error());
        return;
    case MsgType::Despawn: {
        uint32_t net_id = 0;
        if (!r.read_packed_u32(net_id) || !r.at_end())
            return bad_message(nullptr, "despawn: " + r.error());
        // An unknown id is no error: the object may have been skipped at its spawn because this
        // peer has no template for it.
        if (NetworkIdentity* id = find(net_id)) {
            identities_.erase(net_id);
            // The entry is gone and the manager cleared before the object is destroyed, so
            // on_destroy() has nothing left to report.
            id->manager_ = nullptr;
            engine_.destroy(id->game_object());
        }
        return;
    }
    case MsgType::Update:
    case MsgType::FullState:
        // The flag becomes the initial argument of on_deserialize(): a FullState holds whole
        // states, an Update just the changes.
        if (!read_states(r, t == MsgType::FullState, net::msg_type_name(type)))
            return bad_message(nullptr, std::string(net::msg_type_name(type)) + ": " + r.error());
        return;
    default:
        return bad_message(nullptr, std::string("a ") + net::msg_type_name(type) +
                                        " message sent to a client");
    }
}

// Reads the body written by write_spawn() and creates the object. False means the message was
// malformed; content missing on this side is logged and still returns true, so it does not count
// against the server.
bool NetworkManager::read_spawn(NetReader& r) {
    SpawnInfo info;
    uint32_t count = 0;
    if (!r.read_packed_u32(info.net_id) || !r.read_packed_u32(info.owner) ||
        !r.read_string(info.key) || !r.read_vec3(info.position) || !r.read_quat(info.rotation) ||
        !r.read_packed_u32(count))
        return false;
    if (info.net_id == 0) return r.fail("net id 0");
    if (find(info.net_id))
        return r.fail("net id " + std::to_string(info.net_id) + " spawned twice");
    if (count > 64) return r.fail(std::to_string(count) + " behaviours");
    // The states are cut out but not yet applied, so a truncated or overlong message is refused
    // before anything is created in the scene.
    std::vector<NetReader> states;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t n = 0;
        NetReader s(nullptr, 0);
        if (!r.read_packed_u32(n) || !r.read_sub(n, s)) return false;
        states.push_back(s);
    }
    if (!r.at_end()) return r.fail("bytes past the last state");
    const float len =
        glm::length(glm::vec4(info.rotation.x, info.rotation.y, info.rotation.z, info.rotation.w));
    // Small length errors are tolerated and normalised away: (0, 0, 0, 1.5) becomes (0, 0, 0, 1).
    // A zero quaternion has no direction to normalise and is refused here.
    if (len < 0.5f || len > 2.0f) return r.fail("spawn rotation is no rotation");
    info.rotation = glm::normalize(info.rotation);

    GameObject* object = nullptr;
    if (is_host()) {
        return r.fail("a spawn sent to a host"); // a host shares the server's objects
    }
    info.local_player = info.owner == my_connection_;
    // The game may supply the object itself. If it returns null, the template named by the key is
    // used instead.
    if (on_spawn) object = on_spawn(info);
    if (!object) {
        const GameObject* original = engine_.find_template(info.key);
        if (!original) {
            log_warning("network: no template '" + info.key + "' for object " +
                        std::to_string(info.net_id));
            // The id is not entered in identities_, so later updates for it are skipped and its
            // despawn does nothing.
            return true; // our content lacks it: not the server's fault
        }
        object = &engine_.spawn(*original, info.position, info.rotation);
    }
    auto* id = object->get_component<NetworkIdentity>();
    if (!id) id = &object->add_component<NetworkIdentity>();
    id->netId = info.net_id;
    id->owner = info.owner;
    id->manager_ = this;
    id->collect_behaviours();
    identities_[info.net_id] = id;
    // States are matched to behaviours by index alone, so with different counts they could reach
    // the wrong one. The object stays, without its initial state.
    if (id->behaviours().size() != count) {
        log_warning("network: object " + std::to_string(info.net_id) + " ('" + info.key +
                    "') has " + std::to_string(id->behaviours().size()) +
                    " network behaviours here, " + std::to_string(count) +
                    " on the server; its states are ignored");
        return true;
    }
    // Every state must be read to its last byte; leftovers mean the two sides disagree about its
    // layout.
    for (size_t i = 0; i < states.size(); ++i)
        if (!id->behaviours()[i]->on_deserialize(states[i], true) || !states[i].at_end())
            return r.fail("initial state " + std::to_string(i) + " of object " +
                          std::to_string(info.net_id) + ": " +
                          (states[i].error().empty() ? "bytes left over" : states[i].error()));
    return true;
}

// Applies the states that send_updates() wrote: index, length and bytes, repeated to the end of
// the message. A 4-byte state for behaviour 1 takes 6 bytes. States are applied as they are read,
// so a later bad one does not undo the earlier ones.
bool NetworkManager::read_states(NetReader& r, bool initial, const char* what) {
    uint32_t net_id = 0;
    if (!r.read_packed_u32(net_id)) return false;
    NetworkIdentity* id = find(net_id);
    // Unknown ids: an update racing a removal, or for an object our content lacks.
    const size_t count = id ? id->behaviours().size() : 0;
    while (!r.at_end()) {
        uint32_t index = 0, n = 0;
        NetReader s(nullptr, 0);
        if (!r.read_packed_u32(index) || !r.read_packed_u32(n) || !r.read_sub(n, s)) return false;
        // For an unknown id the entries are still walked, so a malformed message is noticed even
        // when its states are not used.
        if (!id) continue;
        if (index >= count)
            return r.fail(std::string(what) + " for behaviour " + std::to_string(index) + " of " +
                          std::to_string(count));
        // The sub-reader ends with this state, so a faulty reader cannot run into the next one,
        // and unread bytes are refused.
        if (!id->behaviours()[index]->on_deserialize(s, initial) || !s.at_end())
            return r.fail("state of behaviour " + std::to_string(index) + ": " +
                          (s.error().empty() ? "bytes left over" : s.error()));
    }
    return r.ok();
}

} // namespace zk
