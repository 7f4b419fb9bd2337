#pragma once
// The real account service for tests: the game binary's `serve` verb started as a
// child process on a free loopback port (users in SQLite or in a throwaway
// PostgreSQL cluster), and helpers that drive the game's client against it.

#include "engine/core/engine.hpp"
#include "game/online/user_account.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zk_test {

/// A folder removed with the object.
struct TempFolder {
    std::filesystem::path path;
    explicit TempFolder(const std::string& prefix = "zolvek-test");
    ~TempFolder();
};

/// A PostgreSQL cluster of its own in a temporary folder, run as `nobody` and reached
/// through a socket in that folder only (no TCP). Stopped and removed with the object.
class PgCluster {
  public:
    PgCluster();
    ~PgCluster();
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    /// A libpq connection string for the cluster's "postgres" database.
    std::string conninfo() const;

  private:
    TempFolder dir_{"zolvek-pg"};
    int port_ = 0;
    bool ok_ = false;
    std::string error_;
};

/// `zolvek serve` as a child process.
class ServiceProcess {
  public:
    /// `database` as for --database; `extra` more arguments; the service account given
    /// through the environment.
    ServiceProcess(const std::string& database, const std::string& account,
                   std::vector<std::string> extra = {});
    ~ServiceProcess();
    bool ok() const { return port_ > 0; }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }
    /// Sends SIGTERM and waits; the exit code (-1 when it died otherwise).
    int terminate();
    /// What it wrote to stderr so far.
    std::string log() const;

  private:
    TempFolder dir_{"zolvek-svc"};
    int pid_ = -1, port_ = 0;
};

/// Points the game's online settings at `address` with `account` for the object's life.
struct OnlineSettingsScope {
    OnlineSettingsScope(const std::string& address, const std::optional<std::string>& account,
                        double timeout = 15);
    ~OnlineSettingsScope();
};

/// Runs frames of `engine` (1/120 s each, real time passing) until `done` or `seconds`
/// of real time; true when done.
bool run_until(zk::Engine& engine, const std::function<bool()>& done, double seconds = 20);

/// Waits for one operation's reply, running frames; a test failure when none comes
/// within 20 s.
std::string reply_of(zk::Engine& engine, const useraccount::Operation& op);

/// A loopback port that accepts connections and never answers.
class SilentPort {
  public:
    SilentPort();
    ~SilentPort();
    int port() const { return port_; }
    /// Connections accepted so far (accepting them without reading).
    int accepted();

  private:
    int fd_ = -1, port_ = 0;
    std::vector<int> clients_;
};

/// The content folder of the source tree.
std::filesystem::path source_content();

} // namespace zk_test
