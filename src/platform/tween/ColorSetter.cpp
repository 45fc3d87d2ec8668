/*
 * Blends all four channels linearly by k, from the colour read in Start to the target.
 */
#include "platform/tween/ColorSetter.h"

#include <utility>

namespace Engine::Detail {

ColorSetter::ColorSetter(std::function<Color()> get, std::function<void(const Color&)> set, const Color& end)
    : getter(std::move(get))
    , setter(std::move(set))
    , to(end) {}

void ColorSetter::Start() {
    if (getter) {
        from = getter();
    }
}

void ColorSetter::Set(float k, float, int) {
    if (setter) {
        // k is not clamped: red from 0.2 to 0.6 at k = 1.5 gives 0.8, past the target.
        setter({from.r + (to.r - from.r) * k, from.g + (to.g - from.g) * k, from.b + (to.b - from.b) * k,
                from.a + (to.a - from.a) * k});
    }
}

} // namespace Engine::Detail
