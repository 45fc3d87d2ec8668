/*
 * Picks a camera position around a spot on the skin, keeping the wanted distance. The wanted place
 * is returned untouched if it faces the skin enough and its way is clear. Otherwise a grid of
 * directions is tried, each measured through the caller's `clearWay` callback, and `Better` ranks
 * them.
 */
#include "game/BiteCameraPlacement.h"

#include <cmath>

namespace {

using Engine::Vector3;
namespace Math = Engine::Math;

// Steps of the search round the spot, in degrees.
constexpr float kAzimuthStep = 10.f;
constexpr float kElevationStep = 10.f;
// A way counts as clear when the guard leaves the camera this share of its distance.
constexpr float kClearShare = 0.98f;

struct Candidate {
    Vector3 direction{0.f, 0.f, 0.f};
    // Starts below zero so that the first measured direction replaces it; still negative after the
    // search means that the facing test rejected every direction.
    float clearShare = -1.f;
    float turn = 360.f; // degrees from the wanted direction
};

bool Better(const Candidate& a, const Candidate& b) {
    const bool aClear = a.clearShare >= kClearShare;
    const bool bClear = b.clearShare >= kClearShare;
    if (aClear != bClear) {
        return aClear;
    }
    // Among clear ways only the turn counts: share 0.98 at 40 degrees beats share 1.0 at 50.
    if (aClear) {
        return a.turn < b.turn;
    }
    return a.clearShare > b.clearShare || (a.clearShare == b.clearShare && a.turn < b.turn);
}

} // namespace

Vector3 BiteCameraPlacement::Position(const Vector3& spot, const Vector3& skinNormal, const Vector3& wanted,
                                      const ClearWay& clearWay) {
    const float distance = Math::Distance(spot, wanted);
    // Too close to give a direction; dividing by this distance would blow up.
    if (distance < 1e-3f) {
        return wanted;
    }
    const Vector3 wantedDirection = (wanted - spot) / distance;
    const auto evaluate = [&](const Vector3& direction) {
        Candidate candidate;
        candidate.direction = direction;
        candidate.clearShare = clearWay(spot, spot + direction * distance) / distance;
        candidate.turn = Math::Angle(wantedDirection, direction);
        return candidate;
    };

    const Candidate asWanted = evaluate(wantedDirection);
    if (Math::Dot(wantedDirection, skinNormal) >= kLeastFacing && asWanted.clearShare >= kClearShare) {
        return wanted;
    }
    Candidate best;
    // The half degree of slack keeps rounding in the float sum from dropping the highest ring.
    for (float elevation = kLowestElevation; elevation <= kHighestElevation + 0.5f;
         elevation += kElevationStep) {
        for (float azimuth = 0.f; azimuth < 360.f; azimuth += kAzimuthStep) {
            const float e = elevation * Math::kDegToRad;
            const float a = azimuth * Math::kDegToRad;
            // Y is up; azimuth 0 points along +Z and 90 along +X.
            const Vector3 direction{std::cos(e) * std::sin(a), std::sin(e), std::cos(e) * std::cos(a)};
            if (Math::Dot(direction, skinNormal) < kLeastFacing) {
                continue;
            }
            const Candidate candidate = evaluate(direction);
            // On a tie the earlier direction stays, so the lower elevation wins.
            if (Better(candidate, best)) {
                best = candidate;
            }
        }
    }
    // A skin facing straight down has no direction above it: keep the level's place.
    if (best.clearShare < 0.f) {
        return wanted;
    }
    return spot + best.direction * distance;
}
