/*
 * Tracks recent failures and running checks in two tables, one by name and one by address, both
 * guarded by one mutex. admit() takes a place in both tables and hands back an Attempt; ending
 * that Attempt goes through finish(), which returns the places and records a failure if there was
 * one. The Attempt keeps a plain pointer to its Throttle, which must therefore outlive it.
 */
#include "service/throttle.hpp"

#include <tuple>
#include <utility>

namespace service {

Throttle::Attempt& Throttle::Attempt::operator=(Attempt&& o) noexcept {
    if (this != &o) {
        // The place already held is given back first, or it would count as in progress forever.
        end(false);
        throttle_ = std::exchange(o.throttle_, nullptr);
        name_ = std::move(o.name_);
        address_ = std::move(o.address_);
    }
    return *this;
}

void Throttle::Attempt::end(bool failed) {
    if (!throttle_) return;
    // The pointer is cleared before finish() runs, so a verdict counts once and the destructor's
    // later end(false) does nothing.
    std::exchange(throttle_, nullptr)->finish(name_, address_, failed);
}

void Throttle::Attempt::right() {
    if (!throttle_) return;
    // end() clears `throttle_`, so the pointer is saved for clear_name(). Giving back the place
    // first lets clear_name() drop the entry if no other check is running.
    Throttle* t = throttle_;
    end(false);
    t->clear_name(name_);
}

void Throttle::prune(Entry& e, Clock::time_point now) const {
    const auto window = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(limits_.window_seconds));
    // Failures are stored oldest first, so the loop can stop at the first recent one. With a 300 s
    // window, a failure exactly 300 s old is dropped.
    while (!e.failures.empty() && now - e.failures.front() >= window)
        e.failures.pop_front();
}

void Throttle::forget_old(Clock::time_point now) {
    // Entries whose failures have all aged out are dropped now and then, so a stream
    // of made-up names cannot grow the tables without bound.
    if (now - last_sweep_ < std::chrono::seconds(10) && names_.size() + addresses_.size() < 100000)
        return;
    last_sweep_ = now;
    for (Table* table : {&names_, &addresses_})
        for (auto it = table->begin(); it != table->end();) {
            prune(it->second, now);
            const bool idle = it->second.failures.empty() && it->second.in_progress == 0;
            it = idle ? table->erase(it) : std::next(it);
        }
}

bool Throttle::open(Table& table, const std::string& key, int limit, Clock::time_point now) {
    auto it = table.find(key);
    if (it == table.end()) return true;
    prune(it->second, now);
    // Running checks count like failures: with a limit of 5, 3 failures and 2 checks in progress
    // refuse the next one.
    return static_cast<int>(it->second.failures.size()) + it->second.in_progress < limit;
}

bool Throttle::allowed(const std::string& name, const std::string& address) {
    std::lock_guard lock(m_);
    const auto now = Clock::now();
    return open(names_, name, limits_.per_name, now) &&
           open(addresses_, address, limits_.per_address, now);
}

Throttle::Attempt Throttle::admit(const std::string& name, const std::string& address) {
    std::lock_guard lock(m_);
    const auto now = Clock::now();
    forget_old(now);
    Attempt a;
    // Both tables are tested before either is changed, so a refused attempt takes no place. One
    // lock covers test and increment, so two callers cannot share the last place.
    if (!open(names_, name, limits_.per_name, now) ||
        !open(addresses_, address, limits_.per_address, now))
        return a;
    ++names_[name].in_progress;
    ++addresses_[address].in_progress;
    a.throttle_ = this;
    a.name_ = name;
    a.address_ = address;
    return a;
}

void Throttle::finish(const std::string& name, const std::string& address, bool failed) {
    std::lock_guard lock(m_);
    const auto now = Clock::now();
    for (auto [table, key, limit] : {std::tuple{&names_, &name, limits_.per_name},
                                     std::tuple{&addresses_, &address, limits_.per_address}}) {
        Entry& e = (*table)[*key];
        if (e.in_progress > 0) --e.in_progress;
        if (!failed) continue;
        e.failures.push_back(now);
        // Only the last `limit` failures matter.
        while (static_cast<int>(e.failures.size()) > limit)
            e.failures.pop_front();
    }
}

void Throttle::clear_name(const std::string& name) {
    std::lock_guard lock(m_);
    auto it = names_.find(name);
    if (it == names_.end()) return;
    // Checks of the same name still in progress keep their places.
    it->second.failures.clear();
    if (it->second.in_progress == 0) names_.erase(it);
}

} // namespace service
