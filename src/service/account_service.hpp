#pragma once
// The user-account web service the game's login screen talks to. It answers the
// four form POSTs "/RegisterUser", "/LoginUser", "/GetUserData" and "/SetUserData"
// with the reply words the game knows, and serves the version page at "/version".
//
// Every request must carry the configured service account ("databaseId",
// "databasePass"), else the reply is "Error". Form values arrive escaped once more
// than plain text (the client escapes them before the form encoding), so they are
// unescaped once after the form is decoded; replies are escaped once, which the
// client undoes. Passwords are kept only as argon2id hashes and never logged;
// wrong passwords are throttled per name and per address ("Throttled").

#include "service/throttle.hpp"
#include "service/user_store.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <semaphore>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace service {

struct ServiceConfig {
    std::string listen_host = "127.0.0.1";
    int port = 0; // 0: any free port
    /// "sqlite:FILE" or a PostgreSQL address (see open_user_store).
    std::string database;
    /// The service account clients must send.
    std::string account_id, account_password;
    /// The version page's text (served as it is).
    std::string version_page;
    /// Password hashes computed at once (each takes ~60 ms and 64 MiB); requests that
    /// need one wait their turn. Connections are served by more threads than this
    /// (connection_threads()), since a client may keep its connection open between
    /// requests and an idle connection must not hold up anyone else's request.
    int workers = 4;
    ThrottleLimits throttle;
    /// argon2id cost (libsodium's "interactive" limits by default).
    unsigned long long hash_ops = 0;
    size_t hash_memory = 0;
    /// Where lines go (never a password or the service account's password).
    std::function<void(const std::string&)> log;
};

/// Accepted lengths: names in 16-bit units, the rest in bytes after decoding. A whole
/// request body may hold at most 8 KiB (the HTTP library's limit for URL-encoded
/// forms); a larger one is answered with status 413, which the game takes as a failure.
inline constexpr size_t kMaxNameUnits = 32, kMinNameUnits = 4;
inline constexpr size_t kMaxPasswordBytes = 128, kMinPasswordUnits = 6;
inline constexpr size_t kMaxDataBytes = 4096;
inline constexpr size_t kMaxAccountBytes = 256;
inline constexpr size_t kMaxRequestBytes = 8192;

/// Threads serving connections for `workers` hash workers.
inline int connection_threads(int workers) {
    return workers * 8 > 16 ? workers * 8 : 16;
}

class AccountService {
  public:
    explicit AccountService(ServiceConfig config);
    ~AccountService();
    AccountService(const AccountService&) = delete;
    AccountService& operator=(const AccountService&) = delete;

    /// Opens the database and starts listening on a thread of its own; false with
    /// error() set when it cannot.
    bool start();
    /// Stops accepting, finishes the requests in hand, closes the database.
    void stop();
    int port() const { return port_; }
    const std::string& error() const { return error_; }
    /// "http://HOST:PORT".
    std::string address() const;

    /// Handles one decoded form (exposed for the fuzz and unit tests).
    std::string handle(const std::string& path,
                       const std::function<std::string(const char*)>& field,
                       const std::string& client_address);

  private:
    bool account_ok(const std::string& id, const std::string& password) const;
    std::string hash_password(const std::string& password) const;
    bool password_matches(const std::string& hash, const std::string& password) const;
    void say(const std::string& line) const;

    ServiceConfig config_;
    std::unique_ptr<UserStore> store_;
    std::unique_ptr<Throttle> throttle_;
    std::unique_ptr<std::counting_semaphore<>> hashing_; // `workers` places
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::string error_;
    std::atomic<bool> running_{false};
};

} // namespace service
