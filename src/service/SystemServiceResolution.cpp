// Resolution auto-scaling of the hub: a randomised step down, stay or up of the quality triple
// (render dpi, anti-aliasing samples, shadow cascades) from the measured frame time, with the
// frame-rate cost of resolution learned as a running estimate in the save record. 32-bit floats
// throughout, as the stored values are.
#include "platform/core/Runtime.h"
#include "service/SystemService.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Quelt::HyperCasual {

float SystemService::CalcScoreDpi(float dpi, int msaa, bool shadowCascaded) const {
    const float msaaWeight = std::pow(static_cast<float>(msaa), resolutionSettings.resoScoreMsaaPower);
    const float cascadeFactor = shadowCascaded ? resolutionSettings.resoScoreCascadeFactor : 1.f;
    return msaaWeight * dpi * cascadeFactor;
}

// Multiplies smoothness by sharpness. Running at maxFps with the physical dpi, one sample and no
// cascades scores exactly 1; resolutionPremium sets how strongly sharpness counts against frame
// rate.
float SystemService::CalcResoScore(float fps, float dpi, int msaa, bool shadowCascaded, float maxFps) const {
    return (fps / maxFps) * std::pow(CalcScoreDpi(dpi, msaa, shadowCascaded) / physicalDpi,
                                     resolutionSettings.resolutionPremium);
}

// Takes one rung per call: cascades go first, then samples are halved, and only then does the dpi
// shrink. From 4 samples with cascades it takes three steps before the dpi is touched. There is no
// lower limit here; RenderScaleFor applies the minimum size.
void SystemService::DownResolution(float& dpi, int& msaa, bool& shadowCascadeEnabled) const {
    if (shadowCascadeEnabled) {
        shadowCascadeEnabled = false;
    } else if (msaa >= 2) {
        msaa /= 2;
    } else {
        dpi /= 1.1f;
    }
}

// Climbs in the reverse order: dpi up to the physical value, then samples up to 4, then cascades
// if the settings allow them. At the top nothing changes, so the up candidate has the same triple
// as the current one.
void SystemService::UpResolution(float& dpi, int& msaa, bool& shadowCascadeEnabled) const {
    if (dpi < physicalDpi) {
        dpi = std::min(dpi * 1.1f, physicalDpi);
    } else if (msaa < 4) {
        msaa *= 2;
    } else if (!shadowCascadeEnabled && resolutionSettings.shadowCascadeEnabled) {
        shadowCascadeEnabled = true;
    }
}

// Learns from the measured frame time, weighs the three candidates, draws one at random and
// applies it. With downOnly a draw that lands on the up candidate counts as stay.
void SystemService::TryChangeResolution(double avgFrameTime, bool downOnly) {
    if (!(avgFrameTime > 0.0) || !std::isfinite(avgFrameTime)) {
        return; // no frame time (or none that means anything): no decision, nothing recorded
    }
    const ResolutionSettings& rs = resolutionSettings;
    const float d0 = saveData.urpDpi;
    const int m0 = saveData.msaa;
    const bool s0 = saveData.shadowCascadeEnabled;
    const float maxFps = static_cast<float>(Runtime().Screen().CurrentRefreshRate().Value());
    // A record without a previous measurement is seeded with the refresh rate and the current dpi.
    // The negated comparison catches NaN as well as zero and negative values.
    if (!(saveData.prevFps > 0.f)) {
        saveData.prevFps = maxFps;
    }
    if (!(saveData.prevUrpDpi > 0.f)) {
        saveData.prevUrpDpi = saveData.urpDpi;
    }
    const float w0 = CalcScoreDpi(d0, m0, s0);
    const float wPrev =
        CalcScoreDpi(saveData.prevUrpDpi, saveData.prevMsaa, saveData.prevShadowCascadeEnabled);
    const float fps = static_cast<float>(1000.0 / avgFrameTime);

    // Moving estimate of the fps change per point of weighted dpi; a sample is added only if the
    // score rose since the last measurement. With an update ratio of 0.1, an old estimate of -0.05
    // and a fall from 60 to 50 fps while the score rose from 200 to 300, the result is -0.045 +
    // 0.1 * (-10 / 100) = -0.055. Other passes only shrink it towards zero.
    saveData.dFpsPerReso *= 1.f - rs.fpsResoRatioUpdate;
    if (w0 - wPrev > 0.f) {
        saveData.dFpsPerReso += rs.fpsResoRatioUpdate * (fps - saveData.prevFps) / (w0 - wPrev);
    }

    const ResolutionCandidates candidates = CalcResolutionCandidates(fps, maxFps);
    const float down = candidates.down.weight;
    const float stay = candidates.stay.weight;
    const float up = candidates.up.weight;
    // Weighted draw over three adjoining ranges. Weights of 1, 2 and 1 give a range of 4: x below
    // 1 steps down, from 1 to below 3 stays, and from 3 steps up.
    const float x = Runtime().Random().Range(0.f, down + stay + up);
    const ResolutionCandidate& chosen =
        x < down ? candidates.down : (x >= down + stay && !downOnly ? candidates.up : candidates.stay);

    // Records the configuration that produced this fps, and must come before TryApplyResolution
    // overwrites it. Otherwise the next pass would compare the new configuration with itself and
    // find no score difference to learn from.
    saveData.prevFps = fps;
    saveData.prevUrpDpi = saveData.urpDpi;
    saveData.prevMsaa = saveData.msaa;
    saveData.prevShadowCascadeEnabled = saveData.shadowCascadeEnabled;
    TryApplyResolution(chosen.dpi, chosen.msaa, chosen.shadowCascadeEnabled, fps);
}

// Predicts rather than tries: it works on copies of the current triple and changes neither the
// save record nor the screen.
SystemService::ResolutionCandidates SystemService::CalcResolutionCandidates(float fps, float maxFps) const {
    const float d0 = saveData.urpDpi;
    const int m0 = saveData.msaa;
    const bool s0 = saveData.shadowCascadeEnabled;
    const float w0 = CalcScoreDpi(d0, m0, s0);

    float dD = d0;
    int mD = m0;
    bool sD = s0;
    DownResolution(dD, mD, sD);
    sD = false;
    float dU = d0;
    int mU = m0;
    bool sU = s0;
    UpResolution(dU, mU, sU);

    const float wD = CalcScoreDpi(dD, mD, sD);
    const float wU = CalcScoreDpi(dU, mU, sU);
    // Linear prediction from the learned estimate. At 50 fps with an estimate of -0.1, going from
    // a score of 300 down to 273 predicts 50 + 2.7 = 52.7 fps.
    const float fD = fps + saveData.dFpsPerReso * (wD - w0);
    const float fU = fps + saveData.dFpsPerReso * (wU - w0);
    // The candidates' weighted dpi goes in as their dpi, so their sharpness term weighs
    // anti-aliasing and cascades twice; the current configuration's once.
    const float power = resolutionSettings.resoScorePower;
    // The order must match down, stay and up in ResolutionCandidates. The power sharpens the
    // preference: scores of 0.5 and 1 with a power of 2 become weights of 0.25 and 1, so the
    // better one is drawn four times as often.
    return {
        {wD, mD, false, fD, std::pow(CalcResoScore(fD, wD, mD, sD, maxFps), power)},
        {d0, m0, s0, fps, std::pow(CalcResoScore(fps, d0, m0, s0, maxFps), power)},
        {wU, mU, sU, fU, std::pow(CalcResoScore(fU, wU, mU, sU, maxFps), power)},
    };
}

void SystemService::TryApplyResolution(float newDpi, int newMsaa, bool newShadowCascadeEnabled, float fps) {
    // What would be applied, not what was asked for: at the ends of the ladder a candidate's
    // weighted dpi differs from the rung's while the screen would stay as it is.
    const float appliedDpi = physicalDpi * RenderScaleFor(newDpi).scale;
    // Exact float comparison works because ApplyResolution returns the same product from the same
    // RenderScaleFor, and that value is what urpDpi holds after a change.
    if (appliedDpi == saveData.urpDpi && newMsaa == saveData.msaa &&
        newShadowCascadeEnabled == saveData.shadowCascadeEnabled) {
        return;
    }
    const float oldDpi = saveData.urpDpi;
    const int oldMsaa = saveData.msaa;
    const bool oldCascade = saveData.shadowCascadeEnabled;
    // Stores the dpi that was reached after the minimum and the cap, not the requested one. The
    // old values are copied beforehand because the log line needs them.
    saveData.urpDpi = ApplyResolution(newDpi, newMsaa, newShadowCascadeEnabled);
    Runtime().Log().Info(
        fmt::format("TryApplyResolution: fps={0:.2f} dpi: {1} -> {2} aa: {3} -> {4} shadow: {5} -> {6}", fps,
                    oldDpi, saveData.urpDpi, oldMsaa, newMsaa, oldCascade ? "True" : "False",
                    newShadowCascadeEnabled ? "True" : "False"));
    saveData.msaa = newMsaa;
    saveData.shadowCascadeEnabled = newShadowCascadeEnabled;
    Save();
}

// The diagonal cancels out, so the scale is dpi / physicalDpi. A 1080x2400 screen with 400 dpi
// asked for 300 gets 0.75, or 810x1800. With a minVmin of 900 the scale rises to 900 / 1080 =
// 0.833 and the longer side to 2000.
SystemService::RenderScale SystemService::RenderScaleFor(float dpi) const {
    const float w = static_cast<float>(physicalWidth);
    const float h = static_cast<float>(physicalHeight);
    const float diag = std::sqrt(w * w + h * h);
    float scale = (diag / physicalDpi * dpi) / diag;
    float sw = scale * w;
    float sh = scale * h;
    if (sw < sh && sw < static_cast<float>(resolutionSettings.minVmin)) {
        scale = static_cast<float>(resolutionSettings.minVmin) / w;
        sh = scale * h;
        sw = static_cast<float>(resolutionSettings.minVmin);
    }
    // The cap keeps the picture from being rendered larger than the physical screen.
    return {std::min(scale, 1.f), std::max(sw, sh)};
}

// Picks and fills a render profile, sets the screen size and returns the dpi reached. It does not
// write the save record; the caller has to store the result.
float SystemService::ApplyResolution(float dpi, int msaa, bool shadowCascadeEnabled) {
    const float w = static_cast<float>(physicalWidth);
    const float h = static_cast<float>(physicalHeight);
    const RenderScale sized = RenderScaleFor(dpi);
    const float longer = sized.longerSide;
    const float s = sized.scale;

    Engine::RenderProfiles& profiles = Runtime().RenderProfiles();
    // Checked before anything is changed, since the code below needs at least one profile to
    // index.
    if (profiles.Count() == 0) {
        throw std::runtime_error(fmt::format("解像度がありえない: {}", longer));
    }
    // The profile whose shadow map is the smallest one larger than the longer side; failing that,
    // the largest shadow map (logged as index −1).
    int chosen = -1;
    // With shadow maps of 1024, 2048 and 4096, a longer side of 1800 selects 2048. A map equal to
    // the longer side does not qualify, so 4096 falls through to the search for the largest.
    for (int i = 0; i < profiles.Count(); ++i) {
        const int resolution = profiles.At(i).shadowMapResolution;
        if (static_cast<float>(resolution) > longer &&
            (chosen < 0 || resolution < profiles.At(chosen).shadowMapResolution)) {
            chosen = i;
        }
    }
    const int loggedIndex = chosen;
    if (chosen < 0) {
        chosen = 0;
        for (int i = 1; i < profiles.Count(); ++i) {
            if (profiles.At(i).shadowMapResolution > profiles.At(chosen).shadowMapResolution) {
                chosen = i;
            }
        }
    }
    // Other sample counts fall back to 1 before they reach the profile.
    if (msaa != 1 && msaa != 2 && msaa != 4) {
        msaa = 1;
    }
    Engine::RenderProfile& profile = profiles.At(chosen);
    profile.antiAliasing = msaa;
    profile.shadowCascadeCount = shadowCascadeEnabled ? 2 : 1;
    profile.shadowDistance = shadowDistanceOverride > 0.f
                                 ? shadowDistanceOverride
                                 : resolutionSettings.GetShadowDistance(shadowCascadeEnabled);

    // Rounded up before the cast, which would otherwise cut off the fraction: 810.2 becomes 811
    // before RoundUp4.
    const int width = RoundUp4(static_cast<int>(std::ceil(s * w)));
    const int height = RoundUp4(static_cast<int>(std::ceil(s * h)));
    Runtime().Log().Info(
        fmt::format("SetReso: {}x{} physicalDpi={} settingDpi={} {}x{} scale={} shadow={} msaa={} "
                    "index={} cascadeS={}",
                    width, height, physicalDpi, dpi, w, h, s, profile.shadowMapResolution, msaa, loggedIndex,
                    shadowCascadeEnabled ? "True" : "False"));
    // The reduction is done through the screen size, so the profile's own scale stays at 1; a
    // smaller one would scale the picture twice.
    Runtime().Screen().SetResolution(width, height, true);
    profile.renderScale = 1.f;
    profiles.SetActive(chosen);
    return physicalDpi * s;
}

// Only values above 0 override; 0 or less acts like ClearShadowDistanceOverride.
void SystemService::SetShadowDistanceOverride(float value) {
    shadowDistanceOverride = value;
    UpdateShadowDistance();
}

void SystemService::ClearShadowDistanceOverride() {
    shadowDistanceOverride = 0.f;
    UpdateShadowDistance();
}

// Uses the same choice as ApplyResolution, so an override also survives later resolution changes.
// Without profiles it returns quietly instead of throwing, and the stored override waits for the
// next ApplyResolution.
void SystemService::UpdateShadowDistance() {
    Engine::RenderProfiles& profiles = Runtime().RenderProfiles();
    if (profiles.Count() == 0) {
        return;
    }
    const float distance = shadowDistanceOverride > 0.f
                               ? shadowDistanceOverride
                               : resolutionSettings.GetShadowDistance(saveData.shadowCascadeEnabled);
    profiles.Active().shadowDistance = distance;
    profiles.SetActive(profiles.ActiveIndex());
}

} // namespace Quelt::HyperCasual
