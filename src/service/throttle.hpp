#pragma once
// Wrong-password throttling: failures are counted per user name and per client
// address over a sliding window; once either count reaches its limit, password
// checks for that name or from that address are refused (without checking the
// password at all) until enough failures have aged out of the window.
//
// A check is let through by admit(), which also counts it as in progress against
// both limits until its verdict is in. A password check takes tens of milliseconds,
// so without that a burst of guesses sent at once would all pass the gate before the
// first of them had failed, and many more than the limit would be tried.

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

    /// One password check let through; it holds a place under both limits until it
    /// is marked wrong or right, or ends without a verdict (a database failure).
    class Attempt {
      public:
        Attempt() = default;
        Attempt(Attempt&& o) noexcept { *this = std::move(o); }
        Attempt& operator=(Attempt&& o) noexcept;
        ~Attempt() { end(false); }
        explicit operator bool() const { return throttle_ != nullptr; }
        /// A wrong password or an unknown name: one failure against both.
        void wrong() { end(true); }
        /// The right password: clears the name's failures (not the address's).
        void right();

      private:
        friend class Throttle;
        void end(bool failed);
        Throttle* throttle_ = nullptr;
        std::string name_, address_;
    };

    /// An attempt for `name` from `address`, or an empty one when either is held back
    /// (failures and checks still in progress together at its limit).
    Attempt admit(const std::string& name, const std::string& address);
    /// Whether a check for `name` from `address` would be let through now.
    bool allowed(const std::string& name, const std::string& address);

  private:
    struct Entry {
        std::deque<Clock::time_point> failures; // the last `limit`, oldest first
        int in_progress = 0;
    };
    using Table = std::unordered_map<std::string, Entry>;
    bool open(Table& table, const std::string& key, int limit, Clock::time_point now);
    void prune(Entry& e, Clock::time_point now) const;
    void forget_old(Clock::time_point now);
    void finish(const std::string& name, const std::string& address, bool failed);
    void clear_name(const std::string& name);

    ThrottleLimits limits_;
    std::mutex m_;
    Table names_, addresses_;
    Clock::time_point last_sweep_{};
};

} // namespace service
