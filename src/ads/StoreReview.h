#pragma once

#include "platform/core/Routine.h"

#include <functional>

namespace Engine {
class Component;
class Runtime;
} // namespace Engine

namespace Quelt {

/// Asks the store's in-app review service to show its rating prompt. It never learns whether the user
/// rated; its callers only learn that the flow ended. Errors are logged with the error code's name and
/// end the flow; nothing is retried. The review service is the runtime's
/// (`GetSystem<Sdk::ReviewService>()`); without one the flow logs an error and ends. No state.
class StoreReview {
public:
    StoreReview() = delete;

    /// Frame routine: requests the review flow, launches it, and ends when the review service is done.
    /// `runtime` must outlive the routine.
    static Engine::Routine CoRequestReview(Engine::Runtime& runtime);
    /// Starts CoRequestReview on `runner` (so it stops with that component) and then calls
    /// `onComplete`, when given.
    static Engine::RoutineHandle RequestReview(Engine::Component& runner, std::function<void()> onComplete);
};

} // namespace Quelt
