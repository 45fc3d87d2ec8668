#pragma once

#include "platform/core/JsonRecord.h"

#include <fmt/format.h>

#include <cmath>
#include <string>
#include <utility>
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

    /// Repairs what Verify leaves and no device can use (a damaged or edited store): a negative or
    /// non-finite dpi becomes `defaultUrpDpi`, a sample count other than 1, 2 or 4 becomes 1, a
    /// negative or non-finite play time 0, and a non-finite measurement of the resolution
    /// decisions 0. Returns one line per repaired member, for the log.
    std::vector<std::string> RepairOutOfRange(float defaultUrpDpi) {
        std::vector<std::string> repaired;
        auto repair = [&repaired](const char* name, auto& member, auto fixed) {
            repaired.push_back(fmt::format("{} {} becomes {}", name, member, fixed));
            member = fixed;
        };
        if (!std::isfinite(urpDpi) || urpDpi < 0.f) {
            repair("urpDpi", urpDpi, defaultUrpDpi);
        }
        if (msaa != 1 && msaa != 2 && msaa != 4) {
            repair("msaa", msaa, 1);
        }
        if (!std::isfinite(totalPlayTime) || totalPlayTime < 0.0) {
            repair("totalPlayTime", totalPlayTime, 0.0);
        }
        if (prevMsaa != 0 && prevMsaa != 1 && prevMsaa != 2 && prevMsaa != 4) {
            repair("prevMsaa", prevMsaa, 0);
        }
        for (auto [name, member] : {std::pair<const char*, float*>{"prevFps", &prevFps},
                                    {"prevUrpDpi", &prevUrpDpi},
                                    {"dFpsPerReso", &dFpsPerReso}}) {
            if (!std::isfinite(*member)) {
                repair(name, *member, 0.f);
            }
        }
        return repaired;
    }
};

ENGINE_JSON_RECORD(SystemServiceSaveData, totalPlayTime, vibrationEnabled, soundEnabled, testGroupAssigned,
                   reviewRequested, testGroupValues, urpDpi, msaa, shadowCascadeEnabled, firstOpenTime,
                   userData, prevFps, prevUrpDpi, prevMsaa, prevShadowCascadeEnabled, dFpsPerReso)

} // namespace Quelt::HyperCasual
