#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Engine {

/// One render quality profile: what the renderer uses while it is active.
struct RenderProfile {
    std::string name = "Default";
    int shadowMapResolution = 2048;
    /// Multisample anti-aliasing samples: 1 (off), 2, 4 or 8.
    int antiAliasing = 1;
    /// Shadow cascades: 1 (none) to 4.
    int shadowCascadeCount = 1;
    float shadowDistance = 50.f;
    /// Resolution scale of the 3D image, 0.1…2.
    float renderScale = 1.f;
};

/// The render quality profiles of a runtime and which one is active. Data only: the renderer reads
/// the active profile every frame.
class RenderProfiles {
public:
    RenderProfiles()
        : profiles{RenderProfile{}} {}

    /// Replaces the profiles; the first becomes active. An empty list is kept as empty: the caller
    /// that configured nothing finds out through Count().
    void SetProfiles(std::vector<RenderProfile> list) {
        profiles = std::move(list);
        activeIndex = 0;
    }
    int Count() const { return static_cast<int>(profiles.size()); }
    RenderProfile& At(int index) { return profiles.at(static_cast<std::size_t>(index)); }
    const RenderProfile& At(int index) const { return profiles.at(static_cast<std::size_t>(index)); }

    int ActiveIndex() const { return activeIndex; }
    /// Out-of-range indices are ignored and return false.
    bool SetActive(int index) {
        if (index < 0 || index >= Count()) {
            return false;
        }
        activeIndex = index;
        return true;
    }
    /// The active profile. Only valid when Count() > 0.
    RenderProfile& Active() { return At(activeIndex); }
    const RenderProfile& Active() const { return At(activeIndex); }

private:
    std::vector<RenderProfile> profiles;
    int activeIndex = 0;
};

} // namespace Engine
