/*
 * Collects facts about the machine, maps locale settings to engine language names and starts an
 * external program to open URLs. Parsing and checking sit in functions that work on their
 * arguments, while thin callers fetch the environment and system files, so the rules can be
 * exercised with made-up input. A Device reads the machine once on construction. Each launched
 * program's process id is then held until frame_end or the destructor finds it finished.
 */
#include "engine/device/device.hpp"

#include "engine/core/log.hpp"

#include <sodium.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// Handed to posix_spawnp so the launched program inherits this process's environment.
extern char** environ;

namespace zk {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char matters: std::tolower is undefined for negative values other than
    // EOF, which bytes above 127 can be where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string trim(std::string s) {
    const auto not_space = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), not_space));
    // The reverse search's base() is the position just past the last non-space character. A blank
    // string is already empty by now, so nothing more is erased.
    s.erase(std::find_if(s.rbegin(), s.rend(), not_space).base(), s.end());
    return s;
}

// A file that cannot be opened gives an empty string, the same as a blank first line; callers
// treat both as "not available" and fall back.
std::string read_first_line(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return trim(line);
}

std::string env_or_empty(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Only the part before the dot counts, so "C.UTF-8" is also the C locale.
bool is_c_locale(std::string_view locale) {
    const std::string l = lower(locale.substr(0, locale.find('.')));
    return l == "c" || l == "posix";
}

/// ISO 639 codes to the engine's names.
const char* language_of_code(std::string_view code) {
    // Old and new codes share a name, as "iw" and "he" do. Chinese is absent because its name
    // depends on script and region, which language_from_locale settles itself. Names here must be
    // spelled as in language_names().
    static const std::pair<const char*, const char*> table[] = {
        {"af", "Afrikaans"}, {"ar", "Arabic"},     {"eu", "Basque"},      {"be", "Belarusian"},
        {"bg", "Bulgarian"}, {"ca", "Catalan"},    {"cs", "Czech"},       {"da", "Danish"},
        {"nl", "Dutch"},     {"en", "English"},    {"et", "Estonian"},    {"fo", "Faroese"},
        {"fi", "Finnish"},   {"fr", "French"},     {"de", "German"},      {"el", "Greek"},
        {"he", "Hebrew"},    {"iw", "Hebrew"},     {"hu", "Hungarian"},   {"is", "Icelandic"},
        {"id", "Indonesian"}, {"in", "Indonesian"}, {"it", "Italian"},    {"ja", "Japanese"},
        {"ko", "Korean"},    {"lv", "Latvian"},    {"lt", "Lithuanian"},  {"nb", "Norwegian"},
        {"nn", "Norwegian"}, {"no", "Norwegian"},  {"pl", "Polish"},      {"pt", "Portuguese"},
        {"ro", "Romanian"},  {"ru", "Russian"},    {"sh", "SerboCroatian"}, {"sr", "SerboCroatian"},
        {"hr", "SerboCroatian"}, {"bs", "SerboCroatian"}, {"sk", "Slovak"}, {"sl", "Slovenian"},
        {"es", "Spanish"},   {"sv", "Swedish"},    {"th", "Thai"},        {"tr", "Turkish"},
        {"uk", "Ukrainian"}, {"vi", "Vietnamese"}, {"hi", "Hindi"},
    };
    for (const auto& [c, name] : table)
        if (code == c) return name;
    return nullptr;
}

} // namespace

const std::vector<std::string>& language_names() {
    // ZOLVEK_LANGUAGE is checked against this list by exact, case-sensitive match, so a name
    // missing here cannot be forced.
    static const std::vector<std::string> names = {
        "Afrikaans", "Arabic",   "Basque",     "Belarusian", "Bulgarian",  "Catalan",       "Chinese",
        "Czech",     "Danish",   "Dutch",      "English",    "Estonian",   "Faroese",       "Finnish",
        "French",    "German",   "Greek",      "Hebrew",     "Hungarian",  "Icelandic",     "Indonesian",
        "Italian",   "Japanese", "Korean",     "Latvian",    "Lithuanian", "Norwegian",     "Polish",
        "Portuguese", "Romanian", "Russian",   "SerboCroatian", "Slovak",  "Slovenian",     "Spanish",
        "Swedish",   "Thai",     "Turkish",    "Ukrainian",  "Vietnamese", "ChineseSimplified",
        "ChineseTraditional",    "Hindi",      "Unknown",
    };
    return names;
}

// Traced: "zh_TW.UTF-8" is cut to "zh_tw", split into "zh" and "tw", and gives
// "ChineseTraditional". For other languages the region has no effect: "pt_BR" gives "Portuguese".
std::string language_from_locale(std::string_view locale) {
    if (locale.empty() || is_c_locale(locale)) return "English";
    // ll[_CC][.charset][@modifier], or a tag ll[-Script][-CC]; split into lower-case parts.
    std::string tag = lower(locale.substr(0, locale.find_first_of(".@")));
    std::replace(tag.begin(), tag.end(), '-', '_');
    std::vector<std::string> parts;
    std::stringstream ss(tag);
    for (std::string p; std::getline(ss, p, '_');) parts.push_back(p);
    // Reached when nothing precedes the charset or modifier, as in ".UTF-8".
    if (parts.empty()) return "Unknown";
    if (parts[0] == "zh") {
        // Needs its own pass over all parts: "zh-Hant-CN" must give "ChineseTraditional" although
        // its region alone would say simplified.
        for (size_t i = 1; i < parts.size(); ++i) { // the script decides before the region
            if (parts[i] == "hans") return "ChineseSimplified";
            if (parts[i] == "hant") return "ChineseTraditional";
        }
        for (size_t i = 1; i < parts.size(); ++i) {
            if (parts[i] == "cn" || parts[i] == "sg" || parts[i] == "my") return "ChineseSimplified";
            if (parts[i] == "tw" || parts[i] == "hk" || parts[i] == "mo") return "ChineseTraditional";
        }
        return "Chinese";
    }
    const char* name = language_of_code(parts[0]);
    return name ? name : "Unknown";
}

std::string system_language_from(const LocaleEnvironment& env) {
    std::string locale;
    for (const std::string* v : {&env.lc_all, &env.lc_messages, &env.lang})
        if (!v->empty()) {
            locale = *v;
            break;
        }
    // LANGUAGE "de:fr" with LANG "en_US.UTF-8" gives "German", but with LANG "C" it is ignored and
    // the result is "English".
    if (!locale.empty() && !is_c_locale(locale)) {
        std::stringstream ss(env.language);
        // Empty entries are skipped, so ":fr" gives "French". The first non-empty entry settles
        // it, even when it maps to "Unknown"; later ones are not tried.
        for (std::string entry; std::getline(ss, entry, ':');)
            if (!entry.empty()) return language_from_locale(entry);
    }
    return language_from_locale(locale);
}

std::string system_language() {
    const std::string forced = env_or_empty("ZOLVEK_LANGUAGE");
    if (!forced.empty()) {
        const auto& names = language_names();
        if (std::find(names.begin(), names.end(), forced) != names.end()) return forced;
        log_warning("ZOLVEK_LANGUAGE='" + forced + "' is not a language name (for example English, " +
                    "ChineseSimplified); the locale decides");
    }
    // Positional initialization must follow LocaleEnvironment's field order; all four are strings,
    // so a swap would still compile.
    return system_language_from({env_or_empty("LANGUAGE"), env_or_empty("LC_ALL"), env_or_empty("LC_MESSAGES"),
                                 env_or_empty("LANG")});
}

// ---------------------------------------------------------------------------

const char* device_type_name(DeviceType type) {
    // There is no default case; Unknown and values outside the enum both reach the final return.
    switch (type) {
    case DeviceType::Handheld: return "Handheld";
    case DeviceType::Console: return "Console";
    case DeviceType::Desktop: return "Desktop";
    case DeviceType::Unknown: break;
    }
    return "Unknown";
}

std::string device_identifier_from_machine_id(std::string_view machine_id) {
    // Trimming makes the result independent of a trailing newline, so file contents and a bare id
    // hash alike.
    const std::string id = trim(std::string(machine_id));
    if (id.empty()) return "n/a";
    // Keyed, so the value is ours alone and the machine id cannot be read back from it.
    static const unsigned char key[] = "zolvek device id";
    // Twenty bytes become the 40 hex digits. Changing this size or the key changes every
    // identifier already derived.
    unsigned char out[20];
    // The key length leaves out the terminating zero, giving 16 bytes, the shortest key libsodium
    // accepts here.
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(id.data()), id.size(), key,
                       sizeof key - 1);
    static const char* hex = "0123456789abcdef";
    std::string s;
    // High half first: byte 0xa7 is written as "a7".
    for (unsigned char b : out) {
        s += hex[b >> 4];
        s += hex[b & 15];
    }
    return s;
}

DeviceInfo read_device_info() {
    DeviceInfo d;
    {
        std::ifstream in("/proc/meminfo");
        std::string key;
        long long kb = 0;
        // Takes the label and number from each line, then ignore() drops the rest, such as the
        // unit. "MemTotal: 16384000 kB" gives 16000 MB.
        while (in >> key >> kb) {
            if (key == "MemTotal:") {
                d.system_memory_mb = static_cast<int>(kb / 1024);
                break;
            }
            in.ignore(1 << 20, '\n');
        }
        // Zero means /proc/meminfo gave no usable figure. sysconf returns -1 on failure, hence the
        // checks for positive values, and the product is formed in long long so it cannot overflow
        // a 32-bit long.
        if (d.system_memory_mb == 0) {
            const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
            if (pages > 0 && page > 0)
                d.system_memory_mb = static_cast<int>(static_cast<long long>(pages) * page / (1024 * 1024));
        }
    }
    utsname u{};
    const bool have_uname = ::uname(&u) == 0;
    const std::string product = read_first_line("/sys/class/dmi/id/product_name");
    const std::string vendor = read_first_line("/sys/class/dmi/id/sys_vendor");
    // The DMI names give "product (vendor)"; without a product the model falls back to the
    // hardware name from uname, such as "x86_64".
    if (!product.empty()) d.model = vendor.empty() ? product : product + " (" + vendor + ")";
    else d.model = have_uname ? std::string(u.machine) : "Unknown";

    char host[256] = {};
    // One byte is held back so the zeroed buffer stays terminated even if the host name is cut
    // short.
    if (::gethostname(host, sizeof host - 1) == 0) d.name = host;
    if (d.name.empty()) d.name = "Unknown";

    std::string pretty;
    {
        std::ifstream in("/etc/os-release");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("PRETTY_NAME=", 0) == 0) {
                // 12 is the length of "PRETTY_NAME=". Surrounding double quotes are removed only
                // when both are present.
                pretty = line.substr(12);
                if (pretty.size() >= 2 && pretty.front() == '"' && pretty.back() == '"')
                    pretty = pretty.substr(1, pretty.size() - 2);
            }
    }
    d.operating_system = have_uname ? std::string(u.sysname) + " " + u.release : "Linux";
    if (!pretty.empty()) d.operating_system += " " + pretty;
    // This is the pointer width of the running build, so a 32-bit build on a 64-bit kernel reports
    // 32bit.
    d.operating_system += sizeof(void*) == 8 ? " 64bit" : " 32bit";
    d.type = DeviceType::Desktop;

    std::string machine_id = read_first_line("/etc/machine-id");
    // The D-Bus copy is consulted only when the first file yields nothing. If both are empty the
    // identifier becomes "n/a".
    if (machine_id.empty()) machine_id = read_first_line("/var/lib/dbus/machine-id");
    d.unique_identifier = device_identifier_from_machine_id(machine_id);
    return d;
}

// An empty vector is the refusal itself, so callers can test that alone; the reason is written
// only when error is non-null.
std::vector<std::string> open_url_argv(const std::string& url, std::string* error, const std::string& program) {
    const auto refuse = [&](const std::string& why) {
        if (error) *error = "cannot open URL '" + url + "': " + why;
        return std::vector<std::string>{};
    };
    if (url.empty()) return refuse("it is empty");
    if (url.front() == '-') return refuse("it starts with '-' and would be read as an option");
    // Reading bytes as unsigned lets UTF-8 bytes from 0x80 up pass; as signed values they would be
    // below 0x20 and be refused.
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7f) return refuse("it holds a control character");
    return {program, url};
}

// ---------------------------------------------------------------------------

Device::Device(Engine& engine)
    : info(read_device_info()), launch_browser(!engine.config().headless), engine_(engine) {}

// Does not block: a launched program that is still running is left to run on.
Device::~Device() { reap(); }

bool Device::open_url(const std::string& url) {
    std::string error;
    const auto argv = open_url_argv(url, &error, url_program);
    if (argv.empty()) {
        log_error(error);
        return false;
    }
    // Recorded after the check but before the launch, so refused URLs are absent while headless
    // requests and failed starts are kept.
    opened_.push_back(url);
    if (!launch_browser) {
        log("open URL " + url + " (headless: no browser started)");
        return true;
    }
    // These pointers refer to the strings in argv, which must stay alive and unchanged until the
    // spawn returns. The null entry marks the end of the list.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // Searches PATH for the program and involves no shell. Failure comes back as the error number
    // itself, so rc rather than errno goes to strerror.
    const int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0) {
        log_error("cannot open URL '" + url + "': cannot start " + url_program + ": " + std::strerror(rc));
        return false;
    }
    // Remembered so reap can collect the exit status; otherwise the finished process would linger
    // as a zombie.
    children_.push_back(pid);
    return true;
}

void Device::quit() { engine_.quit(); }

void Device::frame_end(Engine&) {
    if (!children_.empty()) reap();
}

// With WNOHANG, waitpid returns 0 for a child still running, which stays listed. The pid
// (finished) and -1 (nothing to wait for) both remove the entry.
void Device::reap() {
    // The browser launcher is never waited for; finished ones are collected here.
    std::erase_if(children_, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

} // namespace zk
