#pragma once

#include "platform/sdk/ReviewService.h"

#include <memory>
#include <vector>

namespace Sdk {

/// A scriptable review service for tests: every request and launch stays pending until the test
/// completes it, and the service remembers what it was asked (the launches' review information).
/// Add it with `runtime.AddSystem<Sdk::FakeReviewService>()`.
class FakeReviewService final : public ReviewService {
public:
    std::shared_ptr<ReviewOperation> RequestReviewFlow() override;
    std::shared_ptr<ReviewOperation> LaunchReviewFlow(const ReviewInfo& info) override;

    const std::vector<std::shared_ptr<ReviewOperation>>& Requests() const { return requests; }
    const std::vector<std::shared_ptr<ReviewOperation>>& Launches() const { return launches; }
    const std::vector<ReviewInfo>& LaunchedWith() const { return launchedWith; }

    /// Completes the latest request: with NoError it carries review information for ticket `ticket`.
    /// False when there is no pending request.
    bool CompleteRequest(ReviewErrorCode code, std::uint64_t ticket = 1);
    /// Completes the latest launch. False when there is no pending launch.
    bool CompleteLaunch(ReviewErrorCode code);

private:
    std::vector<std::shared_ptr<ReviewOperation>> requests;
    std::vector<std::shared_ptr<ReviewOperation>> launches;
    std::vector<ReviewInfo> launchedWith;
};

} // namespace Sdk
