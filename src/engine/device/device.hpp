#pragma once
// Device queries: memory, model and name, device type, operating system, a stable
// device identifier, graphics device fields, the system language in the engine's
// language names, screen size, opening a URL in the desktop's browser, and quit.

#include "engine/core/engine.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace zk {

// --- system language

/// The engine's language names ("English", "ChineseSimplified", ...), "Unknown" included.
const std::vector<std::string>& language_names();
/// The engine's name for one POSIX locale or language tag ("zh_CN.UTF-8", "zh-Hant", "de").
/// The C/POSIX locale reads "English" (its messages are English); unlisted languages "Unknown".
std::string language_from_locale(std::string_view locale);

struct LocaleEnvironment {
    std::string language; // LANGUAGE: a colon-separated list of preferences
    std::string lc_all;
    std::string lc_messages;
    std::string lang;
};
/// The language as gettext picks it: the locale is the first set of LC_ALL, LC_MESSAGES,
/// LANG; LANGUAGE's first entry wins over it unless the locale is C/POSIX or unset.
std::string system_language_from(const LocaleEnvironment& env);
/// ZOLVEK_LANGUAGE (an engine language name) when set and valid, else the locale's language.
std::string system_language();

// --- the device

enum class DeviceType { Unknown, Handheld, Console, Desktop };
/// "Unknown", "Handheld", "Console", "Desktop".
const char* device_type_name(DeviceType type);

struct DeviceInfo {
    int system_memory_mb = 0;
    std::string model;
    std::string name;
    DeviceType type = DeviceType::Desktop;
    std::string operating_system;
    std::string unique_identifier;
};
/// Reads the running machine: /proc/meminfo, DMI product, host name, uname and
/// os-release, and the identifier derived from the machine id.
DeviceInfo read_device_info();
/// A stable identifier derived from a machine id by a keyed hash (40 hex digits), so the
/// id itself is never shown; "n/a" for an empty id.
std::string device_identifier_from_machine_id(std::string_view machine_id);

/// What the renderer knows of the graphics device; these defaults stand while there is none.
struct GraphicsDeviceInfo {
    int id = 0;
    std::string name = "Null Device";
    std::string type = "Null";
    std::string vendor = "None";
    int vendor_id = 0;
    std::string version = "NULL 1.0";
    int memory_mb = 0;
    bool multithreaded = false;
    int render_targets = 1;
};

/// The checked argv that opens `url` in the desktop's browser: {"xdg-open", url}. The URL
/// is one argument, never shell text. Empty (with `error` set) for an empty URL, one that
/// starts with "-" (xdg-open would read an option) or one with control characters.
std::vector<std::string> open_url_argv(const std::string& url, std::string* error = nullptr,
                                       const std::string& program = "xdg-open");

/// The engine's device: the machine's facts read once, the fields the renderer and the
/// window fill in, URL opening and quit.
class Device : public Subsystem {
public:
    explicit Device(Engine& engine);
    ~Device() override;

    DeviceInfo info;             // read from the machine when created; tests may change it
    GraphicsDeviceInfo graphics; // the renderer fills it
    int screen_width = 1280;     // the window sets these (zk::Screen holds the same size);
    int screen_height = 720;     // headless, zk::Screen's default
    /// The desktop window (an SDL_Window) while the game runs in one; null headless.
    void* native_window = nullptr;
    /// Asks the window driver to keep the screen from blanking while the game runs.
    bool screen_never_sleeps = false;

    /// Opens `url` in the browser without waiting. Headless engines only record and log
    /// it (no browser is started). False when the URL is refused or the program cannot start.
    bool open_url(const std::string& url);
    /// Every URL asked for, in order (also the headless record).
    const std::vector<std::string>& opened_urls() const { return opened_; }
    /// The program started by open_url (tests point it at a stand-in).
    std::string url_program = "xdg-open";
    /// Whether open_url starts a program (false headless).
    bool launch_browser;

    /// Application quit.
    void quit();

    void frame_end(Engine&) override;

private:
    void reap();

    Engine& engine_;
    std::vector<std::string> opened_;
    std::vector<pid_t> children_;
};

} // namespace zk
