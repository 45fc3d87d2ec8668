/*
 * Hands out shared review operations and keeps its own pointer to each, so completing the newest
 * one reaches the object the caller already holds.
 */
#include "platform/sdk/FakeReviewService.h"

namespace Sdk {

std::shared_ptr<ReviewOperation> FakeReviewService::RequestReviewFlow() {
    requests.push_back(std::make_shared<ReviewOperation>());
    return requests.back();
}

std::shared_ptr<ReviewOperation> FakeReviewService::LaunchReviewFlow(const ReviewInfo& info) {
    launchedWith.push_back(info);
    launches.push_back(std::make_shared<ReviewOperation>());
    return launches.back();
}

bool FakeReviewService::CompleteRequest(ReviewErrorCode code, std::uint64_t ticket) {
    // The empty test must come first, because back() needs at least one element.
    return !requests.empty() && requests.back()->Complete(code, ReviewInfo{ticket});
}

bool FakeReviewService::CompleteLaunch(ReviewErrorCode code) {
    return !launches.empty() && launches.back()->Complete(code);
}

} // namespace Sdk
