#pragma once

// The contacts of each step, as pairs of colliders that begin, go on or end touching: internal to the
// physics library.

#include "platform/core/Ref.h"
#include "platform/math/Math.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <tuple>
#include <vector>

class btCollisionDispatcher;

namespace Engine {
class Collider;
}

namespace Engine::Detail {

enum class ContactEventKind { Enter, Stay, Exit };

/// Collects the step's touching points (solid contacts from Bullet's manifolds, trigger overlaps
/// measured by the trigger pass), groups them into pairs of colliders keyed by their instance ids
/// (lower first), and compares them with the pairs that touched after the previous step: the
/// differences are the step's enter, stay and exit events, in key order.
class ContactRecorder {
public:
    /// One contact point of the step, seen from the pair's collider `a`.
    struct Point {
        std::uint64_t lo, hi;
        bool trigger;
        std::uint32_t order;
        Collider* a;
        Collider* b;
        Vector3 position;
        Vector3 normal; // from b towards a
        float separation;
        float impulse;
    };
    static constexpr std::uint64_t kHooksUnknown = ~0ull;
    /// One touching pair of colliders.
    struct Pair {
        std::uint64_t lo = 0;
        std::uint64_t hi = 0;
        bool trigger = false;
        Collider* a = nullptr; // the collider with id lo
        Collider* b = nullptr;
        std::uint32_t first = 0; // range in the step's points
        std::uint32_t count = 0;
        // Whether each side has been told of the contact's start: a side hears of its stay and end
        // only after its enter (a handler may end a contact before the other side's enter).
        bool enteredA = false;
        bool enteredB = false;
        // The contact hooks defined on each side's objects (the collider's and its body's), as learnt
        // when the scene had had `hooksComponents` components added and the records were at
        // `hooksRecords`; valid while both stay the same.
        std::uint32_t hooksA = 0;
        std::uint32_t hooksB = 0;
        std::uint64_t hooksComponents = kHooksUnknown;
        std::uint64_t hooksRecords = kHooksUnknown;

        auto Key() const { return std::tie(lo, hi, trigger); }
    };
    /// An enter or a stay is of a pair still touching: its colliders are in the world for as long as
    /// the pair is (a collider that leaves takes its pairs out, TakeContactsOf), so they are named
    /// plainly and read only while ActivePairOf finds the pair. An exit's pair is gone already: it
    /// holds its colliders by reference, to find out whether a handler destroyed one.
    struct Event {
        ContactEventKind kind;
        bool trigger;
        std::uint64_t lo;
        std::uint64_t hi;
        Collider* a;
        Collider* b;
        Ref<Collider> heldA; // exits only
        Ref<Collider> heldB;
        std::uint32_t pair;  // enters and stays: index in the touching pairs as the step left them
        std::uint32_t first; // range in the step's points (none for an exit)
        std::uint32_t count;
        bool toA; // stays and exits: the sides that heard the enter
        bool toB;
    };
    /// A trigger's overlap with another collider, its colliders in pair order (instance id lo first).
    struct TriggerOverlap {
        std::uint64_t lo, hi;
        Collider* a;
        Collider* b;
        float separation; // 0 or less
    };
    /// A pair taken out because one of its colliders left the world.
    struct Ended {
        Ref<Collider> other;
        bool trigger;
        bool otherEntered;
        bool selfEntered;
    };

    /// Starts a step's collection with the solid contacts of Bullet's manifolds: points that touch
    /// or pushed, between colliders of different bodies (not scenery against scenery). Triggers have
    /// no manifolds (their pairs skip the narrow phase), so every point is between solid colliders.
    void RecordSolidContacts(btCollisionDispatcher& dispatcher);
    /// The overlap of `trigger` and `other` measured at `separation` (0 or less), to be recorded.
    static TriggerOverlap MakeTriggerOverlap(Collider& trigger, Collider& other, float separation);
    void RecordTriggerOverlap(const TriggerOverlap& overlap) {
        Point& point = Append(overlap.lo, overlap.hi, true);
        point.a = overlap.a;
        point.b = overlap.b;
        point.separation = overlap.separation;
    }
    /// Groups the step's points into pairs and makes the step's events.
    void FinishStep();

    const std::vector<Event>& Events() const { return events; }
    /// How many of the events are of this kind.
    std::uint32_t EventCount(ContactEventKind kind) const {
        return eventCounts[static_cast<std::size_t>(kind)];
    }
    /// Forgets the step's events; whatever is taken out of the touching pairs later is so since them.
    void ClearEvents() {
        events.clear();
        eventCounts = {};
        takenSinceStep = false;
    }
    /// The event's contact points (none for an exit), valid until the next step.
    std::span<const Point> PointsOf(const Event& event) const {
        return std::span<const Point>(points).subspan(event.first, event.count);
    }
    /// The touching pair with this key, or null once it has ended.
    Pair* FindActive(std::uint64_t lo, std::uint64_t hi, bool trigger);
    /// The touching pair of an enter or stay event, or null once it has ended (its collider left the
    /// world): found in place while no pair was taken out since the step.
    Pair* ActivePairOf(const Event& event) {
        if (takenSinceStep) {
            return FindActive(event.lo, event.hi, event.trigger);
        }
        return &active[event.pair];
    }
    /// Takes the collider's pairs out of the touching set, with which side heard their enter.
    std::vector<Ended> TakeContactsOf(const Collider& collider);

    /// Touching pairs after the last step, solid or trigger.
    std::size_t ActiveCount(bool trigger) const;

private:
    /// Consecutive points of one pair.
    struct Run {
        std::uint32_t first;
        std::uint32_t count;
    };
    static bool SameKey(const Point& p, std::uint64_t lo, std::uint64_t hi, bool trigger) {
        return p.lo == lo && p.hi == hi && p.trigger == trigger;
    }
    /// A new point of the pair (lo, hi, trigger), its other fields zero, written in place: a point
    /// built aside and copied in is read back before its parts are stored, which stalls.
    Point& Append(std::uint64_t lo, std::uint64_t hi, bool trigger) {
        const auto index = static_cast<std::uint32_t>(points.size());
        if (runs.empty() || !SameKey(points[runs.back().first], lo, hi, trigger)) {
            runs.push_back({index, 0});
        }
        ++runs.back().count;
        Point& point = points.emplace_back();
        point.lo = lo;
        point.hi = hi;
        point.trigger = trigger;
        point.order = order++;
        return point;
    }
    /// The pairs of one run, kept from the step that last sorted the runs.
    struct RunPair {
        std::uint64_t lo, hi;
        bool trigger;
    };
    bool SameRunsAsLastStep() const;
    /// Puts the step's points in (pair, order) order.
    void SortPoints();
    /// When the sorted points touch as exactly the pairs still touching from the last step, rewrites
    /// their point ranges in place and makes their stays: the events the diff would make.
    bool StaysInPlace();
    /// Groups the sorted points into pairs.
    void GroupPoints();
    void Diff();
    void AddEvent(ContactEventKind kind, const Pair& pair, std::size_t index, bool toA, bool toB);

    std::vector<Point> points;
    std::vector<Point> sorted; // reused while the points are put in order
    std::vector<Run> runs;
    std::vector<RunPair> runPairs;       // the runs' pairs in the order they were found, when last sorted
    std::vector<std::uint32_t> runOrder; // the runs in pair order, as then sorted
    bool runsInOrder = false;            // the runs were found in pair order: no points to move
    std::vector<Pair> current;
    std::vector<Pair> active;
    std::vector<Event> events;
    std::array<std::uint32_t, 3> eventCounts{}; // by kind
    std::uint32_t order = 0;                    // the step's points in the order they were found
    bool takenSinceStep = false; // some pair was taken out of `active` since the step's events were made
};

} // namespace Engine::Detail
