#pragma once
// Where the game's online services are and how it may reach them. Read from the
// environment, else from online.json in the user's configuration folder
// ($XDG_CONFIG_HOME/zolvek, else ~/.config/zolvek); a run (the embedded account
// service, a test) may put its own values in place for the whole process.
//
//   ZOLVEK_SERVICE_URL        "service_url"         account service base address
//   ZOLVEK_SERVICE_ACCOUNT    "service_account"     service account, "id-password"
//   ZOLVEK_VERSION_URL        "version_url"         version page (default: service + /version)
//   ZOLVEK_WEB_TIMEOUT        "timeout_seconds"     seconds a request may take (default 15)
//   ZOLVEK_ALLOW_INSECURE_HTTP "allow_insecure_http" plain HTTP beyond loopback (default no)

#include <filesystem>
#include <optional>
#include <string>

namespace zk {

struct OnlineSettings {
    std::string service_url;
    /// The service account as written ("id-password"); nullopt when nothing is configured.
    std::optional<std::string> service_account;
    std::string version_url;
    double timeout_seconds = 15;
    bool allow_insecure_http = false;
    /// What was wrong with the settings file, if anything (reported, never fatal).
    std::string problem;

    /// The version page: version_url, else the service's "/version", else empty.
    std::string version_page() const;
};

/// The configuration folder ($XDG_CONFIG_HOME/zolvek, else $HOME/.config/zolvek).
std::filesystem::path config_dir();
/// Reads the settings from the environment and the settings file.
OnlineSettings load_online_settings();
/// The settings in force: those put in place by set_online_settings, else load_online_settings().
OnlineSettings online_settings();
/// Puts settings in place for the whole process (nullopt: back to reading them).
void set_online_settings(std::optional<OnlineSettings> settings);

/// The service account split into its identifier and password. Missing, empty, "0",
/// or not exactly two non-empty parts around '-' gives nullopt.
struct ServiceAccount {
    std::string id, password;
};
std::optional<ServiceAccount> parse_service_account(const std::optional<std::string>& text);

} // namespace zk
