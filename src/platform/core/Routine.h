#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <type_traits>
#include <utility>

namespace Engine {

class RoutineScheduler;

/// Names a started routine so that it can be stopped; stale handles are ignored.
struct RoutineHandle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    explicit operator bool() const { return generation != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

/// A frame routine: a C++20 coroutine that suspends itself for a frame, for some seconds, until the
/// end of the frame, until a condition holds, or until a nested routine ends, and is resumed by the
/// frame loop. Created suspended; it runs when started on a component (Component::StartRoutine) or
/// when another routine awaits it (`co_await Other();`), which starts it at once and resumes the
/// caller in the same frame as it ends. An exception that leaves a nested routine continues in its
/// caller; one that leaves the outermost routine ends it and is logged with its stack trace.
class [[nodiscard]] Routine {
public:
    struct promise_type {
        RoutineScheduler* scheduler = nullptr;
        std::uint32_t task = 0;
        std::coroutine_handle<> continuation;
        std::exception_ptr exception;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }

        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> self) noexcept {
                if (auto next = self.promise().continuation) {
                    return next;
                }
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { exception = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept
        : handle(std::exchange(other.handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Destroy();
            handle = std::exchange(other.handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Destroy(); }

    explicit operator bool() const { return static_cast<bool>(handle); }
    bool Done() const { return !handle || handle.done(); }

    // Awaiting a routine runs it nested.
    bool await_ready() const noexcept { return !handle || handle.done(); }
    std::coroutine_handle<> await_suspend(Handle caller) noexcept {
        auto& promise = handle.promise();
        promise.scheduler = caller.promise().scheduler;
        promise.task = caller.promise().task;
        promise.continuation = caller;
        return handle;
    }
    void await_resume() {
        if (handle && handle.promise().exception) {
            std::rethrow_exception(std::exchange(handle.promise().exception, nullptr));
        }
    }

    /// Gives up ownership of the coroutine frame (the scheduler takes it).
    Handle Release() { return std::exchange(handle, {}); }

private:
    explicit Routine(Handle h)
        : handle(h) {}
    void Destroy() {
        if (handle) {
            handle.destroy();
            handle = {};
        }
    }

    Handle handle;
};

namespace Detail {
// The awaitables ask the scheduler of the routine that awaits them.
void WaitNextFrame(Routine::promise_type& promise, std::coroutine_handle<> leaf);
void WaitSeconds(Routine::promise_type& promise, std::coroutine_handle<> leaf, double seconds, bool realtime);
void WaitEndOfFrame(Routine::promise_type& promise, std::coroutine_handle<> leaf);
void WaitUntil(Routine::promise_type& promise, std::coroutine_handle<> leaf, bool (*check)(void*),
               void* state);
} // namespace Detail

/// Resumes the routine in the next frame, after Update.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { Detail::WaitNextFrame(h.promise(), h); }
    void await_resume() const noexcept {}
};

/// Resumes the routine in the first frame in which `seconds` of scaled game time have passed.
struct WaitForSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { Detail::WaitSeconds(h.promise(), h, seconds, false); }
    void await_resume() const noexcept {}
};

/// As WaitForSeconds, in unscaled (real) time.
struct WaitForSecondsRealtime {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { Detail::WaitSeconds(h.promise(), h, seconds, true); }
    void await_resume() const noexcept {}
};

/// Resumes the routine at the end of this frame, after rendering.
struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { Detail::WaitEndOfFrame(h.promise(), h); }
    void await_resume() const noexcept {}
};

/// Continues at once when the predicate already holds; otherwise checks it every frame after Update
/// and resumes the routine in the first frame in which it holds.
///
/// The predicate must be trivially destructible (capture references, pointers and plain values):
/// g++ 12 destroys a temporary awaitable with a non-trivial destructor twice when it is awaited
/// directly (`co_await WaitUntil{...}`), which would release a captured shared_ptr or string twice.
template <class Predicate> struct WaitUntil {
    static_assert(std::is_trivially_destructible_v<Predicate>,
                  "WaitUntil's predicate must be trivially destructible: capture references or raw pointers");
    Predicate predicate;
    bool await_ready() { return static_cast<bool>(predicate()); }
    void await_suspend(Routine::Handle h) {
        Detail::WaitUntil(
            h.promise(), h,
            [](void* state) { return static_cast<bool>((*static_cast<Predicate*>(state))()); }, &predicate);
    }
    void await_resume() const noexcept {}
};
template <class Predicate> WaitUntil(Predicate) -> WaitUntil<Predicate>;

/// Continues when the predicate stops holding.
template <class Predicate> auto WaitWhile(Predicate predicate) {
    return WaitUntil{[p = std::move(predicate)]() mutable { return !p(); }};
}

} // namespace Engine
