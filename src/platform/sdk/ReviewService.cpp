/*
 * Maps each review error code to a constant string; the switch has no default, and a value outside
 * the enum reaches the last return and reads "InvalidRequest".
 */
#include "platform/sdk/ReviewService.h"

namespace Sdk {

const char* ReviewErrorCodeName(ReviewErrorCode code) {
    switch (code) {
    case ReviewErrorCode::NoError:
        return "NoError";
    case ReviewErrorCode::StoreNotFound:
        return "StoreNotFound";
    case ReviewErrorCode::ErrorRequestingFlow:
        return "ErrorRequestingFlow";
    case ReviewErrorCode::ErrorLaunchingFlow:
        return "ErrorLaunchingFlow";
    case ReviewErrorCode::InvalidRequest:
        return "InvalidRequest";
    }
    return "InvalidRequest";
}

} // namespace Sdk
