#pragma once

#include "platform/core/Object.h"
#include "platform/core/Ref.h"

#include <coroutine>
#include <cstdint>
#include <exception>
#include <type_traits>
#include <utility>

namespace Engine {

class Component;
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
///
/// A routine that is a member of a scene object or component (or whose first parameter is one)
/// belongs to that object: once the object is destroyed the routine never runs again. Awaited by
/// another routine, it ends and its caller resumes as if it had finished; as the outermost routine
/// of its task, the task ends.
///
/// Control passes between a routine and the routines it awaits through the scheduler, never by
/// nesting calls, so a long chain of routines that finish without suspending uses no more stack
/// than one routine.
class [[nodiscard]] Routine {
public:
    struct promise_type {
        RoutineScheduler* scheduler = nullptr;
        std::uint32_t task = 0;
        /// The routine that awaits this one, or null for the outermost routine of a task.
        std::coroutine_handle<promise_type> continuation;
        std::exception_ptr exception;
        /// The object the routine belongs to; `hasSelf` tells a destroyed one from none at all.
        Ref<Object> self;
        bool hasSelf = false;
        bool selfIsComponent = false;

        promise_type() = default;
        // The compiler passes a member routine's object (or a free routine's parameters) here.
        template <class First, class... Rest> explicit promise_type(First& first, Rest&...) {
            using Bare = std::remove_cvref_t<First>;
            if constexpr (std::is_base_of_v<Object, Bare>) {
                self = Ref<Object>(const_cast<Object*>(static_cast<const Object*>(&first)));
                hasSelf = true;
                selfIsComponent = std::is_base_of_v<Component, Bare>;
            }
        }

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }

        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            void await_suspend(std::coroutine_handle<promise_type> self) noexcept;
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

    // Awaiting a routine runs it nested: the caller suspends and the scheduler resumes this one.
    bool await_ready() const noexcept { return !handle || handle.done(); }
    void await_suspend(Handle caller) noexcept;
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
void WaitNextFrame(Routine::promise_type& promise, Routine::Handle leaf);
void WaitSeconds(Routine::promise_type& promise, Routine::Handle leaf, double seconds, bool realtime);
void WaitEndOfFrame(Routine::promise_type& promise, Routine::Handle leaf);
void WaitUntil(Routine::promise_type& promise, Routine::Handle leaf, bool (*check)(void*), void* state);
// Names the routine that the scheduler resumes next in this task, once the current one suspends.
void Transfer(Routine::promise_type& promise, Routine::Handle next) noexcept;
} // namespace Detail

inline void
Routine::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> self) noexcept {
    if (auto next = self.promise().continuation) {
        Detail::Transfer(self.promise(), next);
    }
}

inline void Routine::await_suspend(Handle caller) noexcept {
    auto& promise = handle.promise();
    promise.scheduler = caller.promise().scheduler;
    promise.task = caller.promise().task;
    promise.continuation = caller;
    Detail::Transfer(caller.promise(), handle);
}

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
/// A predicate that captures only references, pointers and plain values may be awaited directly:
/// `co_await Engine::WaitUntil{[&] { return done; }};`. One that owns something (a Ref, a string,
/// a shared_ptr) must be awaited as a named local, because g++ 12 destroys a directly awaited
/// temporary with a non-trivial destructor twice:
/// `Engine::WaitUntil ready{[hub] { return !hub || hub->Ready(); }}; co_await ready;`.
template <class Predicate> struct WaitUntil {
    Predicate predicate;

    struct Awaiter {
        Predicate* predicate;
        bool await_ready() { return static_cast<bool>((*predicate)()); }
        void await_suspend(Routine::Handle h) {
            Detail::WaitUntil(
                h.promise(), h,
                [](void* state) { return static_cast<bool>((*static_cast<Predicate*>(state))()); },
                predicate);
        }
        void await_resume() const noexcept {}
    };

    Awaiter operator co_await() & { return Awaiter{&predicate}; }
    Awaiter operator co_await() && {
        static_assert(std::is_trivially_destructible_v<Predicate>,
                      "a WaitUntil whose predicate owns something (a Ref, a string) must be awaited as a "
                      "named local: `Engine::WaitUntil wait{...}; co_await wait;`");
        return Awaiter{&predicate};
    }
};
template <class Predicate> WaitUntil(Predicate) -> WaitUntil<Predicate>;

/// Continues when the predicate stops holding.
template <class Predicate> auto WaitWhile(Predicate predicate) {
    return WaitUntil{[p = std::move(predicate)]() mutable { return !p(); }};
}

} // namespace Engine
