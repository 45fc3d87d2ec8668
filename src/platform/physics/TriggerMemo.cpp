/*
 * Replays a trigger's last results while objects are asked for in the same order, then looks them
 * up by object once that order breaks. BeginPass rewinds the cursor `asked`, Diverge splits the
 * lists there, and KnownElsewhere copies matching leftovers back. EndPass drops the rest, so the
 * next pass starts with nothing set aside.
 */
#include "platform/physics/TriggerMemo.h"

#include <cstddef>

namespace Engine::Detail {

void TriggerMemo::BeginPass(const btCollisionShape& shape, const btTransform& pose, std::uint64_t made,
                            std::uint64_t version) {
    asked = 0;
    diverged = false;
    if (&shape != triggerShape || !SamePose(pose, triggerPose) || made != shapesMade ||
        version != recordsVersion) {
        // The trigger moved or changed, or the world did: every object is measured afresh.
        entries.clear();
        overlaps.clear();
        triggerShape = &shape;
        triggerPose = pose;
        triggerBoundsKnown = false;
        shapesMade = made;
        recordsVersion = version;
    }
}

bool TriggerMemo::KnownElsewhere(const btCollisionObject& object,
                                 std::span<const ContactRecorder::TriggerOverlap>& found) {
    // Split once per pass: Append does not advance `asked`, so a second split would set aside
    // entries this pass added.
    if (!diverged) {
        Diverge();
    }
    for (const Entry& entry : setAside) {
        if (Holds(entry, object)) {
            const auto kept = std::span<const ContactRecorder::TriggerOverlap>(setAsideOverlaps)
                                  .subspan(entry.first, entry.count);
            found = Append(object, [&](auto& out) { out.insert(out.end(), kept.begin(), kept.end()); });
            return true;
        }
    }
    return false;
}

void TriggerMemo::Diverge() {
    diverged = true;
    setAside.clear();
    setAsideOverlaps.clear();
    // Ranges lie back to back in entry order: with asked 2 and entries[1] at first 3, count 2,
    // five overlaps stay.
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
    // A pass that stopped short still holds the old tail; splitting cuts it off.
    if (!diverged && asked < entries.size()) {
        Diverge();
    }
    setAside.clear();
    setAsideOverlaps.clear();
}

} // namespace Engine::Detail
