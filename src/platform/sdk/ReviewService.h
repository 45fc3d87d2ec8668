#pragma once

#include "platform/core/RuntimeSystem.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace Sdk {

/// How a review operation ended. NoError is the one success value.
enum class ReviewErrorCode {
    NoError,
    /// The device has no store app to rate in.
    StoreNotFound,
    /// The store could not prepare the review flow.
    ErrorRequestingFlow,
    /// The store could not show the prepared flow.
    ErrorLaunchingFlow,
    /// A launch with review information that this service did not issue or that was already used.
    InvalidRequest,
};

/// "NoError", "StoreNotFound", ...
const char* ReviewErrorCodeName(ReviewErrorCode code);

/// What a successful request hands to the launch: a ticket for one review flow, used once.
struct ReviewInfo {
    std::uint64_t ticket = 0;
};

/// An asynchronous review operation: not done until the service completes it, then done for good with
/// an error code and, for a successful request, the review information. Shared by the service and the
/// caller, who polls IsDone once per frame. Main thread only.
class ReviewOperation {
public:
    bool IsDone() const { return done; }
    /// NoError until done.
    ReviewErrorCode Error() const { return error; }
    /// Set only for a request that ended with NoError.
    const std::optional<ReviewInfo>& Result() const { return result; }

    /// Ends the operation; called by the service that created it. A second call changes nothing and
    /// returns false.
    bool Complete(ReviewErrorCode code, std::optional<ReviewInfo> info = std::nullopt) {
        if (done) {
            return false;
        }
        done = true;
        error = code;
        result = code == ReviewErrorCode::NoError ? info : std::nullopt;
        return true;
    }

private:
    bool done = false;
    ReviewErrorCode error = ReviewErrorCode::NoError;
    std::optional<ReviewInfo> result;
};

/// The store's in-app review service (the review manager): request a review flow, then launch it with
/// the information the request gave. Both return at once with an operation that completes later; the
/// service decides whether a prompt is really shown, and never tells whether the user rated. The
/// implementations are runtime systems, found with `runtime.GetSystem<Sdk::ReviewService>()`.
class ReviewService : public Engine::RuntimeSystem {
public:
    virtual std::shared_ptr<ReviewOperation> RequestReviewFlow() = 0;
    virtual std::shared_ptr<ReviewOperation> LaunchReviewFlow(const ReviewInfo& info) = 0;

protected:
    ReviewService() = default;
};

} // namespace Sdk
