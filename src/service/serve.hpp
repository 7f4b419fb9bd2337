#pragma once
// Running the account service: as its own program (`zolvek serve`, until SIGTERM or
// SIGINT) or embedded in the game on loopback when no service address is configured.

#include "service/account_service.hpp"

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>

namespace service {

struct ServeOptions {
    std::string host = "127.0.0.1";
    int port = 8080;
    /// Empty: ZOLVEK_ACCOUNT_DB, else the SQLite file default_database_path().
    std::string database;
    /// Empty: content/online/version_page.html.
    std::filesystem::path version_page;
    std::filesystem::path content_dir;
    int workers = 0; // 0: one per core, at most 8
    ThrottleLimits throttle;
};

/// $XDG_DATA_HOME/zolvek/accounts.sqlite, else ~/.local/share/zolvek/accounts.sqlite.
std::filesystem::path default_database_path();

/// Serves until SIGTERM or SIGINT, then shuts down cleanly. The service account comes
/// from the same setting the game reads (ZOLVEK_SERVICE_ACCOUNT or online.json).
/// Prints "listening on ADDRESS" once it accepts requests. Returns the exit code.
int run_serve(const ServeOptions& options, std::ostream& out, std::ostream& err);

/// Starts a service on 127.0.0.1 (any free port) with a service account made up for
/// this run, and points the game's online settings at it. Null (with `error`) when it
/// cannot start.
std::unique_ptr<AccountService> start_embedded_service(const std::filesystem::path& content_dir,
                                                       const std::filesystem::path& database,
                                                       std::string& error);

} // namespace service
