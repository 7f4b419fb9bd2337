#pragma once
// Opening an address in the system's web browser. Only http and https addresses
// without spaces or control characters are opened; the default opener runs
// xdg-open with the address as its single argument (no shell). Tests and the
// harness put a recording opener in place, so no browser is ever launched there.

#include <memory>
#include <string>
#include <vector>

namespace zk {

class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    /// Opens an address that passed the check; false when it could not.
    virtual bool open(const std::string& url) = 0;
};

/// Runs `xdg-open URL` detached from the game.
class XdgUrlOpener : public UrlOpener {
  public:
    bool open(const std::string& url) override;
};

/// Remembers every address instead of opening it (and logs it as "open URL: ...").
class RecordingUrlOpener : public UrlOpener {
  public:
    std::vector<std::string> opened;
    bool open(const std::string& url) override;
};

/// "" when `url` may be opened, else why not.
std::string check_url_to_open(const std::string& url);
/// Checks the address and hands it to the opener in place; false (logged) when refused.
bool open_url(const std::string& url);
/// The opener in use (the xdg-open one unless replaced).
UrlOpener& url_opener();
/// Replaces the opener for the whole process; null puts the default back.
void set_url_opener(std::shared_ptr<UrlOpener> opener);

} // namespace zk
