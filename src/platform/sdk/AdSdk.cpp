/*
 * Turns ad formats and error codes into fixed labels, and picks the event set that belongs to a
 * format.
 */
#include "platform/sdk/AdSdk.h"

namespace Sdk {

const char* AdFormatName(AdFormat format) {
    switch (format) {
    case AdFormat::Banner:
        return "BANNER";
    case AdFormat::Interstitial:
        return "INTER";
    case AdFormat::Rewarded:
        return "REWARDED";
    }
    // Reached for values outside the enumeration; without a default case, compilers can warn when
    // a new format is not handled above.
    return "UNKNOWN";
}

const char* AdErrorCodeName(AdErrorCode code) {
    switch (code) {
    case AdErrorCode::Unknown:
        return "Unknown";
    case AdErrorCode::NoFill:
        return "NoFill";
    case AdErrorCode::NoNetwork:
        return "NoNetwork";
    case AdErrorCode::NetworkTimeout:
        return "NetworkTimeout";
    case AdErrorCode::NotInitialized:
        return "NotInitialized";
    case AdErrorCode::AdNotReady:
        return "AdNotReady";
    case AdErrorCode::DisplayFailed:
        return "DisplayFailed";
    case AdErrorCode::FullScreenAdAlreadyShowing:
        return "FullScreenAdAlreadyShowing";
    }
    return "Unknown";
}

AdFormatEvents& AdSdk::Events(AdFormat format) {
    switch (format) {
    case AdFormat::Banner:
        return banner;
    case AdFormat::Rewarded:
        return rewarded;
    case AdFormat::Interstitial:
        break;
    }
    // Interstitial shares this return with values outside the enumeration, so a caller gets a
    // valid reference in all cases. It points into this object and lives as long as it.
    return interstitial;
}

} // namespace Sdk
