#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"

#include <string>
#include <vector>

namespace Engine {

class Animator;

/// Procedural flapping: rotates its object about a local axis, back and forth around the rest
/// rotation it had when it started, by `amplitude` degrees at `frequency` flaps per second. It flaps
/// while `animator` is in one of `flapStates` (always when `animator` is empty or the list is empty);
/// in any other state it eases back to rest. Owned by its object.
class WingFlap final : public Behaviour {
public:
    Ref<Animator> animator;
    std::vector<std::string> flapStates;
    /// Local axis of the hinge.
    Vector3 axis{0.f, 0.f, 1.f};
    float amplitude = 35.f;
    float frequency = 12.f;
    /// Phase offset in flaps (0…1): the second wing uses 0.5 with a mirrored axis or the same phase.
    float phase = 0.f;

    bool IsFlapping() const { return flapping; }
    /// The current angle from rest in degrees.
    float Angle() const { return angle; }

    void Start() override;
    void LateUpdate() override;

private:
    bool ShouldFlap() const;

    Quaternion restRotation{1.f, 0.f, 0.f, 0.f};
    float cycle = 0.f; // flaps so far
    float angle = 0.f;
    bool flapping = false;
};

} // namespace Engine
