#pragma once

#include "platform/core/Dispatcher.h"

#include <chrono>
#include <thread>

namespace Testing {

/// Runs the dispatcher's pending work until `done` holds, for at most ten seconds; false when it
/// never did. Sleeps a millisecond whenever nothing was pending, so a worker thread can post.
template <class Predicate> bool PumpUntil(Engine::Dispatcher& dispatcher, Predicate done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        if (dispatcher.RunPending() == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

} // namespace Testing
