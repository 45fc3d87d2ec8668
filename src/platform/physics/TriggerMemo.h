#pragma once

// A trigger's measurements kept from one pass to the next: internal to the physics library.

#include "platform/physics/ContactRecorder.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace Engine::Detail {

/// What one trigger found in the last pass: for each object near it (in the order the broad phase
/// listed them), its shape and pose then, and the overlaps measured with its colliders. An object
/// at the same pose as then, with the same shape, against the trigger at its same pose, overlaps
/// the same way, so a pass where nothing moved replays what it found instead of measuring again;
/// only objects that moved are measured. Poses are compared bit for bit. Any shape made since
/// (anywhere), or any change to the world's records (bodies, colliders, attachments, layers), forgets
/// everything, so that neither a new shape at a freed one's address nor a collider that changed
/// bodies is taken for what it was.
class TriggerMemo {
public:
    /// Starts a pass of the trigger with `shape` at `pose`; `shapesMade` is ShapesMade() and
    /// `recordsVersion` counts the changes to the world's records.
    void BeginPass(const btCollisionShape& shape, const btTransform& pose, std::uint64_t shapesMade,
                   std::uint64_t recordsVersion);
    /// Forgets everything (a trigger with nothing near it).
    void Clear() {
        entries.clear();
        overlaps.clear();
        triggerShape = nullptr;
        triggerBoundsKnown = false;
    }
    /// Whether `object` is where it was in the last pass; then `found` holds the overlaps found with
    /// it then. Otherwise it is to be measured (Measure), before the next object is asked for.
    bool Known(const btCollisionObject& object, std::span<const ContactRecorder::TriggerOverlap>& found) {
        // A pass where nothing changed asks in the same order as the last one.
        if (!diverged && asked < entries.size() && entries[asked].object == &object) {
            const Entry& entry = entries[asked];
            if (entry.shape == object.getCollisionShape() &&
                SamePose(entry.pose, object.getWorldTransform())) {
                ++asked;
                found = std::span<const ContactRecorder::TriggerOverlap>(overlaps).subspan(entry.first,
                                                                                           entry.count);
                return true;
            }
            return false; // moved at its place in the order: Measure tries to keep it there
        }
        return KnownElsewhere(object, found);
    }
    /// Measures the object Known did not know: `measure(out)` appends its overlaps to `out`. Returns
    /// them, as kept for the next pass.
    template <class MeasureFn>
    std::span<const ContactRecorder::TriggerOverlap> Measure(const btCollisionObject& object,
                                                             MeasureFn measure) {
        if (!diverged && asked < entries.size() && entries[asked].object == &object) {
            // An object that moved but is still listed where it was: when it overlaps as many of the
            // trigger's colliders as before (mostly none), its entry is rewritten in place and the
            // rest of the last pass still follows in order.
            remeasured.clear();
            measure(remeasured);
            Entry& entry = entries[asked];
            if (remeasured.size() == entry.count) {
                std::copy(remeasured.begin(), remeasured.end(), overlaps.begin() + entry.first);
                entry.shape = object.getCollisionShape();
                entry.pose = object.getWorldTransform();
                ++asked;
                return std::span<const ContactRecorder::TriggerOverlap>(overlaps).subspan(entry.first,
                                                                                          entry.count);
            }
            Diverge();
            return Append(object,
                          [&](auto& out) { out.insert(out.end(), remeasured.begin(), remeasured.end()); });
        }
        return Append(object, measure);
    }
    /// The trigger's bounds at the pose of the pass, computed once while it stays there.
    const btVector3& TriggerMin() const { return triggerMin; }
    const btVector3& TriggerMax() const { return triggerMax; }
    template <class BoundsFn> void EnsureTriggerBounds(BoundsFn bounds) {
        if (!triggerBoundsKnown) {
            bounds(triggerMin, triggerMax);
            triggerBoundsKnown = true;
        }
    }
    /// Ends the pass: what was not asked for in it is forgotten.
    void EndPass();

private:
    struct Entry {
        const btCollisionObject* object;
        const btCollisionShape* shape;
        btTransform pose;
        std::uint32_t first; // range in the overlaps
        std::uint32_t count;
    };
    static bool SamePose(const btTransform& a, const btTransform& b) {
        // Bit for bit, the three used components of each row and of the origin (the fourth is padding).
        constexpr std::size_t kBytes = 3 * sizeof(btScalar);
        const btMatrix3x3& x = a.getBasis();
        const btMatrix3x3& y = b.getBasis();
        return std::memcmp(a.getOrigin().m_floats, b.getOrigin().m_floats, kBytes) == 0 &&
               std::memcmp(x[0].m_floats, y[0].m_floats, kBytes) == 0 &&
               std::memcmp(x[1].m_floats, y[1].m_floats, kBytes) == 0 &&
               std::memcmp(x[2].m_floats, y[2].m_floats, kBytes) == 0;
    }
    /// A new entry for `object` at the end of this pass's list, its overlaps appended by `measure`.
    template <class MeasureFn>
    std::span<const ContactRecorder::TriggerOverlap> Append(const btCollisionObject& object,
                                                            MeasureFn measure) {
        const std::size_t first = overlaps.size();
        measure(overlaps);
        entries.push_back({&object, object.getCollisionShape(), object.getWorldTransform(),
                           static_cast<std::uint32_t>(first),
                           static_cast<std::uint32_t>(overlaps.size() - first)});
        return std::span<const ContactRecorder::TriggerOverlap>(overlaps).subspan(first);
    }
    static bool Holds(const Entry& entry, const btCollisionObject& object) {
        return entry.object == &object && entry.shape == object.getCollisionShape() &&
               SamePose(entry.pose, object.getWorldTransform());
    }
    /// Known, past the last pass's order: the object looked up among the entries set aside.
    bool KnownElsewhere(const btCollisionObject& object,
                        std::span<const ContactRecorder::TriggerOverlap>& found);
    /// From `asked` on, the pass no longer follows the last one: the rest of the last pass is set
    /// aside to be looked up by object.
    void Diverge();

    // This pass's entries; while the pass asks in the last pass's order, they are the last pass's,
    // reused in place (entries[0, asked) are confirmed).
    std::vector<Entry> entries;
    std::vector<ContactRecorder::TriggerOverlap> overlaps;
    std::size_t asked = 0;
    bool diverged = false;
    // The last pass's entries after the point where this pass diverged.
    std::vector<Entry> setAside;
    std::vector<ContactRecorder::TriggerOverlap> setAsideOverlaps;
    std::vector<ContactRecorder::TriggerOverlap> remeasured; // an object measured again in place
    const btCollisionShape* triggerShape = nullptr;
    bool triggerBoundsKnown = false;
    btVector3 triggerMin{0, 0, 0};
    btVector3 triggerMax{0, 0, 0};
    btTransform triggerPose = btTransform::getIdentity();
    std::uint64_t shapesMade = 0;
    std::uint64_t recordsVersion = 0;
};

} // namespace Engine::Detail
