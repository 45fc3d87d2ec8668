#pragma once

#include "platform/core/RenderProfiles.h"

#include <vector>

namespace Quelt::HyperCasual {

/// Tuning of the resolution auto-scaling, set on the hub in the scene. `urpAssets` are the render
/// profiles the scaling chooses from; the hub installs them as the runtime's render profiles at its
/// start, so profile i of the runtime is `urpAssets[i]`.
struct SystemServiceResolutionSettings {
    std::vector<Engine::RenderProfile> urpAssets;
    float defaultUrpDpi = 250.f;
    float resolutionPremium = 0.1f;
    float shadowDistanceCasceded = 256.f;
    float shadowDistanceNonCasceded = 64.f;
    int minVmin = 480;
    bool shadowCascadeEnabled = false;
    float resolutionUpdateTimeThreshold = 8.f;
    float fpsResoRatioUpdate = 0.5f;
    float resoScorePower = 16.f;
    float resoScoreMsaaPower = 0.125f;
    float resoScoreCascadeFactor = 1.05f;

    float GetShadowDistance(bool cascaded) const {
        return cascaded ? shadowDistanceCasceded : shadowDistanceNonCasceded;
    }
};

} // namespace Quelt::HyperCasual
