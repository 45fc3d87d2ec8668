/*
 * Gathers work under a mutex and runs it in batches, by swapping the filled vector with an empty
 * one.
 */
#include "platform/core/Dispatcher.h"

namespace Engine {

void Dispatcher::Post(std::function<void()> work) {
    std::lock_guard lock(mutex);
    pending.push_back(std::move(work));
}

int Dispatcher::RunPending() {
    {
        std::lock_guard lock(mutex);
        if (pending.empty()) {
            return 0;
        }
        // Items run after the lock is released, so an item can call Post without deadlocking.
        running.swap(pending);
    }
    const int count = static_cast<int>(running.size());
    for (auto& work : running) {
        try {
            work();
        } catch (...) {
            if (exceptionHandler) {
                exceptionHandler(std::current_exception());
            }
        }
    }
    // Must be empty before the next swap, or finished items would return to pending and run again.
    running.clear();
    return count;
}

void Dispatcher::SetExceptionHandler(std::function<void(std::exception_ptr)> handler) {
    exceptionHandler = std::move(handler);
}

bool Dispatcher::Empty() const {
    std::lock_guard lock(mutex);
    return pending.empty();
}

} // namespace Engine
