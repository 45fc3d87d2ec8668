/*
 * Keeps running averages of the frame time and, while the overlay is shown, prints them with the
 * screen and quality values from the service.
 */
#include "service/FpsView.h"

#include "platform/core/Runtime.h"
#include "service/DebugText.h"
#include "service/SystemService.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Quelt::HyperCasual {

bool FpsView::Visible() const {
    const DebugText* element = text.Get();
    return element && element->Enabled();
}

void FpsView::Show(SystemService& service) {
    systemService = &service;
    if (DebugText* element = text.Get()) {
        element->SetEnabled(true);
    }
}

void FpsView::Hide() {
    if (DebugText* element = text.Get()) {
        element->SetEnabled(false);
    }
}

void FpsView::Update() {
    const float dt = Runtime().Time().UnscaledDeltaTime();
    // A factor above 1 would overshoot the new sample, and a negative one would move away from it.
    const float t = std::clamp(interpolation, 0.f, 1.f);
    frameTime += (dt - frameTime) * t;
    // Averaging the 8th power lets slow frames dominate. After steady 60 fps, one 100 ms frame
    // takes AVG to about 48 but SPK to about 14.5.
    frameTimePowered += (std::pow(dt, spikePower) - frameTimePowered) * t;
    DebugText* element = text.Get();
    SystemService* service = systemService.Get();
    // Comes after the averaging, so the figures are current when the overlay appears.
    if (!element || !element->Enabled() || !service) {
        return;
    }
    const auto& record = service->GetSaveData();
    element->SetText(fmt::format(
        "AVG: {0:.1f}\nSPK: {1:.1f}\n{2:.0f}x{3:.0f}({4})\nadT: {5:.1f}\naa{6} cs{7}", 1.f / frameTime,
        1.f / std::pow(frameTimePowered, 1.f / spikePower), static_cast<float>(Runtime().Screen().Width()),
        static_cast<float>(Runtime().Screen().Height()), record.urpDpi, service->InterstitialTimer(),
        record.msaa, record.shadowCascadeEnabled ? "1" : "0"));
}

} // namespace Quelt::HyperCasual
