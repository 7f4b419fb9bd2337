/*
 * Vets an address and passes it to a replaceable, process-wide opener. open_url is the path that
 * applies the check; an opener's own open() does not repeat it. The slot holding the opener is
 * guarded by a mutex and is never null, as it starts with the default and set_url_opener swaps
 * null for a new default.
 */
#include "engine/web/url_opener.hpp"

#include "engine/core/log.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <mutex>
#include <thread>

extern char** environ;

namespace zk {

namespace {

std::mutex& opener_mutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<UrlOpener>& opener_slot() {
    static std::shared_ptr<UrlOpener> o = std::make_shared<XdgUrlOpener>();
    return o;
}

} // namespace

std::string check_url_to_open(const std::string& url) {
    const bool https = url.rfind("https://", 0) == 0, http = url.rfind("http://", 0) == 0;
    if (!https && !http) return "only http and https addresses are opened";
    const size_t host_start = https ? 8 : 7;
    if (url.size() <= host_start || url[host_start] == '/') return "no host in the address";
    // Unsigned, so bytes from 0x80 up pass; as negative chars they would compare below 0x20 and be
    // refused.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return "the address holds a space or a control character";
    return {};
}

bool XdgUrlOpener::open(const std::string& url) {
    // posix_spawnp takes the address as one argument: no shell ever reads it. The
    // child is reaped off the game thread, since some browsers keep xdg-open waiting.
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    // True from here on means the process was started, not that a page appeared: the exit status
    // is collected only to avoid leaving a zombie, then dropped.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

bool RecordingUrlOpener::open(const std::string& url) {
    opened.push_back(url);
    log("open URL: " + url);
    return true;
}

UrlOpener& url_opener() {
    std::lock_guard lock(opener_mutex());
    return *opener_slot();
}

void set_url_opener(std::shared_ptr<UrlOpener> opener) {
    std::lock_guard lock(opener_mutex());
    opener_slot() = opener ? std::move(opener) : std::make_shared<XdgUrlOpener>();
}

bool open_url(const std::string& url) {
    if (std::string why = check_url_to_open(url); !why.empty()) {
        log_warning("not opening '" + url + "': " + why);
        return false;
    }
    std::shared_ptr<UrlOpener> o;
    {
        std::lock_guard lock(opener_mutex());
        // Taking a shared reference keeps the opener alive if another thread replaces it
        // meanwhile, and lets open() run without holding the lock.
        o = opener_slot();
    }
    if (!o->open(url)) {
        log_warning("could not open " + url);
        return false;
    }
    return true;
}

} // namespace zk
