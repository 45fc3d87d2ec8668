#pragma once

// The trigger (sensor) pass after each step: internal to the physics library.

#include <cstdint>
#include <vector>

class btConvexShape;
class btPairCachingGhostObject;

namespace Engine::Detail {

class BodyRegistry;
class ContactRecorder;
struct PhysicsBody;

/// Measures, for every trigger, the colliders that the broad phase says come near it (the ghost
/// object's pair cache): an exact convex distance of 0 or less is an overlap, recorded in `contacts`.
/// Pairs within one body, and scenery against unattached triggers, are not tested; two triggers are
/// measured once, from the one made first. A pair where neither side moved since the last pass is not
/// measured again: its result is taken from the trigger's memo.
class TriggerPass {
public:
    void Record(const BodyRegistry& registry, ContactRecorder& contacts);

private:
    /// What the pass reads of a trigger at every step, side by side for all of them, so that a trigger
    /// with nothing near it costs one look at its ghost object.
    struct Slot {
        PhysicsBody* record;
        const btPairCachingGhostObject* ghost;
        const btConvexShape* shape; // null: not convex, never measured
        bool memoEmpty;             // its memo was cleared and nothing was kept since
    };
    /// Lists the registry's triggers afresh after any change to its records.
    void Refresh(const BodyRegistry& registry);

    std::vector<Slot> slots;
    std::uint64_t slotsVersion = ~0ull;
};

} // namespace Engine::Detail
