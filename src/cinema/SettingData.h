#pragma once

#include "platform/core/Result.h"
#include "platform/core/SettingsAsset.h"
#include "platform/core/Sprite.h"
#include "platform/math/Math.h"
#include "platform/ui/Color.h"

#include <memory>

namespace Engine {
class Resources;
}

namespace Cinema {

/// The tap cursor's settings, read from the settings asset "CursorSetting" of the resource folder: a
/// JSON object with the members below under their own names, each optional (a missing member keeps
/// its default). Sprites are given as resource paths ("Cinema/NormalHand"), `center` as [x, y] and
/// `tapedEffectColor` as [r, g, b, a].
struct SettingData {
    /// Where the settings asset lies in the resource folder.
    static constexpr const char* kResourcePath = "CursorSetting";

    std::shared_ptr<const Engine::Sprite> normalHand;
    std::shared_ptr<const Engine::Sprite> tapedHand;
    /// When the cursor shows: 0 always, 1 while the primary button is held, 2 fading in and out with
    /// the primary button, 3 while key C is held, 4 fading in and out with key C. Other values leave
    /// the cursor's activity alone.
    int DisplayType = 0;
    /// Fraction of the remaining distance to the pointer covered per frame, limited to 0…1.
    float smooth = 1.f;
    float scale = 1.f;
    /// Degrees about the screen's normal.
    float angle = 0.f;
    /// Mirror the cursor horizontally.
    bool flip = false;
    /// Show the centre marker at the overlay's origin.
    bool centerAdjustment = false;
    /// The point of the cursor image (0…1 each way, from its lower-left corner) that sits on the pointer.
    Engine::Vector2 center{0.5f, 0.5f};
    /// Alpha per second.
    float fadeInSpeed = 10.f;
    float fadeOutSpeed = 10.f;
    /// Seconds before the pressed image shows, and before the rest image returns.
    float delayInSpeed = 0.f;
    float delayOutSpeed = 0.f;
    /// With the pointer off screen, move to the screen's centre instead of staying.
    bool backToCenter = false;
    /// None disables the tap effect.
    std::shared_ptr<const Engine::Sprite> tapedEffect;
    Engine::Color tapedEffectColor = Engine::Color::White();
    float effectSpeed = 1.f;

    /// Reads the settings from an asset, loading the sprites it names from `resources`. A member of
    /// the wrong type, a malformed vector or colour, or a sprite path that names no image is an error
    /// naming the asset and the member.
    static Engine::Result<SettingData> FromAsset(const Engine::SettingsAsset& asset,
                                                 Engine::Resources& resources);
};

} // namespace Cinema
