#include "platform/physics/TriggerMemo.h"

#include "platform/physics/BodyShapes.h"

#include <cstddef>
#include <cstring>

namespace Engine::Detail {

bool TriggerMemo::SamePose(const btTransform& a, const btTransform& b) {
    // Bit for bit, the three used components of each row and of the origin (the fourth is padding).
    constexpr std::size_t kBytes = 3 * sizeof(btScalar);
    const btMatrix3x3& x = a.getBasis();
    const btMatrix3x3& y = b.getBasis();
    return std::memcmp(a.getOrigin().m_floats, b.getOrigin().m_floats, kBytes) == 0 &&
           std::memcmp(x[0].m_floats, y[0].m_floats, kBytes) == 0 &&
           std::memcmp(x[1].m_floats, y[1].m_floats, kBytes) == 0 &&
           std::memcmp(x[2].m_floats, y[2].m_floats, kBytes) == 0;
}

void TriggerMemo::BeginPass(const btCollisionShape& shape, const btTransform& pose) {
    current.clear();
    if (&shape != triggerShape || !SamePose(pose, triggerPose) || ShapesMade() != shapesMade) {
        previous.clear(); // the trigger moved or changed: every pair is measured afresh
        triggerShape = &shape;
        triggerPose = pose;
        shapesMade = ShapesMade();
    }
}

void TriggerMemo::EndPass() {
    previous.swap(current);
}

} // namespace Engine::Detail
