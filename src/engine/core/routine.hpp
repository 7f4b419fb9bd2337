#pragma once
// Routines: C++20 coroutines a component starts with start_routine(). They resume in
// the frame loop after the every-frame callbacks, and end with their component (or
// when its object is hidden).
//
//     zk::Routine Reload::run() {
//         co_await zk::seconds(2);   // game time: frozen while the time scale is 0
//         co_await zk::next_frame();
//         co_await zk::real_seconds(1);
//     }

#include <coroutine>
#include <functional>
#include <utility>

namespace zk {

enum class WaitKind { None, NextFrame, Seconds, RealSeconds, Until };

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double until = 0;          // game or real time at which the wait is over
        unsigned long long frame = 0; // frame in which the wait began
        std::function<bool()> predicate;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    /// Hands the coroutine over to the scheduler.
    Handle release() { return std::exchange(h_, {}); }

private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_;
};

namespace internal {
/// Arms a wait on the suspended routine from the running engine's clock.
void arm_wait(Routine::promise_type& p, WaitKind kind, double amount, std::function<bool()> pred);
} // namespace internal

struct Wait {
    WaitKind kind;
    double amount = 0;
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        internal::arm_wait(h.promise(), kind, amount, std::move(predicate));
    }
    void await_resume() const noexcept {}
};

/// Waits `s` seconds of game (scaled) time, resuming no earlier than the next frame.
inline Wait seconds(double s) { return {WaitKind::Seconds, s, {}}; }
/// Waits `s` seconds of real time, unaffected by the time scale.
inline Wait real_seconds(double s) { return {WaitKind::RealSeconds, s, {}}; }
/// Resumes in the next frame.
inline Wait next_frame() { return {WaitKind::NextFrame, 0, {}}; }
/// Resumes in the first frame in which `pred` holds.
inline Wait until(std::function<bool()> pred) { return {WaitKind::Until, 0, std::move(pred)}; }

} // namespace zk
