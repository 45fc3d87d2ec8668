#pragma once

#include "platform/core/RuntimeSystem.h"
#include "platform/tween/Sequence.h"
#include "platform/tween/Tween.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Engine {

class Runtime;

namespace Detail {
struct TweenRecord;
struct SequenceItem;
enum class TweenKind : std::uint8_t;
} // namespace Detail

/// The tween engine of a runtime. It owns every tween in a pool of records that are reused, so
/// running tweens allocate nothing per frame; handles (Tween, Sequence) name records by slot and
/// generation. In the tween phase (after Update and the frame's routines) it advances every playing
/// top-level tween by the scaled frame time. Callbacks run there, on the main thread, and may create
/// or kill tweens: a tween created during the phase starts in the next phase that runs, a tween
/// killed during it is not touched again. A tween whose target (scene object, component) has been
/// destroyed, or whose owner (Tween::SetOwner) is being destroyed, ends silently, without callbacks.
/// Created on first use by Of().
class TweenSystem final : public RuntimeSystem {
public:
    explicit TweenSystem(Engine::Runtime& runtime);
    ~TweenSystem() override;

    /// The runtime's tween system, added the first time it is asked for.
    static TweenSystem& Of(Engine::Runtime& runtime);

    Engine::Runtime& Runtime() const { return runtime; }

    /// An empty sequence.
    Sequence CreateSequence();

    /// Ends every tween; with `complete`, jumps each to its end first (its OnComplete runs).
    void KillAll(bool complete = false);
    /// Top-level tweens that are active (playing, paused or waiting for their delay).
    std::size_t ActiveCount() const;
    /// Records in the pool, used or free.
    std::size_t PoolSize() const { return records.size(); }

    void Tweens(float dt) override;
    void Shutdown() override;

    // For the tween factories (Tweening) and the handles: not for game code.
    /// A fresh record of a kind, top-level and playing, with the default ease.
    Detail::TweenRecord& NewRecord(Detail::TweenKind kind, float duration);
    Tween HandleOf(const Detail::TweenRecord& record);
    /// The live record a handle names, or null when the handle is inert.
    Detail::TweenRecord* Find(const Tween& tween) const;

private:
    friend class Tween;
    friend class Sequence;

    void Release(Detail::TweenRecord& record);
    void KillRecord(Detail::TweenRecord& record, bool complete);
    /// Jumps to the end (of the current loop when infinite), fires OnComplete and ends the tween.
    void CompleteRecord(Detail::TweenRecord& record);
    /// Advances a top-level tween by `dt` seconds: delay, timeline, callbacks, completion.
    void Step(Detail::TweenRecord& record, double dt);
    /// Moves a tween to `position` (after its delay, across loops): applies values and fires the
    /// step and sequence callbacks met on the way. `increment` counts the changes an enclosing
    /// incremental sequence has already applied.
    void Advance(Detail::TweenRecord& record, double position, int increment);
    void AdvanceSequence(Detail::TweenRecord& record, double position, int increment);
    void RenderTimeline(Detail::TweenRecord& record, int loop, double fromLocal, double toLocal,
                        int increment);
    void ApplyLeaf(Detail::TweenRecord& record, double local, int increment);
    void CaptureStart(Detail::TweenRecord& record);
    void SetValue(Detail::TweenRecord& record, float eased, int increment);
    /// The child record an item names, or null when it has ended or been reused.
    Detail::TweenRecord* Child(const Detail::SequenceItem& item) const;
    /// True when the tween's scene target has been destroyed, or its owner is being destroyed.
    static bool Orphaned(const Detail::TweenRecord& record);
    /// Runs a callback that the call may replace or clear on its own record.
    static void Fire(Detail::TweenRecord& record, std::function<void()> Detail::TweenRecord::*callback);
    bool Alive(const Detail::TweenRecord& record, std::uint32_t generation) const;
    void Compact();

    Engine::Runtime& runtime;
    std::vector<std::unique_ptr<Detail::TweenRecord>> records;
    std::vector<std::uint32_t> freeSlots;
    std::vector<std::uint32_t> roots; // top-level tweens in creation order
    bool inPhase = false;
};

} // namespace Engine
