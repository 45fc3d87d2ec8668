/*
 * Drives a material's main colour over time by handing the tween system one function that reads
 * the colour and one that writes it.
 */
#include "game/MaterialColorTween.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/render/Material.h"
#include "platform/tween/Tweening.h"

#include <utility>

Engine::Tween MaterialColorTween(Engine::Runtime& runtime, std::shared_ptr<Engine::Material> material,
                                 const Engine::Color& target, float duration) {
    if (!material) {
        runtime.Log().Error("MaterialColorTween: no material given; no tween made");
        return {};
    }
    // Each function copies the shared pointer, so neither depends on the caller keeping its own.
    return Engine::Tweening::Color(
        runtime, [material] { return material->Color(); },
        [material](const Engine::Color& colour) { material->SetColor(colour); }, target, duration);
}
