#pragma once

#include "platform/core/RuntimeSystem.h"
#include "platform/math/Math.h"
#include "platform/render/DebugLine.h"
#include "platform/ui/Color.h"

#include <cstddef>
#include <vector>

namespace Engine {

class Runtime;

/// Diagnostic lines with a lifetime in game time, for the renderer to draw over the scene. Storage is
/// a ring of fixed capacity: when it is full the oldest line is dropped, so drawing a line per contact
/// per frame never grows memory, and a steady frame allocates nothing. A line is visible from the
/// frame it is drawn in until `duration` seconds of game time have passed (duration 0: that frame
/// only). Expired lines are removed before each frame's Update. Main thread only.
class DebugLines final : public RuntimeSystem {
public:
    static constexpr std::size_t kDefaultCapacity = 4096;

    explicit DebugLines(Runtime& runtime, std::size_t capacity = kDefaultCapacity);

    /// The runtime's line list, added the first time it is asked for.
    static DebugLines& Of(Runtime& runtime);

    void DrawLine(const Vector3& from, const Vector3& to, const Engine::Color& color, float durationSeconds);

    /// Lines currently shown; At(0) is the oldest.
    std::size_t Count() const { return count; }
    const DebugLine& At(std::size_t index) const { return ring[(head + index) % ring.size()]; }
    std::size_t Capacity() const { return ring.size(); }
    /// Lines dropped because the ring was full, since the start.
    std::size_t DroppedCount() const { return dropped; }
    /// Changes the capacity, keeping the newest lines that fit. At least 1.
    void SetCapacity(std::size_t capacity);
    void Clear();

    /// Calls `visit(const DebugLine&)` for each shown line, oldest first.
    template <class F> void ForEach(F&& visit) const {
        for (std::size_t i = 0; i < count; ++i) {
            visit(At(i));
        }
    }

    /// Removes expired lines.
    void EventSystem() override;

private:
    void RemoveExpired();

    Runtime& runtime;
    std::vector<DebugLine> ring;
    std::size_t head = 0;
    std::size_t count = 0;
    std::size_t dropped = 0;
};

/// Draws a diagnostic line into the runtime's DebugLines.
void DrawLine(Runtime& runtime, const Vector3& from, const Vector3& to, const Color& color,
              float durationSeconds);

} // namespace Engine
