/*
 * Keeps timed lines in a ring where head is the oldest and count the number in use. DrawLine
 * appends and overwrites the oldest when full, and EventSystem drops those whose time is up.
 */
#include "platform/render/DebugLines.h"

#include "platform/core/Runtime.h"

#include <algorithm>

namespace Engine {

DebugLines::DebugLines(Runtime& owner, std::size_t capacity)
    : runtime(owner)
    , ring(std::max<std::size_t>(capacity, 1)) {}

DebugLines& DebugLines::Of(Runtime& runtime) {
    if (auto* existing = runtime.GetSystem<DebugLines>()) {
        return *existing;
    }
    return runtime.AddSystem<DebugLines>(runtime);
}

void DebugLines::DrawLine(const Vector3& from, const Vector3& to, const Engine::Color& color,
                          float durationSeconds) {
    DebugLine line;
    line.from = from;
    line.to = to;
    line.color = color;
    line.expiresAt = runtime.Time().TimeSinceStart() + static_cast<double>(std::max(durationSeconds, 0.f));
    line.frame = runtime.Time().FrameCount();
    if (count == ring.size()) {
        // Full: the oldest goes.
        head = (head + 1) % ring.size();
        --count;
        ++dropped;
    }
    // The first free slot, wrapping round: head 3 and count 2 in a ring of 4 give slot 1.
    ring[(head + count) % ring.size()] = line;
    ++count;
}

void DebugLines::SetCapacity(std::size_t capacity) {
    capacity = std::max<std::size_t>(capacity, 1);
    std::vector<DebugLine> kept;
    kept.reserve(capacity);
    // Ten lines cut to a capacity of 4 skip the oldest 6, which count as dropped.
    const std::size_t skip = count > capacity ? count - capacity : 0;
    for (std::size_t i = skip; i < count; ++i) {
        kept.push_back(At(i));
    }
    dropped += skip;
    count = kept.size();
    // Pads with unused entries, because the ring's size is its capacity.
    kept.resize(capacity);
    ring = std::move(kept);
    head = 0;
}

void DebugLines::Clear() {
    head = 0;
    count = 0;
}

void DebugLines::RemoveExpired() {
    const double now = runtime.Time().TimeSinceStart();
    const long long frame = runtime.Time().FrameCount();
    // Compacts the ring in place, oldest first, keeping the order.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const DebugLine& line = At(i);
        // The frame test keeps a line of duration 0 for the frame it was drawn in.
        if (line.frame == frame || line.expiresAt > now) {
            // kept never exceeds i, so a write cannot overwrite a line not yet read.
            ring[(head + kept) % ring.size()] = line;
            ++kept;
        }
    }
    count = kept;
}

void DebugLines::EventSystem() {
    RemoveExpired();
}

void DrawLine(Runtime& runtime, const Vector3& from, const Vector3& to, const Color& color,
              float durationSeconds) {
    DebugLines::Of(runtime).DrawLine(from, to, color, durationSeconds);
}

} // namespace Engine
