#pragma once

#include "platform/tween/TweenSetter.h"
#include "platform/ui/Color.h"

#include <functional>

namespace Engine::Detail {

/// A colour (all four channels) from what `getter` gives at the start to `to`, handed to `setter`:
/// the caller says whose colour it is (a material's, a graphic's).
class ColorSetter final : public TweenSetter {
public:
    ColorSetter(std::function<Color()> getter, std::function<void(const Color&)> setter, const Color& to);

    void Start() override;
    void Set(float k, float eased, int increment) override;

private:
    std::function<Color()> getter;
    std::function<void(const Color&)> setter;
    Color from{};
    Color to;
};

} // namespace Engine::Detail
