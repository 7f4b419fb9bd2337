/*
 * Fills in a ServiceConfig and runs the account service in one of two ways. The standalone path
 * takes its account from the online settings and its database from the options, the environment or
 * a default path, then blocks until a stop signal. The embedded path makes up an account, lets the
 * system pick the port and, only once the service has started, writes its address and account into
 * the game's online settings.
 */
#include "service/serve.hpp"

#include "engine/web/online_settings.hpp"

#include <sodium.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <pthread.h>
#include <sstream>
#include <thread>

namespace service {

namespace {

// False means the file could not be opened, and `out` then keeps its old value. An empty file
// still succeeds and gives an empty string.
bool read_file(const std::filesystem::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

std::filesystem::path version_page_file(const std::filesystem::path& given,
                                        const std::filesystem::path& content) {
    return given.empty() ? content / "online" / "version_page.html" : given;
}

// hardware_concurrency() may return 0 when the count is unknown, which becomes 2 workers; 4 cores
// give 4 and 16 give 8.
int default_workers() {
    const unsigned n = std::thread::hardware_concurrency();
    return static_cast<int>(n == 0 ? 2 : n > 8 ? 8 : n);
}

std::string random_token() {
    unsigned char bytes[18];
    randombytes_buf(bytes, sizeof bytes);
    // Keep '-' out of this alphabet: the embedded service joins two tokens as ID-PASSWORD, and the
    // dash between them must be the only one.
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    for (unsigned char b : bytes)
        s += alphabet[b % 62];
    return s;
}

} // namespace

std::filesystem::path default_database_path() {
    // A relative XDG_DATA_HOME is passed over and HOME decides. With neither usable, the file
    // lands in the working directory.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && x[0] == '/')
        return std::filesystem::path(x) / "zolvek" / "accounts.sqlite";
    if (const char* h = std::getenv("HOME"); h && *h)
        return std::filesystem::path(h) / ".local" / "share" / "zolvek" / "accounts.sqlite";
    return "accounts.sqlite";
}

int run_serve(const ServeOptions& o, std::ostream& out, std::ostream& err) {
    const zk::OnlineSettings settings = zk::load_online_settings();
    if (!settings.problem.empty()) err << "serve: " << settings.problem << "\n";
    const auto account = zk::parse_service_account(settings.service_account);
    if (!account) {
        err << "serve: no usable service account: set ZOLVEK_SERVICE_ACCOUNT (or "
               "\"service_account\" in "
            << (zk::config_dir() / "online.json").string() << ") to ID-PASSWORD\n";
        return 2;
    }
    ServiceConfig c;
    c.listen_host = o.host;
    c.port = o.port;
    c.database = o.database;
    if (c.database.empty())
        if (const char* d = std::getenv("ZOLVEK_ACCOUNT_DB"); d && *d) c.database = d;
    if (c.database.empty()) c.database = "sqlite:" + default_database_path().string();
    c.account_id = account->id;
    c.account_password = account->password;
    const auto page = version_page_file(o.version_page, o.content_dir);
    if (!read_file(page, c.version_page)) {
        err << "serve: cannot read the version page " << page.string() << "\n";
        return 2;
    }
    c.workers = o.workers > 0 ? o.workers : default_workers();
    c.throttle = o.throttle;
    std::mutex log_mutex;
    // Holds `err` and the mutex by reference, so both must outlive the service; `svc` is declared
    // later and so is destroyed first.
    c.log = [&](const std::string& line) {
        std::lock_guard lock(log_mutex);
        err << "serve: " << line << std::endl;
    };

    // The signals are taken by this thread alone (sigwait), so every thread the
    // service starts must have them blocked.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    // A new thread inherits its creator's mask, so this must come before start(). A thread without
    // the block could take SIGTERM with its default action and end the process before stop() runs.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    AccountService svc(c);
    if (!svc.start()) {
        err << "serve: " << svc.error() << "\n";
        return 1;
    }
    out << "listening on " << svc.address() << std::endl;
    int sig = 0;
    // A signal that arrived during start-up stays pending while blocked and is picked up here at
    // once.
    sigwait(&stop_signals, &sig);
    err << "serve: " << (sig == SIGTERM ? "SIGTERM" : "SIGINT") << ", shutting down" << std::endl;
    svc.stop();
    return 0;
}

std::unique_ptr<AccountService> start_embedded_service(const std::filesystem::path& content_dir,
                                                       const std::filesystem::path& database,
                                                       std::string& error) {
    ServiceConfig c;
    c.listen_host = "127.0.0.1";
    c.port = 0;
    c.database = "sqlite:" + database.string();
    // A service account made up for this run only: nothing secret is built in.
    c.account_id = random_token();
    c.account_password = random_token();
    if (!read_file(version_page_file({}, content_dir), c.version_page)) {
        error = "cannot read the version page in " + content_dir.string();
        return nullptr;
    }
    c.workers = 2;
    auto svc = std::make_unique<AccountService>(c);
    if (!svc->start()) {
        error = svc->error();
        return nullptr;
    }
    // Reached only after a successful start, so a failure leaves the settings untouched. The port
    // was 0, so the real address is known only now; loading first keeps the other settings as they
    // were.
    zk::OnlineSettings s = zk::load_online_settings();
    s.service_url = svc->address();
    s.service_account = c.account_id + "-" + c.account_password;
    zk::set_online_settings(s);
    return svc;
}

} // namespace service
