/*
 * Registers users, checks logins and reads or writes one data string per user, over an HTTP server
 * that listens on its own thread. start() opens the store, builds the throttle and the server and
 * binds the port before that thread begins; the POST routes hand their fields to handle(), which
 * checks the service account, then the name and password, then runs the operation. Request threads
 * share the store, the throttle and a semaphore that caps simultaneous password hashes. stop()
 * ends the listening before it releases the store, because the handlers use it.
 */
#include "service/account_service.hpp"

#include "engine/web/text_units.hpp"

#include <httplib.h>
#include <sodium.h>

#include <chrono>
#include <mutex>

namespace service {

namespace {

// The bytes are read as unsigned: with a signed char, UTF-8 bytes from 0x80 up would be negative,
// fall below 0x20 and make every accented name fail.
bool has_control(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

bool valid_name(const std::string& name) {
    const size_t units = zk::utf16_length(name);
    return zk::valid_utf8(name) && !has_control(name) && units >= kMinNameUnits &&
           units <= kMaxNameUnits;
}

// The upper limit counts bytes and the lower one 16-bit units: six Cyrillic letters are 12 bytes
// but just reach the minimum of 6.
bool valid_password(const std::string& pass) {
    return zk::valid_utf8(pass) && pass.find('\0') == std::string::npos &&
           pass.size() <= kMaxPasswordBytes && zk::utf16_length(pass) >= kMinPasswordUnits;
}

// A NUL is refused because the PostgreSQL store passes the text as a C string, which would end at
// that byte. Empty data is accepted.
bool valid_data(const std::string& data) {
    return data.size() <= kMaxDataBytes && zk::valid_utf8(data) &&
           data.find('\0') == std::string::npos;
}

/// A fixed-size digest of a secret, so comparing two secrets takes the same time
/// whatever their lengths and contents.
std::array<unsigned char, 32> digest(const std::string& s) {
    std::array<unsigned char, 32> out{};
    crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(s.data()),
                       s.size(), nullptr, 0);
    return out;
}

} // namespace

AccountService::AccountService(ServiceConfig config) : config_(std::move(config)) {
    static std::once_flag once;
    std::call_once(once, [] {
        // sodium_init() returns 1 when the library is already initialised, so only a negative
        // value is a failure.
        if (sodium_init() < 0) std::abort(); // no usable randomness: nothing safe can run
    });
    // Zero in either cost field means "use the default"; both are filled in here, before any
    // password can be hashed.
    if (config_.hash_ops == 0) config_.hash_ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    if (config_.hash_memory == 0) config_.hash_memory = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    // At least one place is needed, or the first hash would wait for ever on the semaphore.
    if (config_.workers < 1) config_.workers = 1;
    hashing_ = std::make_unique<std::counting_semaphore<>>(config_.workers);
}

// The listening thread must be joined before thread_ is destroyed, since destroying a joinable
// std::thread ends the program.
AccountService::~AccountService() {
    stop();
}

void AccountService::say(const std::string& line) const {
    // The log callback is optional, and calling an empty std::function would throw.
    if (config_.log) config_.log(line);
}

std::string AccountService::address() const {
    // Uses the port actually bound, so with a configured port of 0 the result is meaningful only
    // after start() has succeeded.
    return "http://" + config_.listen_host + ":" + std::to_string(port_);
}

bool AccountService::account_ok(const std::string& id, const std::string& password) const {
    // Without a configured account every request is refused, instead of an empty id and password
    // matching the empty settings.
    if (config_.account_id.empty() || config_.account_password.empty()) return false;
    const auto a = digest(id), b = digest(config_.account_id);
    const auto c = digest(password), d = digest(config_.account_password);
    const bool id_ok = sodium_memcmp(a.data(), b.data(), a.size()) == 0;
    const bool pass_ok = sodium_memcmp(c.data(), d.data(), c.size()) == 0;
    // Both comparisons have already run, and & does not short-circuit, so a wrong id takes the
    // same path as a wrong password.
    return id_ok & pass_ok;
}

namespace {

/// Holds one of the hash workers' places for a scope.
struct HashingPlace {
    std::counting_semaphore<>& s;
    explicit HashingPlace(std::counting_semaphore<>& sem) : s(sem) { s.acquire(); }
    ~HashingPlace() { s.release(); }
};

} // namespace

// Returns the hash as text that also carries its salt and costs, or an empty string when hashing
// fails, for example for lack of memory. Waits for a free hashing place first.
std::string AccountService::hash_password(const std::string& password) const {
    HashingPlace place(*hashing_);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), config_.hash_ops,
                          config_.hash_memory) != 0)
        return {};
    return out;
}

bool AccountService::password_matches(const std::string& hash, const std::string& password) const {
    HashingPlace place(*hashing_);
    // The costs are read from the stored hash, so changing hash_ops or hash_memory leaves existing
    // users able to log in.
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string AccountService::handle(const std::string& path,
                                   const std::function<std::string(const char*)>& raw,
                                   const std::string& client) {
    // Form values are escaped text: undo that once more.
    const auto field = [&](const char* name) { return zk::url_unescape(raw(name)); };
    const std::string id = field("databaseId"), account_pass = field("databasePass");
    // The lengths are checked first, which bounds the text that account_ok() has to digest.
    if (id.size() > kMaxAccountBytes || account_pass.size() > kMaxAccountBytes ||
        !account_ok(id, account_pass))
        return "Error";
    const std::string user = field("playerUser"), pass = field("playerPass");
    if (!valid_name(user) || !valid_password(pass)) return "Error";

    if (path == "/RegisterUser") {
        const std::string data = field("playerData");
        if (!valid_data(data)) return "Error";
        StoreResult r;
        // Only the existence of the name matters here; asking before hashing spares the costly
        // hash for a name already in use. NotFound is the result that lets registration go on.
        if (store_->password_hash(user, r); r == StoreResult::Ok) return "UserError";
        if (r == StoreResult::Failed) return "Error";
        const std::string hash = hash_password(pass);
        if (hash.empty()) return "Error";
        switch (store_->create(user, hash, data)) {
        case StoreResult::Ok:
            return "Success";
        // Another request may have registered the same name since the lookup above; the store then
        // reports Taken and the reply is the same.
        case StoreResult::Taken:
            return "UserError";
        default:
            return "Error";
        }
    }

    // The other three operations check the user's password first.
    // A held-back login says so ("Throttled", a failure to the game); the data
    // operations answer their usual "Error", which is never taken for data.
    Throttle::Attempt attempt = throttle_->admit(user, client);
    // A refused attempt ends here, before the store is read or a hashing place is taken.
    if (!attempt) return path == "/LoginUser" ? "Throttled" : "Error";
    StoreResult r;
    const auto hash = store_->password_hash(user, r);
    if (r == StoreResult::NotFound) {
        attempt.wrong();
        return path == "/LoginUser" ? "UserError" : "Error";
    }
    // NotFound was handled above, so a missing hash now means the lookup itself failed.
    if (!hash) return "Error"; // a database failure counts neither way
    if (!password_matches(*hash, pass)) {
        attempt.wrong();
        // Asked after wrong(), so the failure that has just been counted is included in the
        // answer.
        if (!throttle_->allowed(user, client))
            say("wrong passwords: further attempts for this name or address are held back");
        return path == "/LoginUser" ? "PassError" : "Error";
    }
    attempt.right();

    if (path == "/LoginUser") return "Success";
    if (path == "/GetUserData") {
        const auto data = store_->data(user, r);
        return data ? zk::url_escape(*data) : "Error";
    }
    if (path == "/SetUserData") {
        const std::string data = field("playerData");
        if (!valid_data(data)) return "Error";
        return store_->set_data(user, data) == StoreResult::Ok ? "Success" : "Error";
    }
    return "Error";
}

bool AccountService::start() {
    // A second call while the service runs changes nothing.
    if (running_) return true;
    // The store is asked for as many connections as there are hash workers.
    store_ = open_user_store(config_.database, config_.workers, error_);
    if (!store_) return false;
    throttle_ = std::make_unique<Throttle>(config_.throttle);
    server_ = std::make_unique<httplib::Server>();
    // With 4 workers this gives 32 threads; with 1 worker the product is 8 and the floor of 16
    // applies.
    const int workers = config_.workers, threads = connection_threads(workers);
    server_->new_task_queue = [threads] {
        return new httplib::ThreadPool(static_cast<size_t>(threads));
    };
    server_->set_payload_max_length(kMaxRequestBytes);
    server_->set_read_timeout(10, 0);
    server_->set_write_timeout(10, 0);
    // Idle connections are closed soon, so a stop never waits long for them.
    server_->set_keep_alive_timeout(2);

    for (const char* path : {"/RegisterUser", "/LoginUser", "/GetUserData", "/SetUserData"}) {
        const std::string p = path;
        server_->Post(path, [this, p](const httplib::Request& req, httplib::Response& res) {
            // Stays the answer unless the content type begins with the form type; as a prefix test
            // it also accepts a trailing "; charset=UTF-8".
            std::string reply = "Error";
            // Only a URL-encoded form is read; anything else gets "Error".
            if (req.get_header_value("Content-Type")
                    .rfind("application/x-www-form-urlencoded", 0) == 0) {
                reply = handle(
                    p,
                    [&req](const char* name) {
                        // A missing field reads as empty text, which is too short to pass as a
                        // name or password.
                        return req.has_param(name) ? req.get_param_value(name) : std::string();
                    },
                    req.remote_addr);
            }
            res.set_content(reply, "text/plain; charset=utf-8");
        });
    }
    const std::string page = config_.version_page;
    server_->Get("/version", [page](const httplib::Request&, httplib::Response& res) {
        res.set_content(page, "text/html; charset=utf-8");
    });

    // The two calls report differently, one with a port number and the other with a bool; both are
    // brought to one form, where a value of 0 or less means failure.
    if (config_.port == 0) {
        port_ = server_->bind_to_any_port(config_.listen_host);
    } else {
        port_ = server_->bind_to_port(config_.listen_host, config_.port) ? config_.port : -1;
    }
    if (port_ <= 0) {
        error_ = "cannot listen on " + config_.listen_host + ":" + std::to_string(config_.port);
        // running_ is still false here, so stop() would do nothing; the server and the store are
        // released by hand, and start() may be tried again.
        server_.reset();
        store_.reset();
        return false;
    }
    running_ = true;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // A stop before the listening loop has begun would be missed and leave the loop
    // running for ever, so start returns only once it runs.
    for (int i = 0; i < 5000 && !server_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    say("account service on " + address() + ", users in " + store_->describe() + ", " +
        std::to_string(workers) + " hash workers, " + std::to_string(threads) +
        " connection threads");
    return true;
}

void AccountService::stop() {
    // The exchange lets a single caller do the teardown; a repeated stop, or the destructor after
    // one, returns at once.
    if (!running_.exchange(false)) return;
    // Stopping the server makes listen_after_bind() return, which is what lets the join below
    // finish.
    server_->stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
    store_.reset();
    say("account service stopped");
}

} // namespace service
