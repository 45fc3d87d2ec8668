/*
 * Owns the pool of tween records and moves them forward in each tween phase. Tweens walks the
 * roots, Step uses up the delay and finds the new position, and Advance applies it: a leaf goes
 * through ApplyLeaf to its setter, a sequence through AdvanceSequence and RenderTimeline, which
 * calls Advance again for the children. Callbacks may kill tweens on the way, so Alive is checked
 * with a generation saved beforehand. Killing only marks a record; Compact later releases it and
 * frees its slot.
 */
#include "platform/tween/TweenSystem.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/tween/TweenRecord.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Engine {

using Detail::SequenceItem;
using Detail::TweenKind;
using Detail::TweenRecord;

namespace {

/// Times this close to an end or a loop boundary count as on it, so that frame times summed in
/// floating point neither miss an end by a rounding error nor add a frame.
constexpr double kTimeEpsilon = 1e-5;

double TotalDuration(const TweenRecord& r) {
    if (r.loops < 0) {
        return std::numeric_limits<double>::infinity();
    }
    return r.duration * static_cast<double>(std::max(r.loops, 1));
}

/// The length a tween takes on a sequence's timeline (an infinite tween plays once there).
double SlotLength(const TweenRecord& r) {
    return r.duration * static_cast<double>(std::max(r.loops, 1));
}

/// Splits a position into a loop index and the time within that loop, so that a position exactly at
/// a loop boundary is the end of the earlier loop.
void SplitLoops(const TweenRecord& r, double position, int& loop, double& local) {
    // With a duration of 2, position 4 gives loop 1 at local 2, and position 4.5 gives loop 2 at
    // local 0.5.
    const double dur = r.duration;
    if (position <= 0.0 || dur <= 0.0) {
        loop = 0;
        local = dur <= 0.0 ? (position < 0.0 ? position : 0.0) : position;
        if (dur <= 0.0 && position >= 0.0) {
            loop = std::max(r.loops, 1) - 1;
        }
        return;
    }
    const double q = position / dur;
    // The tolerance is in seconds, hence the division to turn it into loops: 4.000005 at a
    // duration of 2 still belongs to loop 1, and the clamp below brings its local time back to 2.
    const double k = std::ceil(q - kTimeEpsilon / dur);
    // The cap keeps the cast within the range of int for huge positions.
    loop = std::max(static_cast<int>(std::min(k, 2.0e9)) - 1, 0);
    local = std::clamp(position - static_cast<double>(loop) * dur, 0.0, dur);
    // A position past the last loop rests at that loop's end: 7 with three loops of 2 gives loop 2
    // at local 2.
    if (r.loops >= 0 && loop >= std::max(r.loops, 1)) {
        loop = std::max(r.loops, 1) - 1;
        local = dur;
    }
}

} // namespace

TweenSystem::TweenSystem(Engine::Runtime& owner)
    : runtime(owner) {
    records.reserve(64);
    roots.reserve(64);
    freeSlots.reserve(64);
}

TweenSystem::~TweenSystem() = default;

TweenSystem& TweenSystem::Of(Engine::Runtime& runtime) {
    if (auto* existing = runtime.GetSystem<TweenSystem>()) {
        return *existing;
    }
    return runtime.AddSystem<TweenSystem>(runtime);
}

TweenRecord& TweenSystem::NewRecord(TweenKind kind, float duration) {
    std::uint32_t slot = 0;
    if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(records.size());
        // Records sit behind unique_ptr, so references to them survive when a callback creates
        // tweens and this vector reallocates.
        records.push_back(std::make_unique<TweenRecord>());
        records.back()->slot = slot;
    }
    TweenRecord& r = *records[slot];
    r.used = true;
    r.kind = kind;
    r.duration = std::isfinite(duration) ? std::max(static_cast<double>(duration), 0.0) : 0.0;
    r.ease = kind == TweenKind::Sequence ? Ease::Linear : Ease::OutQuad;
    // −1 marks a timeline not entered yet, which lets the first pass include callbacks at time 0.
    r.position = kind == TweenKind::Sequence ? -1.0 : 0.0;
    r.createdAt = runtime.Time().TimeSinceStart();
    roots.push_back(slot);
    return r;
}

Tween TweenSystem::HandleOf(const TweenRecord& record) {
    return Tween(this, record.slot, record.generation);
}

Sequence TweenSystem::CreateSequence() {
    const TweenRecord& r = NewRecord(TweenKind::Sequence, 0.f);
    return Sequence(this, r.slot, r.generation);
}

TweenRecord* TweenSystem::Find(const Tween& tween) const {
    if (tween.system != this || tween.index >= records.size()) {
        return nullptr;
    }
    TweenRecord* r = records[tween.index].get();
    // The slot may have been reused since the handle was made; the generation tells its old tween
    // from the new one.
    if (!r->used || r->generation != tween.generation || r->killed) {
        return nullptr;
    }
    return r;
}

// Unlike Find this also returns killed records, so callers that play children check killed
// themselves.
TweenRecord* TweenSystem::Child(const SequenceItem& item) const {
    if (item.slot >= records.size()) {
        return nullptr;
    }
    TweenRecord* r = records[item.slot].get();
    return r->used && r->generation == item.generation ? r : nullptr;
}

bool TweenSystem::Alive(const TweenRecord& record, std::uint32_t generation) const {
    return record.used && record.generation == generation && !record.killed;
}

bool TweenSystem::Orphaned(const TweenRecord& record) {
    if (record.guarded && !record.guard.Get()) {
        return true;
    }
    if (!record.owned) {
        return false;
    }
    // A parent being destroyed takes the owner with it, so the whole chain upwards is checked.
    for (const Engine::SceneObject* node = record.owner.Get(); node; node = node->Parent()) {
        if (node->IsDestroying()) {
            return true;
        }
    }
    return !record.owner.Get();
}

void TweenSystem::Fire(TweenRecord& record, std::function<void()> TweenRecord::*callback) {
    if (!(record.*callback)) {
        return;
    }
    // Moved out while it runs, so that the callback may replace or clear itself safely.
    std::function<void()> running = std::move(record.*callback);
    record.*callback = nullptr;
    running();
    // Put back for the next loop or frame, unless the callback installed a replacement while it
    // ran.
    if (!(record.*callback)) {
        record.*callback = std::move(running);
    }
}

std::size_t TweenSystem::ActiveCount() const {
    std::size_t active = 0;
    for (const std::uint32_t slot : roots) {
        const TweenRecord& r = *records[slot];
        active += (r.used && !r.killed && !r.nested) ? 1 : 0;
    }
    return active;
}

void TweenSystem::KillRecord(TweenRecord& record, bool complete) {
    if (!record.used || record.killed) {
        return;
    }
    if (complete) {
        CompleteRecord(record);
        return;
    }
    // This is only a mark: callers up the stack may still hold the record, so its fields stay
    // until Compact.
    record.killed = true;
    // Nothing else would play or end the children once their sequence is gone, so they are killed
    // with it.
    if (record.kind == TweenKind::Sequence) {
        for (const SequenceItem& item : record.items) {
            if (TweenRecord* child = Child(item)) {
                KillRecord(*child, false);
            }
        }
    }
}

void TweenSystem::CompleteRecord(TweenRecord& record) {
    // A nested tween is left alone, as its position belongs to the parent's timeline.
    if (!record.used || record.killed || record.nested) {
        return;
    }
    record.delayElapsed = record.delay;
    double end = TotalDuration(record);
    if (!std::isfinite(end)) {
        // Forever: the end of the loop it is in.
        int loop = 0;
        double local = 0.0;
        SplitLoops(record, std::max(record.position, 0.0), loop, local);
        // Endless loops of 2 s at position 5 are in loop 2, so the end is 6.
        end = record.duration * static_cast<double>(loop + 1);
    }
    const std::uint32_t generation = record.generation;
    Advance(record, end, 0);
    if (!Alive(record, generation)) {
        return;
    }
    record.completed = true;
    // Killed before the callback runs, so that inside it the handle is already inert and cannot
    // complete the tween a second time.
    KillRecord(record, false);
    Fire(record, &TweenRecord::onComplete);
}

void TweenSystem::KillAll(bool complete) {
    // Walked by index, because callbacks of completed tweens may add roots and reallocate the
    // vector.
    for (std::size_t i = 0; i < roots.size(); ++i) {
        TweenRecord& r = *records[roots[i]];
        if (r.used && !r.nested) {
            KillRecord(r, complete);
        }
    }
    // During the phase Tweens is still walking the roots and compacts them itself at the end.
    if (!inPhase) {
        Compact();
    }
}

void TweenSystem::Shutdown() {
    KillAll(false);
}

void TweenSystem::Tweens(float dt) {
    inPhase = true;
    const double now = runtime.Time().TimeSinceStart();
    const double frameTime = static_cast<double>(std::max(dt, 0.f));
    // Tweens made during this phase (by callbacks) are appended and wait for the next phase.
    const std::size_t count = roots.size();
    for (std::size_t i = 0; i < count; ++i) {
        TweenRecord& r = *records[roots[i]];
        if (!r.used || r.killed || r.nested || r.paused) {
            continue;
        }
        if (Orphaned(r)) {
            KillRecord(r, false);
            continue;
        }
        // A tween counts from the game time at which it was made: one made in this frame's Update
        // adds nothing now, one made after the last tween phase adds the whole frame.
        double step = frameTime;
        if (!r.stepped) {
            // The cap matters for a tween paused before its first step: made at 10 s and resumed
            // at 12 s, it moves by at most one frame rather than 2 s.
            step = std::clamp(now - r.createdAt, 0.0, frameTime);
            r.stepped = true;
        }
        Step(r, step);
    }
    inPhase = false;
    Compact();
}

void TweenSystem::Step(TweenRecord& r, double dt) {
    if (r.delayElapsed < r.delay) {
        r.delayElapsed += dt;
        if (r.delayElapsed < r.delay - kTimeEpsilon) {
            return;
        }
        // Time beyond the delay goes to the tween itself: with a delay of 0.5, 0.45 already served
        // and a frame of 0.1, it plays 0.05.
        dt = std::max(r.delayElapsed - r.delay, 0.0);
        r.delayElapsed = r.delay;
    }
    const double total = TotalDuration(r);
    double target = std::max(r.position, 0.0) + dt;
    // Snapped to the exact total, so that the final value is exact and the test below ends the
    // tween in this frame. An endless tween has an infinite total and never gets here.
    if (target >= total - kTimeEpsilon) {
        target = total;
    }
    const std::uint32_t generation = r.generation;
    Advance(r, target, 0);
    if (!Alive(r, generation)) {
        return;
    }
    Fire(r, &TweenRecord::onUpdate);
    if (!Alive(r, generation)) {
        return;
    }
    if (target >= total) {
        r.completed = true;
        KillRecord(r, false);
        Fire(r, &TweenRecord::onComplete);
    }
}

void TweenSystem::Advance(TweenRecord& r, double position, int increment) {
    if (r.kind == TweenKind::Sequence) {
        AdvanceSequence(r, position, increment);
        return;
    }
    const std::uint32_t generation = r.generation;
    ApplyLeaf(r, position, increment);
    if (!Alive(r, generation)) {
        return;
    }
    r.position = position;
    // Loops finished so far, each announced once.
    int finished = 0;
    if (r.duration <= 0.0) {
        finished = std::max(r.loops, 1);
    } else {
        int loop = 0;
        double local = 0.0;
        SplitLoops(r, position, loop, local);
        // At a duration of 1, position 2.5 gives 2 finished loops, and so does position 2, which
        // the split reports as the end of loop 1.
        finished = loop + (local >= r.duration - kTimeEpsilon ? 1 : 0);
    }
    // A long step may finish several loops; the value was applied just once above, yet each loop
    // gets its callback.
    while (r.completedLoops < finished) {
        ++r.completedLoops;
        Fire(r, &TweenRecord::onStepComplete);
        if (!Alive(r, generation)) {
            return;
        }
    }
}

void TweenSystem::ApplyLeaf(TweenRecord& r, double local, int increment) {
    // Leaves inside a sequence are checked here, since Tweens tests only the roots.
    if (Orphaned(r)) {
        KillRecord(r, false);
        return;
    }
    // Read as late as possible, so that a tween further along a timeline starts from what earlier
    // ones left. Later loops reuse the values captured first.
    if (!r.started) {
        CaptureStart(r);
        r.started = true;
    }
    int loop = 0;
    double within = 0.0;
    SplitLoops(r, local, loop, within);
    double fraction = r.duration > 0.0 ? within / r.duration : (local >= 0.0 ? 1.0 : 0.0);
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (r.loopType == LoopType::Yoyo && (loop % 2) == 1) {
        // Mirrored before easing, so the way back retraces the same curve: with a duration of 1,
        // position 1.25 is evaluated at 0.75.
        fraction = 1.0 - fraction;
    }
    const float eased = Easing::Evaluate(r.ease, static_cast<float>(fraction));
    // Whole changes from the enclosing sequence and from this tween's own loops add up: an
    // increment of 1 from outside and loop 2 here make 3.
    const int applied = increment + (r.loopType == LoopType::Incremental ? loop : 0);
    SetValue(r, eased, applied);
}

void TweenSystem::CaptureStart(TweenRecord& r) {
    if (r.setter) {
        r.setter->Start();
    }
}

void TweenSystem::SetValue(TweenRecord& r, float eased, int increment) {
    // Start plus (increment + eased) changes: a loop end lands exactly on start + k · change.
    if (r.setter) {
        r.setter->Set(static_cast<float>(increment) + eased, eased, increment);
    }
}

void TweenSystem::AdvanceSequence(TweenRecord& r, double position, int increment) {
    r.started = true;
    if (r.position >= 0.0 && position < r.position) {
        r.position = -1.0; // a restarting parent plays it again from the top
    }
    const std::uint32_t generation = r.generation;
    const double dur = r.duration;
    if (dur <= 0.0) {
        if (r.position < 0.0) {
            RenderTimeline(r, 0, -1.0, 0.0, increment);
            if (!Alive(r, generation)) {
                return;
            }
            r.completedLoops = std::max(r.loops, 1);
            Fire(r, &TweenRecord::onStepComplete);
            if (!Alive(r, generation)) {
                return;
            }
        }
        r.position = position;
        return;
    }
    int firstLoop = 0;
    double from = -1.0;
    if (r.position >= 0.0) {
        SplitLoops(r, r.position, firstLoop, from);
    }
    int lastLoop = 0;
    double to = 0.0;
    SplitLoops(r, position, lastLoop, to);
    // With a duration of 2, moving from 1.5 to 4.5 renders 1.5 to 2 in loop 0, all of loop 1, and
    // the top up to 0.5 in loop 2. A lower bound of −1 marks a pass from the top.
    for (int loop = firstLoop; loop <= lastLoop; ++loop) {
        const double a = loop == firstLoop ? from : -1.0;
        const double b = loop == lastLoop ? to : dur;
        // The rewind runs against insertion order, so that when several children change the same
        // property, the start value of the one inserted first is written last and stands.
        if (loop > firstLoop && r.loopType != LoopType::Incremental) {
            // Restart and yoyo begin the new loop from the start values.
            for (auto item = r.items.rbegin(); item != r.items.rend(); ++item) {
                TweenRecord* child = Child(*item);
                if (child && !child->killed && child->started && child->kind != TweenKind::Sequence) {
                    ApplyLeaf(*child, 0.0, increment);
                }
            }
        }
        RenderTimeline(r, loop, a, b, increment);
        if (!Alive(r, generation)) {
            return;
        }
        // A step that begins exactly on a loop boundary renders the end of the old loop again; the
        // count keeps it from being announced twice.
        if (b >= dur - kTimeEpsilon && r.completedLoops < loop + 1) {
            r.completedLoops = loop + 1;
            Fire(r, &TweenRecord::onStepComplete);
            if (!Alive(r, generation)) {
                return;
            }
        }
    }
    r.position = position;
}

void TweenSystem::RenderTimeline(TweenRecord& r, int loop, double fromLocal, double toLocal, int increment) {
    const std::uint32_t generation = r.generation;
    const double dur = r.duration;
    const int applied = increment + (r.loopType == LoopType::Incremental ? loop : 0);
    auto warp = [&](double local) {
        if (local < 0.0 || dur <= 0.0) {
            return local;
        }
        // Turns loop time into the time the children see, with yoyo and the sequence's own ease
        // applied.
        double t = local / dur;
        if (r.loopType == LoopType::Yoyo && (loop % 2) == 1) {
            t = 1.0 - t;
        }
        return r.ease == Ease::Linear
                   ? t * dur
                   : static_cast<double>(Easing::Evaluate(r.ease, static_cast<float>(t))) * dur;
    };
    if (fromLocal < 0.0) {
        // A new pass over the timeline: the children may complete again.
        for (const SequenceItem& item : r.items) {
            if (TweenRecord* child = Child(item)) {
                child->completed = false;
                child->completedLoops = 0;
            }
        }
    }
    const double at = warp(toLocal);
    for (std::size_t i = 0; i < r.items.size(); ++i) {
        const SequenceItem item = r.items[i];
        TweenRecord* child = Child(item);
        // A child the timeline has not reached is left untouched, so its start value is not read
        // yet. Finished children are still advanced at their full length, and where reached
        // children change the same property, the one inserted later has the last word.
        if (!child || child->killed || at < item.start - kTimeEpsilon) {
            continue;
        }
        const double length = SlotLength(*child);
        double local = std::clamp(at - item.start, 0.0, length);
        if (local >= length - kTimeEpsilon) {
            local = length;
        }
        const std::uint32_t childGeneration = child->generation;
        Advance(*child, local, applied);
        if (!Alive(r, generation)) {
            return;
        }
        // Children complete without being killed, as another loop may play them again; the flag
        // limits OnComplete to once per pass.
        if (Alive(*child, childGeneration) && local >= length && !child->completed) {
            child->completed = true;
            Fire(*child, &TweenRecord::onComplete);
            if (!Alive(r, generation)) {
                return;
            }
        }
    }
    for (std::size_t i = 0; i < r.callbacks.size(); ++i) {
        const double when = r.callbacks[i].at;
        // The window leaves out its lower end and includes its upper one: a callback at 1 fires
        // going from 0.5 to 1, and not again from 1 to 1.5. A pass from the top begins at −1, so a
        // callback at 0 fires too.
        if (when > fromLocal + (fromLocal < 0.0 ? 0.0 : kTimeEpsilon) && when <= toLocal + kTimeEpsilon) {
            std::function<void()> running = std::move(r.callbacks[i].callback);
            r.callbacks[i].callback = nullptr;
            if (running) {
                running();
            }
            // Put back for the next loop, if the entry still exists and holds nothing new.
            if (i < r.callbacks.size() && !r.callbacks[i].callback) {
                r.callbacks[i].callback = std::move(running);
            }
            if (!Alive(r, generation)) {
                return;
            }
        }
    }
}

void TweenSystem::Release(TweenRecord& r) {
    r.used = false;
    // Outdates the remaining handles and sequence items that name this slot.
    ++r.generation;
    r.kind = TweenKind::Leaf;
    r.duration = 0.0;
    r.delay = 0.0;
    r.delayElapsed = 0.0;
    r.position = 0.0;
    r.loops = 1;
    r.loopType = LoopType::Restart;
    r.ease = Ease::OutQuad;
    r.completedLoops = 0;
    r.started = false;
    r.stepped = false;
    r.paused = false;
    r.killed = false;
    r.completed = false;
    r.nested = false;
    r.guarded = false;
    r.owned = false;
    r.onComplete = nullptr;
    r.onUpdate = nullptr;
    r.onStepComplete = nullptr;
    r.guard.Reset();
    r.owner.Reset();
    r.setter.reset();
    r.items.clear();
    r.callbacks.clear();
    r.lastAppendStart = 0.0;
    freeSlots.push_back(r.slot);
}

void TweenSystem::Compact() {
    // Killed records are released here, never during the phase, so that a record that a callback
    // kills is not reused while the phase still walks it.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < roots.size(); ++i) {
        const std::uint32_t slot = roots[i];
        TweenRecord& r = *records[slot];
        // Nested tweens leave the roots here too; their sequence reaches them through its items.
        if (r.used && !r.killed && !r.nested) {
            roots[kept++] = slot;
        }
    }
    roots.resize(kept);
    // The whole pool is walked, not just the roots, since killed children of a sequence may no
    // longer be listed there.
    for (const auto& record : records) {
        if (record->used && record->killed) {
            Release(*record);
        }
    }
}

} // namespace Engine
