#pragma once

#include <exception>
#include <functional>
#include <mutex>
#include <vector>

namespace Engine {

/// The main thread's inbox. Work finished on other threads (file I/O, SDK callbacks, log lines)
/// posts its continuation here; the frame loop runs everything posted at one fixed point of each
/// frame, on the main thread, in the order it was posted. Post may be called from any thread.
class Dispatcher {
public:
    void Post(std::function<void()> work);

    /// Runs the work posted so far; work posted while it runs waits for the next call. Main thread
    /// only. Returns how many items ran.
    int RunPending();

    /// Receives what a posted item threw; the remaining items still run. Without a handler the
    /// exception is dropped after the item, so one failing continuation never stops the others.
    void SetExceptionHandler(std::function<void(std::exception_ptr)> handler);

    /// True when nothing is waiting (a snapshot; other threads may post right after).
    bool Empty() const;

private:
    mutable std::mutex mutex;
    std::vector<std::function<void()>> pending;
    std::vector<std::function<void()>> running;
    std::function<void(std::exception_ptr)> exceptionHandler;
};

} // namespace Engine
