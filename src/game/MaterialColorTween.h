#pragma once

#include "platform/tween/Tween.h"
#include "platform/ui/Color.h"

#include <memory>

namespace Engine {
class Material;
class Runtime;
} // namespace Engine

/// A tween of a material's main colour to `target` (all four channels), on the runtime's tween
/// system. The material is held by shared pointer for as long as the tween runs; without one no tween
/// is made (logged; the handle is inert).
Engine::Tween MaterialColorTween(Engine::Runtime& runtime, std::shared_ptr<Engine::Material> material,
                                 const Engine::Color& target, float duration);
