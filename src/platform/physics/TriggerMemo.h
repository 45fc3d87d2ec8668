#pragma once

// A trigger's measurements kept from one pass to the next: internal to the physics library.

#include <btBulletCollisionCommon.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Engine::Detail {

/// What one trigger measured in the last pass: for each shape near it, at which pose, and whether it
/// overlapped (at which distance). A shape at the same pose as then, measured against the trigger at
/// its same pose, is at the same distance, so only pairs where one side moved are measured again.
/// Poses are compared bit for bit. Any shape made since (anywhere) forgets everything, so that a new
/// shape at a freed one's address is never taken for the old one.
class TriggerMemo {
public:
    /// Starts a pass of the trigger with `shape` at `pose`.
    void BeginPass(const btCollisionShape& shape, const btTransform& pose);
    /// The overlap of `shape` at `pose` with the trigger (its separation, at most zero; nothing
    /// when they do not overlap): as in the last pass if nothing moved, else `measure()`.
    template <class Measure>
    std::optional<float> Overlap(const btCollisionShape& shape, const btTransform& pose, Measure measure) {
        // A pass where nothing changed asks in the same order as the last one: try that place first.
        const std::size_t next = current.size();
        if (next < previous.size() && Holds(previous[next], shape, pose)) {
            current.push_back(previous[next]);
            return current.back().overlap;
        }
        for (const Entry& entry : previous) {
            if (Holds(entry, shape, pose)) {
                current.push_back(entry);
                return entry.overlap;
            }
        }
        current.push_back({&shape, pose, measure()});
        return current.back().overlap;
    }
    /// Ends the pass: what was not asked for in it is forgotten.
    void EndPass();

private:
    struct Entry {
        const btCollisionShape* shape;
        btTransform pose;
        std::optional<float> overlap;
    };
    static bool SamePose(const btTransform& a, const btTransform& b);
    static bool Holds(const Entry& entry, const btCollisionShape& shape, const btTransform& pose) {
        return entry.shape == &shape && SamePose(entry.pose, pose);
    }

    std::vector<Entry> previous;
    std::vector<Entry> current;
    const btCollisionShape* triggerShape = nullptr;
    btTransform triggerPose = btTransform::getIdentity();
    std::uint64_t shapesMade = 0;
};

} // namespace Engine::Detail
