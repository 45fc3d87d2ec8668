/*
 * Interpolates linearly by k without clamping: from 2 to 6, k = 0.25 hands 3 to the setter.
 */
#include "platform/tween/FloatSetter.h"

#include <utility>

namespace Engine::Detail {

FloatSetter::FloatSetter(float start, float end, std::function<void(float)> set)
    : from(start)
    , to(end)
    , setter(std::move(set)) {}

void FloatSetter::Set(float k, float, int) {
    if (setter) {
        setter(from + (to - from) * k);
    }
}

} // namespace Engine::Detail
