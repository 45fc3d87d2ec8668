/*
 * Gives an attribution environment its lowercase name; anything but Production reads as "sandbox".
 */
#include "platform/sdk/AttributionSdk.h"

namespace Sdk {

const char* AttributionEnvironmentName(AttributionEnvironment environment) {
    return environment == AttributionEnvironment::Production ? "production" : "sandbox";
}

} // namespace Sdk
