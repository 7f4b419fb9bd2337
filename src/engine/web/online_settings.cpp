/*
 * Builds the online settings in layers: the defaults, then the JSON file, then environment
 * variables, so the environment has the last word. Callers go through online_settings(), which
 * returns a copy of the process-wide override when one is set and otherwise reads file and
 * environment afresh on each call, with no caching. The override sits behind a mutex, while the
 * reading itself runs without the lock.
 */
#include "engine/web/online_settings.hpp"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <mutex>

namespace zk {

namespace {

std::mutex& override_mutex() {
    static std::mutex m;
    return m;
}
std::optional<OnlineSettings>& override_slot() {
    static std::optional<OnlineSettings> s;
    return s;
}

// Treats a variable set to nothing as unset, so it cannot blank out a value from the file.
const char* env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

bool truthy(std::string_view v) {
    return v == "1" || v == "true" || v == "yes" || v == "on";
}

} // namespace

std::string OnlineSettings::version_page() const {
    if (!version_url.empty()) return version_url;
    if (service_url.empty()) return {};
    std::string base = service_url;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + "/version";
}

std::filesystem::path config_dir() {
    // A relative XDG_CONFIG_HOME is skipped and HOME is tried; with neither, the empty path makes
    // the loader pass over the file.
    if (const char* x = env("XDG_CONFIG_HOME"); x && x[0] == '/')
        return std::filesystem::path(x) / "zolvek";
    if (const char* h = env("HOME")) return std::filesystem::path(h) / ".config" / "zolvek";
    return {};
}

OnlineSettings load_online_settings() {
    OnlineSettings s;
    const std::filesystem::path dir = config_dir();
    if (!dir.empty()) {
        const std::filesystem::path file = dir / "online.json";
        std::ifstream in(file);
        if (in) {
            try {
                const nlohmann::json j = nlohmann::json::parse(in);
                if (!j.is_object()) throw std::runtime_error("expected an object");
                if (j.contains("service_url"))
                    s.service_url = j.at("service_url").get<std::string>();
                if (j.contains("service_account"))
                    s.service_account = j.at("service_account").get<std::string>();
                if (j.contains("version_url"))
                    s.version_url = j.at("version_url").get<std::string>();
                if (j.contains("timeout_seconds"))
                    s.timeout_seconds = j.at("timeout_seconds").get<double>();
                if (j.contains("allow_insecure_http"))
                    s.allow_insecure_http = j.at("allow_insecure_http").get<bool>();
            } catch (const std::exception& e) {
                // Fields read before the error are dropped too, so a bad file never applies in
                // part. The environment below still applies on top.
                s = OnlineSettings{};
                s.problem = file.string() + ": " + e.what();
            }
        }
    }
    if (const char* v = env("ZOLVEK_SERVICE_URL")) s.service_url = v;
    // Plain getenv on purpose of effect: here a set but empty variable does replace the file's
    // account, and parse_service_account turns the empty text into nullopt.
    if (const char* v = std::getenv("ZOLVEK_SERVICE_ACCOUNT")) s.service_account = v;
    if (const char* v = env("ZOLVEK_VERSION_URL")) s.version_url = v;
    if (const char* v = env("ZOLVEK_WEB_TIMEOUT")) {
        char* end = nullptr;
        const double t = std::strtod(v, &end);
        if (end && *end == 0 && t > 0)
            s.timeout_seconds = t;
        else
            s.problem = std::string("ZOLVEK_WEB_TIMEOUT: not a positive number of seconds: ") + v;
    }
    if (const char* v = env("ZOLVEK_ALLOW_INSECURE_HTTP")) s.allow_insecure_http = truthy(v);
    // Catches a zero or negative number from the file; written as a negation so that NaN falls
    // back to 15 as well.
    if (!(s.timeout_seconds > 0)) s.timeout_seconds = 15;
    return s;
}

OnlineSettings online_settings() {
    {
        std::lock_guard lock(override_mutex());
        if (override_slot()) return *override_slot();
    }
    return load_online_settings();
}

void set_online_settings(std::optional<OnlineSettings> settings) {
    std::lock_guard lock(override_mutex());
    override_slot() = std::move(settings);
}

std::optional<ServiceAccount> parse_service_account(const std::optional<std::string>& text) {
    if (!text || text->empty() || *text == "0") return std::nullopt;
    // Exactly one dash may occur: "12-ab" gives id "12" and password "ab", while "12-a-b", "-ab"
    // and "12-" give nullopt.
    const size_t dash = text->find('-');
    if (dash == std::string::npos || text->find('-', dash + 1) != std::string::npos)
        return std::nullopt;
    ServiceAccount a{text->substr(0, dash), text->substr(dash + 1)};
    if (a.id.empty() || a.password.empty()) return std::nullopt;
    return a;
}

} // namespace zk
