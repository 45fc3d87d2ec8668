/*
 * Turns one step's contact points into enter, stay and exit events. RecordSolidContacts starts the
 * step, trigger overlaps are appended after it, and FinishStep sorts the points by pair and
 * compares them with `active`, the pairs left touching by the last step. When the same pairs still
 * touch, their point ranges are updated in place; otherwise new pairs are grouped and merged
 * against the old ones. Between steps, TakeContactsOf can remove a collider's pairs, after which
 * events find their pair by key instead of by index.
 */
#include "platform/physics/ContactRecorder.h"

#include "platform/physics/BodyRegistry.h"

#include <algorithm>
#include <numeric>

namespace Engine::Detail {

namespace {
/// The rigid body a record's solid colliders move with (none for scenery).
Rigidbody* BodyOf(const PhysicsBody& r) {
    return r.kind == BodyKind::Rigid ? r.rigidbody : nullptr;
}
} // namespace

void ContactRecorder::RecordSolidContacts(btCollisionDispatcher& dispatcher) {
    // This drops every point gathered so far, so trigger overlaps must be recorded after this call
    // and before FinishStep.
    points.clear();
    runs.clear();
    order = 0;
    const int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        const btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(m);
        const int count = manifold.getNumContacts();
        if (count == 0) {
            continue;
        }
        const auto* r0 = static_cast<const PhysicsBody*>(manifold.getBody0()->getUserPointer());
        const auto* r1 = static_cast<const PhysicsBody*>(manifold.getBody1()->getUserPointer());
        if (!r0 || !r1) {
            continue;
        }
        // Scenery against scenery, or a body against itself, is no contact. (Triggers have no
        // manifolds: their pairs skip the narrow phase.)
        const Rigidbody* b0 = BodyOf(*r0);
        const Rigidbody* b1 = BodyOf(*r1);
        if ((!b0 && !b1) || b0 == b1) {
            continue;
        }
        for (int i = 0; i < count; ++i) {
            const btManifoldPoint& p = manifold.getContactPoint(i);
            const float distance = p.getDistance();
            // A point still apart counts if the solver pushed through it: distance 0.01 with
            // impulse 2 is kept, with impulse 0 it is dropped.
            if (!(distance <= 0.f || p.getAppliedImpulse() > 0.f)) {
                continue;
            }
            // The point's index picks the collider within its body, so points of one manifold can
            // belong to different pairs; Append then starts a new run.
            Collider* c0 = BodyRegistry::ColliderOf(*r0, p.m_index0);
            Collider* c1 = BodyRegistry::ColliderOf(*r1, p.m_index1);
            if (!c0 || !c1) {
                continue;
            }
            const Vector3 normal = FromBullet(p.m_normalWorldOnB); // from 1 towards 0
            const Vector3 position =
                0.5f * (FromBullet(p.getPositionWorldOnA()) + FromBullet(p.getPositionWorldOnB()));
            // The lower instance id becomes `a`, whichever body Bullet lists first, so a pair
            // keeps one key across steps. With ids 9 for c0 and 4 for c1, `a` is c1, and the
            // normal is flipped to keep pointing from b towards a.
            const bool zeroIsLow = c0->InstanceId() < c1->InstanceId();
            Collider* a = zeroIsLow ? c0 : c1;
            Collider* b = zeroIsLow ? c1 : c0;
            Point& point = Append(a->InstanceId(), b->InstanceId(), false);
            point.a = a;
            point.b = b;
            point.position = position;
            point.normal = zeroIsLow ? normal : -normal;
            point.separation = distance;
            point.impulse = p.getAppliedImpulse();
        }
    }
}

ContactRecorder::TriggerOverlap ContactRecorder::MakeTriggerOverlap(Collider& trigger, Collider& other,
                                                                    float separation) {
    const bool triggerIsLow = trigger.InstanceId() < other.InstanceId();
    Collider& a = triggerIsLow ? trigger : other;
    Collider& b = triggerIsLow ? other : trigger;
    return {a.InstanceId(), b.InstanceId(), &a, &b, separation};
}

void ContactRecorder::FinishStep() {
    // Both paths below need the points of a pair side by side and the pairs in key order. A failed
    // StaysInPlace has made no events, so the full diff can start afresh.
    SortPoints();
    if (StaysInPlace()) {
        return;
    }
    GroupPoints();
    Diff();
}

void ContactRecorder::SortPoints() {
    // Points come in runs of one pair (a manifold's points, one trigger overlap): sorting the runs by
    // their pair and first point puts every point in (pair, order) order, as sorting the points would.
    // Runs are found in order, so the sorted order follows from their pairs alone: a step that finds
    // the same pairs in the same order as the last one puts them in the same order.
    if (!SameRunsAsLastStep()) {
        runPairs.clear();
        for (const Run& run : runs) {
            const Point& p = points[run.first];
            runPairs.push_back({p.lo, p.hi, p.trigger});
        }
        runOrder.resize(runs.size());
        std::iota(runOrder.begin(), runOrder.end(), 0u);
        std::sort(runOrder.begin(), runOrder.end(), [&](std::uint32_t x, std::uint32_t y) {
            const RunPair& p = runPairs[x];
            const RunPair& q = runPairs[y];
            // The run index breaks ties, because std::sort is not stable: two runs of the same
            // pair keep the order in which they were found.
            return std::tie(p.lo, p.hi, p.trigger, x) < std::tie(q.lo, q.hi, q.trigger, y);
        });
        // The order is a permutation of the run indices, so being sorted means that nothing moves.
        // Runs found as (1,2), (1,5), (1,3) give 0, 2, 1 and are not in order.
        runsInOrder = std::is_sorted(runOrder.begin(), runOrder.end());
    }
    // A reused order is still applied to this step's runs, whose point counts may differ from
    // those of the step that sorted them.
    if (!runsInOrder) {
        sorted.clear();
        for (const std::uint32_t index : runOrder) {
            const Run& run = runs[index];
            sorted.insert(sorted.end(), points.begin() + run.first, points.begin() + run.first + run.count);
        }
        // From here the runs' `first` values no longer match `points`, so SameRunsAsLastStep and
        // Append must not be used again until the next step's collection begins.
        std::swap(points, sorted);
    }
}

bool ContactRecorder::StaysInPlace() {
    // Runs of the sorted points against the touching pairs, one by one; a pair's range is rewritten as
    // it is matched (a mismatch further on leaves the ranges to the full diff, which does not read them).
    std::size_t k = 0;
    for (std::uint32_t i = 0; i < points.size();) {
        const Point& p = points[i];
        if (k == active.size() || !SameKey(p, active[k].lo, active[k].hi, active[k].trigger)) {
            return false;
        }
        std::uint32_t end = i + 1;
        while (end < points.size() && SameKey(points[end], p.lo, p.hi, p.trigger)) {
            ++end;
        }
        active[k].first = i;
        active[k].count = end - i;
        ++k;
        i = end;
    }
    // Points ran out before the touching pairs did, so at least one pair has ended and needs the
    // full diff.
    if (k != active.size()) {
        return false;
    }
    ClearEvents();
    for (std::size_t j = 0; j < active.size(); ++j) {
        const Pair& pair = active[j];
        if (pair.enteredA || pair.enteredB) {
            AddEvent(ContactEventKind::Stay, pair, j, pair.enteredA, pair.enteredB);
        }
    }
    return true;
}

void ContactRecorder::GroupPoints() {
    current.clear();
    for (std::uint32_t i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        // Comparing with the last pair alone is enough because the points are sorted. Points with
        // keys A, A, B give A the range 0, 2 and B the range 2, 1 (first, count).
        if (!current.empty() && current.back().lo == p.lo && current.back().hi == p.hi &&
            current.back().trigger == p.trigger) {
            ++current.back().count;
            continue;
        }
        // Written in place, as the points are.
        Pair& pair = current.emplace_back();
        pair.lo = p.lo;
        pair.hi = p.hi;
        pair.trigger = p.trigger;
        pair.a = p.a;
        pair.b = p.b;
        pair.first = i;
        pair.count = 1;
    }
}

bool ContactRecorder::SameRunsAsLastStep() const {
    if (runs.size() != runPairs.size()) {
        return false;
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Point& p = points[runs[i].first];
        const RunPair& q = runPairs[i];
        if (p.lo != q.lo || p.hi != q.hi || p.trigger != q.trigger) {
            return false;
        }
    }
    return true;
}

void ContactRecorder::AddEvent(ContactEventKind kind, const Pair& pair, std::size_t index, bool toA,
                               bool toB) {
    Event& event = events.emplace_back();
    event.kind = kind;
    event.trigger = pair.trigger;
    event.lo = pair.lo;
    event.hi = pair.hi;
    event.a = pair.a;
    event.b = pair.b;
    if (kind == ContactEventKind::Exit) {
        // The plain pointers are not enough for an exit, whose pair leaves the touching set.
        event.heldA = Ref<Collider>(pair.a);
        event.heldB = Ref<Collider>(pair.b);
    }
    event.pair = static_cast<std::uint32_t>(index);
    event.first = kind == ContactEventKind::Exit ? 0u : pair.first;
    event.count = kind == ContactEventKind::Exit ? 0u : pair.count;
    event.toA = toA;
    event.toB = toB;
    // The kind's value is the array index, so another kind would need a larger `eventCounts`.
    ++eventCounts[static_cast<std::size_t>(kind)];
}

void ContactRecorder::Diff() {
    ClearEvents();
    // Enters and stays name their pair by its index in `current`, which becomes `active` below.
    auto add = [&](ContactEventKind kind, const Pair& pair, std::size_t index, bool toA, bool toB) {
        AddEvent(kind, pair, index, toA, toB);
    };
    std::size_t i = 0;
    std::size_t j = 0;
    // Merges two lists in key order. With A, B touching before and B, C now, A is an exit, B a
    // stay and C an enter.
    while (i < current.size() || j < active.size()) {
        if (j == active.size() || (i < current.size() && current[i].Key() < active[j].Key())) {
            // The entered flags stay false here. Until they are set through the active pair, it
            // makes no stay, and if it ends, no exit.
            add(ContactEventKind::Enter, current[i], i, true, true);
            ++i;
        } else if (i == current.size() || active[j].Key() < current[i].Key()) {
            const Pair& ended = active[j++];
            if (ended.enteredA || ended.enteredB) {
                add(ContactEventKind::Exit, ended, 0, ended.enteredA, ended.enteredB);
            }
        } else {
            // GroupPoints builds its pairs from nothing, so what was learnt about a continuing
            // pair has to be carried over before the swap.
            current[i].enteredA = active[j].enteredA;
            current[i].enteredB = active[j].enteredB;
            current[i].hooksA = active[j].hooksA;
            current[i].hooksB = active[j].hooksB;
            current[i].hooksComponents = active[j].hooksComponents;
            current[i].hooksRecords = active[j].hooksRecords;
            if (current[i].enteredA || current[i].enteredB) {
                add(ContactEventKind::Stay, current[i], i, current[i].enteredA, current[i].enteredB);
            }
            ++i;
            ++j;
        }
    }
    // Done last, since the loop reads the old `active`; afterwards the indices stored in the
    // events refer to the new one.
    std::swap(active, current);
}

ContactRecorder::Pair* ContactRecorder::FindActive(std::uint64_t lo, std::uint64_t hi, bool trigger) {
    const auto key = std::tie(lo, hi, trigger);
    // The binary search relies on key order, which grouping sorted points gives and erasing pairs
    // preserves.
    auto it = std::lower_bound(active.begin(), active.end(), key,
                               [](const Pair& pair, const auto& k) { return pair.Key() < k; });
    return it != active.end() && it->Key() == key ? &*it : nullptr;
}

std::vector<ContactRecorder::Ended> ContactRecorder::TakeContactsOf(const Collider& collider) {
    std::vector<Ended> ended;
    // Erasing shifts later pairs down, so an index stored in an event may name the wrong one:
    // removing pair 1 moves pair 3 to 2. The flag makes ActivePairOf search by key until the
    // events are cleared.
    takenSinceStep = true;
    std::erase_if(active, [&](const Pair& pair) {
        if (pair.a != &collider && pair.b != &collider) {
            return false;
        }
        const bool selfIsA = pair.a == &collider;
        // The caller gets the only record of these endings: the next diff no longer sees the pairs
        // and makes no exit for them. A pair that touches again counts as a new enter.
        ended.push_back({Ref<Collider>(selfIsA ? pair.b : pair.a), pair.trigger,
                         selfIsA ? pair.enteredB : pair.enteredA, selfIsA ? pair.enteredA : pair.enteredB});
        return true;
    });
    return ended;
}

std::size_t ContactRecorder::ActiveCount(bool trigger) const {
    return static_cast<std::size_t>(
        std::count_if(active.begin(), active.end(), [&](const Pair& p) { return p.trigger == trigger; }));
}

} // namespace Engine::Detail
