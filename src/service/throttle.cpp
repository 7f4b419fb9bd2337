#include "service/throttle.hpp"

#include <tuple>

namespace service {

void Throttle::prune(Times& t, Clock::time_point now) const {
    const auto window = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(limits_.window_seconds));
    while (!t.empty() && now - t.front() >= window)
        t.pop_front();
}

void Throttle::forget_old(Clock::time_point now) {
    // Entries whose failures have all aged out are dropped now and then, so a stream
    // of made-up names cannot grow the tables without bound.
    if (now - last_sweep_ < std::chrono::seconds(10) && names_.size() + addresses_.size() < 100000)
        return;
    last_sweep_ = now;
    for (auto* table : {&names_, &addresses_})
        for (auto it = table->begin(); it != table->end();) {
            prune(it->second, now);
            it = it->second.empty() ? table->erase(it) : std::next(it);
        }
}

bool Throttle::allowed(const std::string& name, const std::string& address) {
    std::lock_guard lock(m_);
    const auto now = Clock::now();
    forget_old(now);
    if (auto it = names_.find(name); it != names_.end()) {
        prune(it->second, now);
        if (static_cast<int>(it->second.size()) >= limits_.per_name) return false;
    }
    if (auto it = addresses_.find(address); it != addresses_.end()) {
        prune(it->second, now);
        if (static_cast<int>(it->second.size()) >= limits_.per_address) return false;
    }
    return true;
}

void Throttle::failed(const std::string& name, const std::string& address) {
    std::lock_guard lock(m_);
    const auto now = Clock::now();
    for (auto [table, key, limit] : {std::tuple{&names_, &name, limits_.per_name},
                                     std::tuple{&addresses_, &address, limits_.per_address}}) {
        Times& t = (*table)[*key];
        t.push_back(now);
        // Only the last `limit` failures matter.
        while (static_cast<int>(t.size()) > limit)
            t.pop_front();
    }
}

void Throttle::succeeded(const std::string& name) {
    std::lock_guard lock(m_);
    names_.erase(name);
}

} // namespace service
