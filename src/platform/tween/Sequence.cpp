/*
 * Builds a sequence's timeline by writing into its TweenRecord, which TweenSystem later plays. The
 * record's duration is the current end of the timeline and grows as things are placed, while
 * lastAppendStart remembers where Join puts its tween. Timeline edits go through Editable, which
 * turns them away once playback has begun; the setters at the end forward to Tween without that
 * check.
 */
#include "platform/tween/Sequence.h"

#include "platform/core/Runtime.h"
#include "platform/tween/TweenRecord.h"
#include "platform/tween/TweenSystem.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Engine {

namespace {

/// The sequence's record when it may still be changed; logs why not otherwise.
Detail::TweenRecord* Editable(TweenSystem* system, const Tween& sequence, const char* what) {
    if (!system) {
        return nullptr;
    }
    Detail::TweenRecord* r = system->Find(sequence);
    if (!r) {
        return nullptr;
    }
    // Playback splits positions into loops by the record's duration, so growing it midway would
    // shift loops already played.
    if (r->started) {
        system->Runtime().Log().Warning(std::string("Sequence: ") + what +
                                        " after the sequence has started is ignored");
        return nullptr;
    }
    return r;
}

// NaN and infinities become 0, as do negative times, so nothing lands before the timeline's start.
double Clean(float seconds) {
    return std::isfinite(seconds) ? std::max(static_cast<double>(seconds), 0.0) : 0.0;
}

} // namespace

Sequence& Sequence::Insert(float atSeconds, Tween tween) {
    Detail::TweenRecord* r = Editable(system, *this, "Append/Join/Insert");
    if (!r) {
        return *this;
    }
    Detail::TweenRecord* child = tween.system == system ? system->Find(tween) : nullptr;
    const char* refusal = nullptr;
    if (!child) {
        refusal = "an inert tween or one of another runtime";
    } else if (child == r) {
        refusal = "a sequence into itself";
    } else if (child->nested) {
        refusal = "a tween that is already in a sequence";
    } else if (r->nested) {
        // The parent took this sequence's length when it was nested, so a later addition would not
        // lengthen the parent.
        refusal = "into a sequence that is already in another sequence (build it before nesting it)";
    }
    if (refusal) {
        system->Runtime().Log().Warning(std::string("Sequence: cannot add ") + refusal);
        return *this;
    }
    if (child->loops < 0) {
        system->Runtime().Log().Warning("Sequence: a tween with infinite loops plays once inside a sequence");
    }
    const double start = Clean(atSeconds);
    // The delay becomes part of the slot: a tween of 1 s with 3 loops and a 0.5 s delay, inserted
    // at 2, starts at 2.5 and stretches the timeline to 5.5. The values are read once, so set them
    // on the child before inserting it.
    const double slotStart = start + child->delay;
    const double length = child->duration * static_cast<double>(std::max(child->loops, 1));
    // From here the parent drives the tween: the system's root loop skips nested records.
    child->nested = true;
    r->items.push_back(Detail::SequenceItem{child->slot, child->generation, slotStart});
    r->duration = std::max(r->duration, slotStart + length);
    return *this;
}

Sequence& Sequence::Append(Tween tween) {
    Detail::TweenRecord* r = Editable(system, *this, "Append");
    if (!r) {
        return *this;
    }
    const double start = r->duration;
    const std::size_t before = r->items.size();
    Insert(static_cast<float>(start), tween);
    // A refused tween leaves lastAppendStart alone, so a following Join still pairs with the last
    // accepted one.
    if (r->items.size() > before) {
        r->lastAppendStart = start;
    }
    return *this;
}

Sequence& Sequence::Join(Tween tween) {
    Detail::TweenRecord* r = Editable(system, *this, "Join");
    if (!r) {
        return *this;
    }
    // Before anything is appended lastAppendStart is 0, so the tween joins at the start.
    return Insert(static_cast<float>(r->lastAppendStart), tween);
}

Sequence& Sequence::AppendInterval(float seconds) {
    if (Detail::TweenRecord* r = Editable(system, *this, "AppendInterval")) {
        // A Join after the interval starts together with it: an interval of 1 at the end 3 puts
        // the join at 3 and the new end at 4.
        r->lastAppendStart = r->duration;
        r->duration += Clean(seconds);
    }
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    if (Detail::TweenRecord* r = Editable(system, *this, "AppendCallback")) {
        r->callbacks.push_back(Detail::SequenceCallback{r->duration, std::move(callback)});
    }
    return *this;
}

Sequence& Sequence::InsertCallback(float atSeconds, std::function<void()> callback) {
    if (Detail::TweenRecord* r = Editable(system, *this, "InsertCallback")) {
        const double at = Clean(atSeconds);
        r->callbacks.push_back(Detail::SequenceCallback{at, std::move(callback)});
        // A callback past the end stretches the timeline, which would otherwise stop before
        // reaching it.
        r->duration = std::max(r->duration, at);
    }
    return *this;
}

// Hides the Tween version so that a chain goes on with a Sequence&; the setters below do the same.
Sequence& Sequence::SetEase(Ease ease) {
    Tween::SetEase(ease);
    return *this;
}
Sequence& Sequence::SetLoops(int count, LoopType type) {
    Tween::SetLoops(count, type);
    return *this;
}
Sequence& Sequence::SetOwner(SceneObject& owner) {
    Tween::SetOwner(owner);
    return *this;
}
Sequence& Sequence::SetDelay(float seconds) {
    Tween::SetDelay(seconds);
    return *this;
}
Sequence& Sequence::OnComplete(std::function<void()> callback) {
    Tween::OnComplete(std::move(callback));
    return *this;
}
Sequence& Sequence::OnUpdate(std::function<void()> callback) {
    Tween::OnUpdate(std::move(callback));
    return *this;
}
Sequence& Sequence::OnStepComplete(std::function<void()> callback) {
    Tween::OnStepComplete(std::move(callback));
    return *this;
}

} // namespace Engine
