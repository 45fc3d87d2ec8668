/*
 * Plays the banner without a timer: the main image's enabled flag says whether it is showing, and
 * the images' scales and the back image's alpha hold the progress. Show rewinds these values,
 * ManualUpdate moves them on from where they stand, and Hide stops the motion by disabling the
 * main image.
 */
#include "game/LevelComplete.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <cmath>

namespace Quelt::HyperCasual {
namespace {
void SetUniformScale(Engine::Image& image, float scale) {
    image.Transform().SetLocalScale({scale, scale, scale});
}
} // namespace

void LevelComplete::Start() {
    // A Show made before Start runs is undone here.
    Hide();
}

void LevelComplete::Update() {
    if (autoUpdate) {
        ManualUpdate(Runtime().Time().DeltaTime());
    }
}

void LevelComplete::Show() {
    Engine::Image* mainImage = main.Get();
    Engine::Image* backImage = back.Get();
    if (!mainImage || !backImage) {
        Runtime().Log().Error("LevelComplete.Show: the banner's main or back image is not set");
        return;
    }
    mainImage->SetEnabled(true);
    if (label) {
        label->SetEnabled(true);
    }
    mainImage->SetColor(Engine::Color::White());
    // Restores the alpha that an earlier run faded.
    backImage->SetColor(Engine::Color::White());
    if (animationEnabled) {
        SetUniformScale(*mainImage, 0.f);
        SetUniformScale(*backImage, 0.f);
        backImage->SetEnabled(true);
    } else {
        backImage->SetEnabled(false);
        SetUniformScale(*mainImage, 1.f);
    }
}

void LevelComplete::Hide() {
    if (main) {
        main->SetEnabled(false);
    }
    if (back) {
        back->SetEnabled(false);
    }
    if (label) {
        label->SetEnabled(false);
    }
}

void LevelComplete::ManualUpdate(float deltaTime) {
    Engine::Image* mainImage = main.Get();
    Engine::Image* backImage = back.Get();
    if (!mainImage || !backImage || !mainImage->Enabled() || !animationEnabled) {
        return;
    }
    const float s = mainImage->Transform().LocalScale().x;
    // Covers a fraction of the remaining distance: at speed 16 and 1/60 s about 0.23, so the scale
    // goes 0, 0.23, 0.41.
    SetUniformScale(*mainImage, s + (1.f - s) * (1.f - std::exp(-mainScaleSpeed * deltaTime)));
    const float b = backImage->Transform().LocalScale().x;
    SetUniformScale(*backImage, b + (backMaxScale - b) * (1.f - std::exp(-backScaleSpeed * deltaTime)));
    const float a = backImage->Color().a;
    // At speed 4, 0.25 s leaves about 0.37 of the alpha.
    backImage->SetColor({1.f, 1.f, 1.f, a * std::exp(-backAlphaDecaySpeed * deltaTime)});
}

} // namespace Quelt::HyperCasual
