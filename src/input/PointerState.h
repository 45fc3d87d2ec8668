#pragma once

#include "input/IPointer.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace Engine {
class Screen;
}

namespace Quelt {

class FullScreenInputHandler;

/// Tracks, per pointer id, where a pointer is, where it was one update before, where it went down,
/// whether it is down and when it went down, for controllers driven by gestures. It is fed by the
/// pointer-down and pointer-up events of the event system (OnDown, OnUp) and once per frame, after
/// the event system ran, by the list of pointers the full-screen input handler saw (UpdatePositions).
/// Pointers are kept once seen and listed in the order their ids were first seen. Frame thread only.
class PointerState {
public:
    /// One pointer's record.
    class Pointer final : public IPointer {
    public:
        Pointer(std::int32_t id, const Engine::Screen& screen)
            : id(id)
            , screen(&screen) {}

        Engine::Vector2 ScreenPosition() const override { return screenPosition; }
        Engine::Vector2 NormalizedScreenPosition() const override;
        Engine::Vector2 PrevScreenPosition() const override { return prevScreenPosition; }
        Engine::Vector2 PrevNormalizedScreenPosition() const override;
        Engine::Vector2 DownScreenPosition() const override { return downScreenPosition; }
        Engine::Vector2 DownNormalizedScreenPosition() const override;
        Engine::Vector2 ScreenPositionDelta() const override { return screenPosition - prevScreenPosition; }
        Engine::Vector2 NormalizedScreenPositionDelta() const override;
        Engine::Vector2 DownScreenPositionDelta() const override {
            return screenPosition - downScreenPosition;
        }
        Engine::Vector2 DownNormalizedScreenPositionDelta() const override;
        bool Down() const override { return down; }
        std::int32_t Id() const override { return id; }
        Timestamp DownTime() const override { return downTime; }
        void ResetDownPointer() override { downScreenPosition = screenPosition; }

        /// Previous = current, current = the given position.
        void UpdatePosition(const Engine::Vector2& position);
        /// Pressed at `position` at time `now`: every position is `position`, so all deltas are zero.
        void OnDown(const Engine::Vector2& position, Timestamp now);
        void OnUp() { down = false; }

    private:
        Engine::Vector2 screenPosition{0.f, 0.f};
        Engine::Vector2 prevScreenPosition{0.f, 0.f};
        Engine::Vector2 downScreenPosition{0.f, 0.f};
        bool down = false;
        Timestamp downTime = Timestamp::min();
        std::int32_t id;
        const Engine::Screen* screen; // the runtime's screen, which outlives its components
    };

    using Clock = std::function<IPointer::Timestamp()>;

    /// Normalizes with `screen` (the runtime's, which outlives whoever owns this state). `clock` gives
    /// the press times; empty means the system clock.
    explicit PointerState(const Engine::Screen& screen, Clock clock = {});

    void OnDown(std::int32_t pointerId, const Engine::Vector2& screenPosition);
    void OnUp(std::int32_t pointerId);
    /// Takes this frame's positions from the handler, and releases pressed pointers the handler no
    /// longer lists (a press that vanished without an up event).
    void UpdatePositions(const FullScreenInputHandler& handler);

    bool AnyDown() const;
    void ResetDownPointers();
    /// Normalized current position of the pressed pointer that went down last; none when none is down.
    std::optional<Engine::Vector2> NewestNormalizedPointer() const;
    /// DownScreenPositionDelta of the first pressed pointer (not a sum); zero when none is down.
    Engine::Vector2 DownPointerDeltaSum() const;
    /// Sum of DownNormalizedScreenPositionDelta over the pressed pointers.
    Engine::Vector2 DownNormalizedPointerDeltaSum() const;
    /// Sum of NormalizedScreenPositionDelta over the pressed pointers.
    Engine::Vector2 NormalizedPointerDeltaSum() const;
    /// Every pointer seen, pressed or not, in first-seen order; valid until a new id is seen.
    std::span<const Pointer> GetPointers() const { return pointers; }

private:
    Pointer& GetPointer(std::int32_t pointerId);

    const Engine::Screen* screen;
    Clock clock;
    std::vector<Pointer> pointers;
};

} // namespace Quelt
