#pragma once

#include "platform/tween/TweenSetter.h"

#include <functional>

namespace Engine::Detail {

/// A float from `from` to `to`, handed to a setter of the caller's.
class FloatSetter final : public TweenSetter {
public:
    FloatSetter(float from, float to, std::function<void(float)> setter);

    void Start() override {}
    void Set(float k, float eased, int increment) override;

private:
    float from;
    float to;
    std::function<void(float)> setter;
};

} // namespace Engine::Detail
