#pragma once
// Peers for network tests, all on real loopback sockets: a raw client that speaks the
// message format byte by byte, a child process running its own engine as a client,
// and a UDP relay that loses and reorders datagrams.

#include "engine/net/net_message.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct _ENetHost;
struct _ENetPeer;

namespace zk::test {

/// An ENet client in the test process that sends and records raw messages.
class RawClient {
  public:
    explicit RawClient(uint16_t port);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    /// Takes what has arrived (waits up to `wait_ms` for the first event).
    void service(int wait_ms = 0);
    void send(const net::NetWriter& w, uint8_t channel = net::kChannelReliable);
    void hello(uint32_t version = net::kProtocolVersion);
    /// A Cmd2SendServer-shaped command: header, id, net id, then `args`.
    void command(uint32_t command_id, uint32_t net_id, const net::NetWriter& args);

    bool connected = false, disconnected = false;
    /// Every message received, in order (a batch counts as the messages in it).
    std::vector<std::vector<uint8_t>> received;
    /// Packets received.
    int packets = 0;

  private:
    _ENetHost* host_ = nullptr;
    _ENetPeer* peer_ = nullptr;
};

/// A forked child process; `body` runs there and its return value is the exit code.
/// The child never returns into the test (it leaves with _exit).
struct ChildProcess {
    int pid = -1;
    /// Parent reads the child's report here; the child writes it to `report_fd`.
    int from_child = -1;
    /// Parent writes here (the port, then "quit"); the child reads `command_fd`.
    int to_child = -1;

    static ChildProcess fork_child(const std::function<int(int command_fd, int report_fd)>& body);
    void send_line(const std::string& s) const;
    /// Lines the child wrote so far (non-blocking).
    bool read_lines(std::vector<std::string>& lines);
    /// Waits for the child to end; its exit code (-signal when killed).
    int wait();
    void kill_now();

    std::string partial_;
};

/// Reads one line from `fd` within `timeout_ms`; empty on timeout or end.
std::string read_line(int fd, int timeout_ms);
/// True when a line (or end of input) is waiting on `fd`.
bool readable(int fd);

/// Forwards UDP datagrams between clients and a server on 127.0.0.1, losing a share
/// of them and swapping the order of some, in both directions. Poll it in the loop.
class LossyRelay {
  public:
    LossyRelay(uint16_t server_port, double loss, double reorder, uint32_t seed);
    ~LossyRelay();
    uint16_t port() const { return port_; }
    void set_server_port(uint16_t p) { server_port_ = p; }
    void poll();
    uint64_t forwarded = 0, dropped = 0, reordered = 0;

  private:
    struct Held {
        std::vector<uint8_t> bytes;
        bool to_server;
    };
    void forward(const std::vector<uint8_t>& bytes, bool to_server);
    int sock_ = -1;     // clients talk to this one
    int upstream_ = -1; // this one talks to the server
    uint16_t port_ = 0;
    uint16_t server_port_ = 0;
    uint32_t client_addr_ = 0;
    uint16_t client_port_ = 0;
    uint64_t rng_;
    double loss_, reorder_;
    std::vector<Held> held_;
    double next_random();
};

} // namespace zk::test
