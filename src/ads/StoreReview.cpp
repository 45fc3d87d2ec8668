/*
 * Runs the in-app review as a routine in two steps, first requesting the review information and
 * then launching the prompt with it. Each step waits, frame by frame, until its operation is done,
 * and only then reads its error.
 */
#include "ads/StoreReview.h"

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/sdk/ReviewService.h"

#include <memory>
#include <string>
#include <utility>

namespace Quelt {

namespace {

// Errors end the inner routine normally, so `onComplete` runs after a failed flow as well as a
// good one. It does not run if the runner stops the routine first.
Engine::Routine CoReviewThen(Engine::Runtime& runtime, std::function<void()> onComplete) {
    co_await StoreReview::CoRequestReview(runtime);
    if (onComplete) {
        onComplete();
    }
}

} // namespace

Engine::Routine StoreReview::CoRequestReview(Engine::Runtime& runtime) {
    Engine::Log& log = runtime.Log();
    Sdk::ReviewService* manager = runtime.GetSystem<Sdk::ReviewService>();
    if (manager == nullptr) {
        log.Error("StoreReview: the runtime has no in-app review service; no review is asked for");
        co_return;
    }
    const std::shared_ptr<Sdk::ReviewOperation> request = manager->RequestReviewFlow();
    // The raw pointer stays valid because `request` lives in the routine's frame throughout the
    // wait.
    co_await Engine::WaitUntil{[operation = request.get()] { return operation->IsDone(); }};
    log.Info("CoAndroidReview: RequestReviewFlow()");
    if (request->Error() != Sdk::ReviewErrorCode::NoError) {
        log.Error(std::string("RequestReviewFlow Error: ") + Sdk::ReviewErrorCodeName(request->Error()));
        co_return;
    }
    // No error does not guarantee a result, and the launch below dereferences it.
    if (!request->Result()) {
        log.Error("RequestReviewFlow Error: the review service gave no review information");
        co_return;
    }

    const std::shared_ptr<Sdk::ReviewOperation> launch = manager->LaunchReviewFlow(*request->Result());
    log.Info("CoAndroidReview: LauncheReviewFlow()");
    co_await Engine::WaitUntil{[operation = launch.get()] { return operation->IsDone(); }};
    // A launch error does not return early, so the closing line is logged either way with the
    // code's name.
    if (launch->Error() != Sdk::ReviewErrorCode::NoError) {
        log.Error(std::string("LaunchReviewFlow Error: ") + Sdk::ReviewErrorCodeName(launch->Error()));
    }
    log.Info(std::string("CoAndroidReview end : ") + Sdk::ReviewErrorCodeName(launch->Error()));
}

Engine::RoutineHandle StoreReview::RequestReview(Engine::Component& runner,
                                                 std::function<void()> onComplete) {
    // The callback is moved into the routine's own parameter, so it outlives this call.
    return runner.StartRoutine(CoReviewThen(runner.Runtime(), std::move(onComplete)));
}

} // namespace Quelt
