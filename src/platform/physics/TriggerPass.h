#pragma once

// The trigger (sensor) pass after each step: internal to the physics library.

namespace Engine::Detail {

class BodyRegistry;
class ContactRecorder;

/// Measures, for every trigger, the colliders that the broad phase says come near it (the ghost
/// object's pair cache): an exact convex distance of 0 or less is an overlap, recorded in `contacts`.
/// Pairs within one body, and scenery against unattached triggers, are not tested; two triggers are
/// measured once, from the one made first. A pair where neither side moved since the last pass is not
/// measured again: its result is taken from the trigger's memo.
void RecordTriggerOverlaps(const BodyRegistry& registry, ContactRecorder& contacts);

} // namespace Engine::Detail
