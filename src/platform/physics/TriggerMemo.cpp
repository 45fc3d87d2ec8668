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

void TriggerMemo::BeginPass(const btCollisionShape& shape, const btTransform& pose, std::uint64_t version) {
    asked = 0;
    diverged = false;
    if (&shape != triggerShape || !SamePose(pose, triggerPose) || ShapesMade() != shapesMade ||
        version != recordsVersion) {
        // The trigger moved or changed, or the world did: every object is measured afresh.
        entries.clear();
        overlaps.clear();
        triggerShape = &shape;
        triggerPose = pose;
        shapesMade = ShapesMade();
        recordsVersion = version;
    }
}

bool TriggerMemo::Known(const btCollisionObject& object,
                        std::span<const ContactRecorder::TriggerOverlap>& found) {
    if (!diverged) {
        // A pass where nothing changed asks in the same order as the last one.
        if (asked < entries.size() && Holds(entries[asked], object)) {
            const Entry& entry = entries[asked++];
            found =
                std::span<const ContactRecorder::TriggerOverlap>(overlaps).subspan(entry.first, entry.count);
            return true;
        }
        Diverge();
    }
    for (const Entry& entry : setAside) {
        if (Holds(entry, object)) {
            const auto kept = std::span<const ContactRecorder::TriggerOverlap>(setAsideOverlaps)
                                  .subspan(entry.first, entry.count);
            found = Measure(object, [&](auto& out) { out.insert(out.end(), kept.begin(), kept.end()); });
            return true;
        }
    }
    return false;
}

void TriggerMemo::Diverge() {
    diverged = true;
    setAside.clear();
    setAsideOverlaps.clear();
    const std::size_t keptOverlaps = asked == 0 ? 0 : entries[asked - 1].first + entries[asked - 1].count;
    for (std::size_t i = asked; i < entries.size(); ++i) {
        Entry entry = entries[i];
        const auto first = overlaps.begin() + entry.first;
        entry.first = static_cast<std::uint32_t>(setAsideOverlaps.size());
        setAsideOverlaps.insert(setAsideOverlaps.end(), first, first + entry.count);
        setAside.push_back(entry);
    }
    entries.resize(asked);
    overlaps.resize(keptOverlaps);
}

void TriggerMemo::EndPass() {
    if (!diverged && asked < entries.size()) {
        Diverge();
    }
    setAside.clear();
    setAsideOverlaps.clear();
}

} // namespace Engine::Detail
