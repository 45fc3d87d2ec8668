#pragma once

#include "platform/math/Math.h"

#include <chrono>
#include <cstdint>

namespace Quelt {

/// Read-only view of one pointer (a touch or the mouse) as the pointer state tracks it. Positions are
/// screen pixels (origin lower left); normalized positions are divided by the shorter screen side,
/// with the screen size at the time of the call.
class IPointer {
public:
    using Timestamp = std::chrono::system_clock::time_point;

    virtual ~IPointer() = default;

    virtual Engine::Vector2 ScreenPosition() const = 0;
    virtual Engine::Vector2 NormalizedScreenPosition() const = 0;
    /// The position before the last position update.
    virtual Engine::Vector2 PrevScreenPosition() const = 0;
    virtual Engine::Vector2 PrevNormalizedScreenPosition() const = 0;
    /// Where the pointer went down, or where ResetDownPointer last re-based it.
    virtual Engine::Vector2 DownScreenPosition() const = 0;
    virtual Engine::Vector2 DownNormalizedScreenPosition() const = 0;
    /// Current − previous.
    virtual Engine::Vector2 ScreenPositionDelta() const = 0;
    virtual Engine::Vector2 NormalizedScreenPositionDelta() const = 0;
    /// Current − down.
    virtual Engine::Vector2 DownScreenPositionDelta() const = 0;
    virtual Engine::Vector2 DownNormalizedScreenPositionDelta() const = 0;
    virtual bool Down() const = 0;
    /// The event system's pointer id: a touch's finger id, or the mouse's id.
    virtual std::int32_t Id() const = 0;
    /// Wall-clock time of the last press; the earliest representable time before any.
    virtual Timestamp DownTime() const = 0;
    /// Makes the current position the down position.
    virtual void ResetDownPointer() = 0;

protected:
    IPointer() = default;
    IPointer(const IPointer&) = default;
    IPointer& operator=(const IPointer&) = default;
};

} // namespace Quelt
