#pragma once

#include "platform/core/JsonRecord.h"

#include <string>
#include <vector>

namespace Quelt::HyperCasual {

/// The hub's persistent record, stored as one compact JSON object (members in this order) under
/// "Quelt.HyperCasual.SystemService.SaveData". Reading keeps the defaults of absent members.
struct SystemServiceSaveData {
    double totalPlayTime = 0.0;
    bool vibrationEnabled = true;
    bool soundEnabled = true;
    bool testGroupAssigned = false;
    bool reviewRequested = false;
    std::vector<std::string> testGroupValues;
    float urpDpi = 0.f;
    int msaa = 1;
    bool shadowCascadeEnabled = false;
    std::string firstOpenTime;
    std::string userData;
    float prevFps = 0.f;
    float prevUrpDpi = 0.f;
    int prevMsaa = 0;
    bool prevShadowCascadeEnabled = false;
    float dFpsPerReso = 0.f;

    SystemServiceSaveData() = default;
    /// A new record for a first open: the defaults, then Verify(urpDpi), then the cascade flag.
    SystemServiceSaveData(float urpDpi, bool shadowCascadeEnabled) {
        Verify(urpDpi);
        this->shadowCascadeEnabled = shadowCascadeEnabled;
    }

    /// Repairs a record read from an older or damaged store: msaa 0 becomes 1, dpi 0 the default.
    void Verify(float defaultUrpDpi) {
        if (msaa == 0) {
            msaa = 1;
        }
        if (urpDpi == 0.f) {
            urpDpi = defaultUrpDpi;
        }
    }
};

ENGINE_JSON_RECORD(SystemServiceSaveData, totalPlayTime, vibrationEnabled, soundEnabled, testGroupAssigned,
                   reviewRequested, testGroupValues, urpDpi, msaa, shadowCascadeEnabled, firstOpenTime,
                   userData, prevFps, prevUrpDpi, prevMsaa, prevShadowCascadeEnabled, dFpsPerReso)

} // namespace Quelt::HyperCasual
