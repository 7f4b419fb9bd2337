#pragma once
// Wrong-password throttling: failures are counted per user name and per client
// address over a sliding window; once either count reaches its limit, password
// checks for that name or from that address are refused (without checking the
// password at all) until enough failures have aged out of the window.

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace service {

struct ThrottleLimits {
    int per_name = 5;
    int per_address = 20;
    double window_seconds = 300;
};

class Throttle {
  public:
    using Clock = std::chrono::steady_clock;
    explicit Throttle(ThrottleLimits limits) : limits_(limits) {}

    /// Whether a password check for `name` from `address` may go ahead now.
    bool allowed(const std::string& name, const std::string& address);
    /// Counts one wrong password (or unknown name) against both.
    void failed(const std::string& name, const std::string& address);
    /// A right password clears the name's count (not the address's).
    void succeeded(const std::string& name);

  private:
    using Times = std::deque<Clock::time_point>;
    void prune(Times& t, Clock::time_point now) const;
    void forget_old(Clock::time_point now);

    ThrottleLimits limits_;
    std::mutex m_;
    std::unordered_map<std::string, Times> names_, addresses_;
    Clock::time_point last_sweep_{};
};

} // namespace service
