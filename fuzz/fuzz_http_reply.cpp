// HTTP replies as the game's web client reads them, from a server on loopback. Each
// run makes three requests: an honest reply that keeps its connection open, then the
// input as the raw reply to the second request (usually read on the kept connection),
// after which the server closes, then an honest reply on a fresh connection. The
// first input byte picks who reads the second reply: the web layer itself (a GET),
// the version check (the VersionTest component's page), or one of the four account
// operations (a form POST, the reply unescaped once). Whatever the bytes, every
// request must end (no hang), a reply that is no failure has a status from 200 to 399, no
// body is longer than the bytes sent, the version verdict follows the page length,
// and the third request gets exactly its own reply: nothing of a broken reply may
// leak into the next request.

#include "fuzz/support/fuzz_target.hpp"

#include "engine/core/engine.hpp"
#include "engine/web/online_settings.hpp"
#include "engine/web/web_client.hpp"
#include "game/online/user_account.hpp"
#include "game/online/version_test.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace {

std::string honest_reply(const std::string& body, bool close) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
           std::to_string(body.size()) + (close ? "\r\nConnection: close" : "") + "\r\n\r\n" +
           body;
}

/// The loopback server: one thread, every connection polled, each request answered
/// once it is whole: "/first" honestly (kept open), "/last" honestly (then closed),
/// any other with the run's raw bytes (then closed).
class ReplyServer {
  public:
    ReplyServer() {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            listen(listen_, 64) != 0 || pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
            zk::fuzz::fault("cannot open a loopback server");
        socklen_t len = sizeof a;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~ReplyServer() {
        const char c = 0;
        (void)!write(wake_[1], &c, 1);
        thread_.join();
        for (auto& [fd, buffer] : clients_)
            close(fd);
        close(listen_);
        close(wake_[0]);
        close(wake_[1]);
    }
    int port() const { return port_; }

    /// Starts a run: `raw` is the reply to every request but "/first" and "/last".
    void begin(std::string raw) {
        std::lock_guard lock(m_);
        raw_ = std::move(raw);
    }

  private:
    /// Whether `buffer` holds a whole request; its length then.
    static size_t request_length(const std::string& buffer) {
        const size_t end = buffer.find("\r\n\r\n");
        if (end == std::string::npos) return 0;
        std::string head = buffer.substr(0, end);
        std::transform(head.begin(), head.end(), head.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        size_t body = 0;
        if (const size_t at = head.find("\r\ncontent-length:"); at != std::string::npos)
            body = std::strtoul(head.c_str() + at + 17, nullptr, 10);
        const size_t total = end + 4 + body;
        return buffer.size() >= total ? total : 0;
    }

    static void send_all(int fd, const std::string& bytes) {
        for (size_t at = 0; at < bytes.size();) {
            const ssize_t n = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return;
            at += static_cast<size_t>(n);
        }
    }

    /// Answers one whole request by its path; false when the connection is to be
    /// closed. (Paths, not counts: curl sends a request again on a fresh connection
    /// when a kept one turns out closed before any reply.)
    bool answer(int fd, const std::string& request) {
        const std::string line = request.substr(0, request.find("\r\n"));
        if (line.find(" /first ") != std::string::npos) {
            send_all(fd, honest_reply("reply first", false));
            return true;
        }
        if (line.find(" /last ") != std::string::npos) {
            send_all(fd, honest_reply("reply last", true));
            return false;
        }
        std::lock_guard lock(m_);
        send_all(fd, raw_);
        return false;
    }

    void serve() {
        for (;;) {
            std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listen_, POLLIN, 0}};
            for (auto& [fd, buffer] : clients_)
                fds.push_back({fd, POLLIN, 0});
            if (poll(fds.data(), fds.size(), -1) < 0) continue;
            if (fds[0].revents) return;
            if (fds[1].revents & POLLIN) {
                const int c = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) {
                    const int one = 1;
                    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    clients_[c];
                }
            }
            for (size_t i = 2; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                const int fd = fds[i].fd;
                char chunk[16384];
                const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
                bool keep = n > 0;
                if (keep) {
                    std::string& buffer = clients_[fd];
                    buffer.append(chunk, static_cast<size_t>(n));
                    while (keep) {
                        const size_t len = request_length(buffer);
                        if (len == 0) break;
                        const std::string request = buffer.substr(0, len);
                        buffer.erase(0, len);
                        keep = answer(fd, request);
                    }
                }
                if (!keep) {
                    close(fd);
                    clients_.erase(fd);
                }
            }
        }
    }

    int listen_ = -1, port_ = 0, wake_[2] = {-1, -1};
    std::thread thread_;
    std::map<int, std::string> clients_; // open connections and what they have sent
    std::mutex m_;
    std::string raw_;
};

ReplyServer& server() {
    static ReplyServer s;
    return s;
}

/// Runs frames until `done` or a deadline well past the client's own timeout.
template <class Done>
void run_until(zk::Engine& engine, Done done, const char* what) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            zk::fuzz::fault(std::string(what) + " never ended");
        engine.tick(1.0f / 120.0f);
    }
}

void check_request(const zk::WebRequest& r, size_t sent, const char* what) {
    if (r.text().size() > sent)
        zk::fuzz::fault(std::string(what) + ": a body longer than the reply it came in");
    if (!r.failed() && (r.status() < 200 || r.status() >= 400))
        zk::fuzz::fault(std::string(what) + ": status " + std::to_string(r.status()) +
                        " taken for success");
}

} // namespace

ZK_FUZZ_TARGET(http_reply) {
    if (size == 0) return 0;
    ReplyServer& s = server();
    const std::string raw(reinterpret_cast<const char*>(data) + 1, size - 1);
    s.begin(raw);
    const std::string base = "http://127.0.0.1:" + std::to_string(s.port());
    zk::OnlineSettings settings;
    settings.service_url = base;
    settings.service_account = "fuzz-account";
    settings.version_url = base + "/version";
    settings.timeout_seconds = 2;
    zk::set_online_settings(settings);
    {
        zk::Engine engine{zk::EngineConfig{}};
        auto& web = engine.subsystem<zk::WebSubsystem>();
        web.wait_for_replies = true;

        const auto first = web.get(base + "/first");
        run_until(engine, [&] { return first->done(); }, "the first request");
        if (first->failed() || first->text() != "reply first")
            zk::fuzz::fault("the first, honest reply was read as '" + first->text() + "' (" +
                            first->error() + ")");

        switch (data[0] % 6) {
        case 0: { // the raw request as the web layer hands it on
            const auto page = web.get(base + "/page");
            run_until(engine, [&] { return page->done(); }, "a page request");
            check_request(*page, raw.size(), "a page request");
            break;
        }
        case 1: { // the version check reading it as its page
            auto& v = engine.create_object("Version").add_component<VersionTest>();
            engine.tick(1.0f / 120.0f); // starts the check
            run_until(engine, [&] { return web.in_flight() == 0; }, "the version check");
            engine.tick(1.0f / 120.0f); // the check takes the finished download
            engine.tick(1.0f / 120.0f);
            if (v.TrueVersion > static_cast<float>(raw.size()))
                zk::fuzz::fault("a version page longer than the reply it came in");
            if (v.TrueVersion != 0 && (v.panduan == 1) != (v.TrueVersion >= v.shuzhi))
                zk::fuzz::fault("a version verdict that does not follow the page length");
            break;
        }
        default: { // an account operation reading it as its reply
            const std::string user = "tank", pass = "secret", text = "Hello World";
            useraccount::Operation op;
            switch (data[0] % 6) {
            case 2:
                op = useraccount::LoginUser(engine, user, pass);
                break;
            case 3:
                op = useraccount::RegisterUser(engine, user, pass, text);
                break;
            case 4:
                op = useraccount::GetUserData(engine, user, pass);
                break;
            default:
                op = useraccount::SetUserData(engine, user, pass, text);
                break;
            }
            run_until(engine, [&] { return op.done(); }, "an account operation");
            if (op.reply().size() > raw.size())
                zk::fuzz::fault("an account reply longer than the bytes it came in");
            break;
        }
        }

        const auto last = web.get(base + "/last");
        run_until(engine, [&] { return last->done(); }, "the request after the reply");
        if (last->failed() || last->text() != "reply last")
            zk::fuzz::fault("the request after the reply read '" + last->text() + "' (" +
                            last->error() + "), not its own reply");
    }
    zk::set_online_settings(std::nullopt);
    return 0;
}
