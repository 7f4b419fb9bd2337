/*
 * Gives online tests real processes and sockets to talk to: a throwaway PostgreSQL cluster, the
 * game's own service as a child process, and a port that stays silent. A cluster's conninfo can
 * serve as the service's database and the service's address goes to OnlineSettingsScope, after
 * which run_until and reply_of tick the engine until the client has its answer. The cluster and
 * service constructors report failure through ok(), so it has to be checked before use. Their
 * destructors stop the processes, so a cluster must outlive the service that uses it.
 */
#include "support/account_service.hpp"

#include "engine/web/online_settings.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

extern char** environ;

namespace zk_test {

namespace fs = std::filesystem;

TempFolder::TempFolder(const std::string& prefix) {
    std::string tmpl = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp fills in the X's in place. On failure path stays empty, and the destructor then
    // removes nothing.
    if (mkdtemp(tmpl.data())) path = tmpl;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
}

fs::path source_content() {
    return fs::path(ZOLVEK_SOURCE_DIR) / "content";
}

namespace {

int run_command(const std::string& cmd) {
    return std::system(cmd.c_str());
}

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

// ---------------------------------------------------------------------------

PgCluster::PgCluster() {
    const std::string bin = "/usr/lib/postgresql/15/bin/";
    if (!fs::exists(bin + "initdb")) {
        error_ = "PostgreSQL 15 is not installed (" + bin + "initdb)";
        return;
    }
    std::random_device rd;
    // A port from 20000 to 49999. With TCP switched off below, it only becomes part of the
    // socket's file name inside this cluster's own folder.
    port_ = 20000 + static_cast<int>(rd() % 30000);
    const std::string d = dir_.path.string();
    // initdb refuses to run as root: the cluster belongs to nobody.
    if (const passwd* pw = getpwnam("nobody")) {
        if (chown(d.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
            error_ = "cannot give " + d + " to nobody";
            return;
        }
    }
    const std::string as = getuid() == 0 ? "runuser -u nobody -- " : "";
    if (run_command(as + bin + "initdb -D " + d +
                    "/db -A trust -U postgres -E UTF8 --locale=C.UTF-8 >" + d +
                    "/initdb.log 2>&1") != 0) {
        error_ = "initdb failed: " + read_all(dir_.path / "initdb.log");
        return;
    }
    const std::string opts =
        "-k " + d + " -p " + std::to_string(port_) + " -c listen_addresses='' -c fsync=off";
    // -w makes pg_ctl return only once the server is ready, so ok_ means that connections can be
    // made.
    if (run_command(as + bin + "pg_ctl -D " + d + "/db -o \"" + opts + "\" -l " + d +
                    "/log -w start >/dev/null 2>&1") != 0) {
        error_ = "pg_ctl start failed: " + read_all(dir_.path / "log");
        return;
    }
    ok_ = true;
}

PgCluster::~PgCluster() {
    if (!ok_) return;
    const std::string as = getuid() == 0 ? "runuser -u nobody -- " : "";
    // Runs before dir_ is destroyed, so the server has stopped using the folder by the time it is
    // removed.
    run_command(as + "/usr/lib/postgresql/15/bin/pg_ctl -D " + dir_.path.string() +
                "/db -m fast -w stop >/dev/null 2>&1");
}

std::string PgCluster::conninfo() const {
    return "postgres:host=" + dir_.path.string() + " port=" + std::to_string(port_) +
           " dbname=postgres user=postgres";
}

// ---------------------------------------------------------------------------

ServiceProcess::ServiceProcess(const std::string& database, const std::string& account,
                               std::vector<std::string> extra) {
    const fs::path out = dir_.path / "stdout", err = dir_.path / "stderr";
    std::vector<std::string> args = {
        ZOLVEK_BINARY, "serve", "--content",  source_content().string(),
        "--port",      "0",     "--database", database};
    for (auto& e : extra)
        args.push_back(std::move(e));
    // argv holds pointers into the strings of args, so it is built only after the last push_back;
    // a later one could move the strings and leave the pointers dangling. envp follows the same
    // rule.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_strings;
    // An inherited account is dropped, so the child sees just the one given here.
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("ZOLVEK_SERVICE_ACCOUNT=", 0) != 0) env_strings.emplace_back(*e);
    env_strings.push_back("ZOLVEK_SERVICE_ACCOUNT=" + account);
    std::vector<char*> envp;
    for (auto& e : env_strings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, ZOLVEK_BINARY, &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return;
    pid_ = pid;
    // The service prints its address once it accepts requests.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        const std::string text = read_all(out);
        const size_t at = text.find("listening on http://127.0.0.1:");
        // The newline must have arrived too, or a half-written port could be read, such as 80 from
        // 8080.
        if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
            port_ =
                std::atoi(text.c_str() + at + std::string("listening on http://127.0.0.1:").size());
            return;
        }
        int status = 0;
        // The child ended before listening. It is reaped here, so pid_ is cleared to keep
        // terminate from signalling a number that may be reused. On a timeout pid_ stays set and
        // the destructor still stops the child.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

ServiceProcess::~ServiceProcess() {
    terminate();
}

int ServiceProcess::terminate() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ServiceProcess::log() const {
    return read_all(dir_.path / "stderr");
}

// ---------------------------------------------------------------------------

OnlineSettingsScope::OnlineSettingsScope(const std::string& address,
                                         const std::optional<std::string>& account,
                                         double timeout) {
    zk::OnlineSettings s;
    s.service_url = address;
    s.service_account = account;
    s.timeout_seconds = timeout;
    zk::set_online_settings(s);
}

OnlineSettingsScope::~OnlineSettingsScope() {
    // Clears the settings and doesn't bring back earlier ones, so an outer scope has no effect
    // once an inner one ends.
    zk::set_online_settings(std::nullopt);
}

bool run_until(zk::Engine& engine, const std::function<bool()>& done, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // done is tested first, so a condition that already holds costs no tick. The sleep lets real
    // time pass for the network; game time advances 8.3 ms a tick and may run faster.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        engine.tick(1.0f / 120.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::string reply_of(zk::Engine& engine, const useraccount::Operation& op) {
    // An operation still in flight has no reply yet: saying "" here would pass for the
    // empty reply of a failed transfer.
    if (!run_until(engine, [&] { return op.done(); })) {
        ADD_FAILURE() << "no reply within 20 s";
        return "(no reply)";
    }
    return op.reply();
}

// ---------------------------------------------------------------------------

SilentPort::SilentPort() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // The kernel completes connections in the backlog by itself, so a client can connect before
    // accepted() is ever called.
    listen(fd_, 16);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
}

SilentPort::~SilentPort() {
    for (int c : clients_)
        close(c);
    close(fd_);
}

// Drains the queue until the non-blocking accept fails. The sockets stay open until destruction,
// so clients see neither an answer nor a close, and the count is cumulative.
int SilentPort::accepted() {
    for (;;) {
        const int c = accept(fd_, nullptr, nullptr);
        if (c < 0) break;
        clients_.push_back(c);
    }
    return static_cast<int>(clients_.size());
}

} // namespace zk_test
