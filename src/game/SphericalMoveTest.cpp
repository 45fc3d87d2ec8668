/*
 * Recomputes the target's position from the current stick values each frame and keeps no state
 * between frames.
 */
#include "game/SphericalMoveTest.h"

#include "platform/core/SceneObject.h"
#include "platform/ui/VirtualJoystick.h"

#include <cmath>

void SphericalMoveTest::Update() {
    if (!joystick || !centerObject || !TargetObject) {
        return;
    }
    const float h = joystick->Horizontal();
    const float v = joystick->Vertical();
    const float d = centerDistance;
    const Engine::Vector3 c = centerObject->Transform().Position();
    // With h = v = 0 the target sits at c + (0, 0, d); a nonzero h adds x without shortening y or
    // z.
    TargetObject->Transform().SetPosition(
        {c.x + std::sin(h) * d, c.y + std::sin(v) * d, c.z + std::cos(v) * d});
}
