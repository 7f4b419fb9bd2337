/*
 * Supplies the far ends for network tests: a bare ENet client that records raw messages, a forked
 * child process driven by text lines over pipes, and a UDP relay that drops and reorders
 * datagrams. None of them runs a thread of its own: RawClient receives only in service and
 * LossyRelay passes traffic only in poll, so a test has to keep calling these while it waits. A
 * client that connects to the relay's port instead of the server's has its traffic disturbed in
 * both directions.
 */
#include "support/net_peers.hpp"

#include <enet/enet.h>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace zk::test {

RawClient::RawClient(uint16_t port) {
    enet_initialize();
    host_ = enet_host_create(nullptr, 1, net::kChannelCount, 0, 0);
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = port;
    // Only starts the handshake; connected turns true in a later service call.
    peer_ = enet_host_connect(host_, &a, net::kChannelCount, 0);
}

RawClient::~RawClient() {
    if (peer_ && connected && !disconnected) {
        enet_peer_disconnect_now(peer_, 0);
    }
    if (host_) enet_host_destroy(host_);
}

void RawClient::service(int wait_ms) {
    ENetEvent e;
    int wait = wait_ms;
    while (enet_host_service(host_, &e, wait) > 0) {
        wait = 0;
        if (e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
        if (e.type == ENET_EVENT_TYPE_DISCONNECT) disconnected = true;
        if (e.type == ENET_EVENT_TYPE_RECEIVE) {
            const uint8_t* d = e.packet->data;
            const size_t n = e.packet->dataLength;
            ++packets;
            if (n > 0 && d[0] == static_cast<uint8_t>(net::MsgType::Batch)) {
                // One packet of several messages: keep them one by one.
                net::NetReader r(d + 1, n - 1);
                uint32_t count = 0, len = 0;
                r.read_packed_u32(count);
                for (uint32_t i = 0; i < count && r.read_packed_u32(len); ++i) {
                    // The start is saved before read_sub moves the cursor past the message. A
                    // batch with messages of 3 and 5 bytes adds two entries to received but one to
                    // packets; a length that read_sub refuses ends the loop.
                    const uint8_t* at = r.cursor();
                    net::NetReader inner(nullptr, 0);
                    if (!r.read_sub(len, inner)) break;
                    received.emplace_back(at, at + len);
                }
            } else {
                received.emplace_back(d, d + n);
            }
            enet_packet_destroy(e.packet);
        }
    }
}

void RawClient::send(const net::NetWriter& w, uint8_t channel) {
    // Channel 0 is sent reliably, the others without resends. ENet owns the packet once it is
    // queued.
    ENetPacket* p =
        enet_packet_create(w.data(), w.size(), channel == 0 ? ENET_PACKET_FLAG_RELIABLE : 0);
    enet_peer_send(peer_, channel, p);
    enet_host_flush(host_);
}

void RawClient::hello(uint32_t version) {
    net::NetWriter w;
    w.write_u8(static_cast<uint8_t>(net::MsgType::Hello));
    w.write_bytes(reinterpret_cast<const uint8_t*>(net::kMagic), 4);
    w.write_packed_u32(version);
    send(w);
}

void RawClient::command(uint32_t command_id, uint32_t net_id, const net::NetWriter& args) {
    net::NetWriter w;
    w.write_u8(static_cast<uint8_t>(net::MsgType::Command));
    w.write_packed_u32(command_id);
    w.write_packed_u32(net_id);
    w.write_bytes(args);
    send(w);
}

// ---------------------------------------------------------------------------

ChildProcess ChildProcess::fork_child(const std::function<int(int, int)>& body) {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) throw std::runtime_error("pipe");
    ChildProcess c;
    c.pid = fork();
    if (c.pid == 0) {
        // Each side closes the ends it doesn't use; a spare write end left open would keep the
        // reader from ever seeing end of file.
        close(down[1]);
        close(up[0]);
        int code = 1;
        try {
            code = body(down[0], up[1]);
        } catch (...) {
            code = 3;
        }
        // _exit skips the exit handlers and static destructors copied from the test process.
        _exit(code);
    }
    close(down[0]);
    close(up[1]);
    c.to_child = down[1];
    c.from_child = up[0];
    fcntl(c.from_child, F_SETFL, fcntl(c.from_child, F_GETFL) | O_NONBLOCK);
    return c;
}

void ChildProcess::send_line(const std::string& s) const {
    const std::string line = s + "\n";
    [[maybe_unused]] auto n = write(to_child, line.data(), line.size());
}

bool ChildProcess::read_lines(std::vector<std::string>& lines) {
    char buf[512];
    bool got = false;
    for (;;) {
        const ssize_t n = read(from_child, buf, sizeof buf);
        if (n <= 0) break;
        partial_.append(buf, static_cast<size_t>(n));
    }
    size_t nl;
    // Only whole lines are handed out: if ab, a newline and cd arrive, the caller gets ab, and cd
    // stays in partial_ until its newline comes.
    while ((nl = partial_.find('\n')) != std::string::npos) {
        lines.push_back(partial_.substr(0, nl));
        partial_.erase(0, nl + 1);
        got = true;
    }
    return got;
}

int ChildProcess::wait() {
    if (pid <= 0) return -1;
    int status = 0;
    // Blocks until the child exits, with the pipes still open, so a child that reads until end of
    // file has to be told to stop first. A killed child gives the negative signal number, -9 for
    // SIGKILL.
    waitpid(pid, &status, 0);
    pid = -1;
    close(to_child);
    close(from_child);
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return WEXITSTATUS(status);
}

void ChildProcess::kill_now() {
    // Doesn't reap the child; wait() is still needed for that and to close the pipes.
    if (pid > 0) ::kill(pid, SIGKILL);
}

// Takes one byte at a time so that nothing after the newline is consumed. The timeout applies to
// each byte, not to the line, and on timeout or end of file the partial text is returned, so an
// empty result need not mean an empty line.
std::string read_line(int fd, int timeout_ms) {
    std::string s;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, timeout_ms) > 0) {
        char ch;
        if (read(fd, &ch, 1) != 1) break;
        if (ch == '\n') return s;
        s += ch;
    }
    return s;
}

bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

// ---------------------------------------------------------------------------

namespace {
int udp_socket(uint16_t port, uint16_t& bound) {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    bound = ntohs(a.sin_port);
    fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
    return s;
}
} // namespace

LossyRelay::LossyRelay(uint16_t server_port, double loss, double reorder, uint32_t seed)
    : server_port_(server_port), rng_(seed * 2654435761ull + 1), loss_(loss), reorder_(reorder) {
    sock_ = udp_socket(0, port_);
    uint16_t unused;
    upstream_ = udp_socket(0, unused);
}

LossyRelay::~LossyRelay() {
    close(sock_);
    close(upstream_);
}

// Xorshift, giving 0 to 0.999999, so a rate of 0 never triggers and 1 always does. A zero state
// would stay zero for good; the + 1 in the constructor prevents that, even for seed 0.
double LossyRelay::next_random() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 7;
    rng_ ^= rng_ << 17;
    return static_cast<double>(rng_ % 1000000) / 1e6;
}

void LossyRelay::forward(const std::vector<uint8_t>& bytes, bool to_server) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    if (to_server) {
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(server_port_);
        sendto(upstream_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        if (!client_port_) return;
        a.sin_addr.s_addr = client_addr_;
        a.sin_port = htons(client_port_);
        sendto(sock_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ++forwarded;
}

void LossyRelay::poll() {
    uint8_t buf[4096];
    for (int side = 0; side < 2; ++side) {
        const bool to_server = side == 0;
        for (;;) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = recvfrom(to_server ? sock_ : upstream_, buf, sizeof buf, 0,
                                       reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0) break;
            if (to_server) {
                // Replies go to whoever sent last, so one relay serves one client.
                client_addr_ = from.sin_addr.s_addr;
                client_port_ = ntohs(from.sin_port);
            }
            std::vector<uint8_t> bytes(buf, buf + n);
            if (next_random() < loss_) {
                ++dropped;
                continue;
            }
            if (next_random() < reorder_) {
                // Held back: it goes out after the next datagram that passes this way.
                held_.push_back({std::move(bytes), to_server});
                ++reordered;
                continue;
            }
            forward(bytes, to_server);
            // Releases datagrams held for the same direction, oldest first: with A and B held, C
            // going through gives C, A, B. They aren't drawn again, and without further traffic
            // they stay held.
            for (auto it = held_.begin(); it != held_.end();)
                if (it->to_server == to_server) {
                    forward(it->bytes, to_server);
                    it = held_.erase(it);
                } else {
                    ++it;
                }
        }
    }
}

} // namespace zk::test
