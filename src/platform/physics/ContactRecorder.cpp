#include "platform/physics/ContactRecorder.h"

#include "platform/physics/BodyRegistry.h"

#include <algorithm>

namespace Engine::Detail {

void ContactRecorder::RecordSolidContacts(btCollisionDispatcher& dispatcher) {
    points.clear();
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
        for (int i = 0; i < count; ++i) {
            const btManifoldPoint& p = manifold.getContactPoint(i);
            Collider* c0 = BodyRegistry::ColliderOf(*r0, p.m_index0);
            Collider* c1 = BodyRegistry::ColliderOf(*r1, p.m_index1);
            if (!c0 || !c1 || c0 == c1) {
                continue;
            }
            if (c0->IsTrigger() || c1->IsTrigger()) {
                continue; // measured exactly by the trigger pass: a manifold keeps stale points of deep
                          // overlaps
            }
            const float distance = p.getDistance();
            if (!(distance <= 0.f || p.getAppliedImpulse() > 0.f)) {
                continue;
            }
            Rigidbody* b0 = BodyRegistry::AttachedOf(*c0);
            Rigidbody* b1 = BodyRegistry::AttachedOf(*c1);
            if ((!b0 && !b1) || b0 == b1) {
                continue; // scenery against scenery, or a body against itself
            }
            const Vector3 normal = FromBullet(p.m_normalWorldOnB); // from 1 towards 0
            const Vector3 position =
                0.5f * (FromBullet(p.getPositionWorldOnA()) + FromBullet(p.getPositionWorldOnB()));
            const bool zeroIsLow = c0->InstanceId() < c1->InstanceId();
            Point point{};
            point.a = zeroIsLow ? c0 : c1;
            point.b = zeroIsLow ? c1 : c0;
            point.lo = point.a->InstanceId();
            point.hi = point.b->InstanceId();
            point.trigger = false;
            point.order = order++;
            point.position = position;
            point.normal = zeroIsLow ? normal : -normal;
            point.separation = distance;
            point.impulse = p.getAppliedImpulse();
            points.push_back(point);
        }
    }
}

void ContactRecorder::RecordTriggerOverlap(Collider& trigger, Collider& other, float separation) {
    const bool triggerIsLow = trigger.InstanceId() < other.InstanceId();
    Point point{};
    point.a = triggerIsLow ? &trigger : &other;
    point.b = triggerIsLow ? &other : &trigger;
    point.lo = point.a->InstanceId();
    point.hi = point.b->InstanceId();
    point.trigger = true;
    point.order = order++;
    point.separation = separation;
    points.push_back(point);
}

void ContactRecorder::FinishStep() {
    GroupPoints();
    Diff();
}

void ContactRecorder::GroupPoints() {
    std::sort(points.begin(), points.end(), [](const Point& x, const Point& y) {
        return std::tie(x.lo, x.hi, x.trigger, x.order) < std::tie(y.lo, y.hi, y.trigger, y.order);
    });
    current.clear();
    for (std::uint32_t i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        if (!current.empty() && current.back().lo == p.lo && current.back().hi == p.hi &&
            current.back().trigger == p.trigger) {
            ++current.back().count;
            continue;
        }
        Pair pair;
        pair.lo = p.lo;
        pair.hi = p.hi;
        pair.trigger = p.trigger;
        pair.a = p.a;
        pair.b = p.b;
        pair.generationA = LinkOf(*p.a).generation;
        pair.generationB = LinkOf(*p.b).generation;
        pair.first = i;
        pair.count = 1;
        current.push_back(pair);
    }
}

void ContactRecorder::Diff() {
    events.clear();
    auto add = [&](ContactEventKind kind, const Pair& pair, bool withPoints, bool toA, bool toB) {
        events.push_back(Event{kind, pair.trigger, pair.lo, pair.hi, Ref<Collider>(pair.a),
                               Ref<Collider>(pair.b), pair.generationA, pair.generationB,
                               withPoints ? pair.first : 0u, withPoints ? pair.count : 0u, toA, toB});
    };
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < current.size() || j < active.size()) {
        if (j == active.size() || (i < current.size() && current[i].Key() < active[j].Key())) {
            add(ContactEventKind::Enter, current[i++], true, true, true);
        } else if (i == current.size() || active[j].Key() < current[i].Key()) {
            const Pair& ended = active[j++];
            if (ended.enteredA || ended.enteredB) {
                add(ContactEventKind::Exit, ended, false, ended.enteredA, ended.enteredB);
            }
        } else {
            current[i].enteredA = active[j].enteredA;
            current[i].enteredB = active[j].enteredB;
            if (current[i].enteredA || current[i].enteredB) {
                add(ContactEventKind::Stay, current[i], true, current[i].enteredA, current[i].enteredB);
            }
            ++i;
            ++j;
        }
    }
    std::swap(active, current);
}

ContactRecorder::Pair* ContactRecorder::FindActive(std::uint64_t lo, std::uint64_t hi, bool trigger) {
    const auto key = std::tie(lo, hi, trigger);
    auto it = std::lower_bound(active.begin(), active.end(), key,
                               [](const Pair& pair, const auto& k) { return pair.Key() < k; });
    return it != active.end() && it->Key() == key ? &*it : nullptr;
}

std::vector<ContactRecorder::Ended> ContactRecorder::TakeContactsOf(const Collider& collider) {
    std::vector<Ended> ended;
    std::erase_if(active, [&](const Pair& pair) {
        if (pair.a != &collider && pair.b != &collider) {
            return false;
        }
        const bool selfIsA = pair.a == &collider;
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
