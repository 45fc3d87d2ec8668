/*
 * Moves a point along waypoints with path tweens and judges the motion from the positions the
 * setter received. Follow starts a tween that appends each position to trail, Frames advances the
 * time, and the tests then inspect the trail.
 */
#include "platform/tween/Tweening.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "TweenTestSupport.h"

namespace {

using Engine::Ease;
using Engine::PathMode;
using Engine::PathType;
using Engine::Tween;
using Engine::Vector3;
namespace Tweening = Engine::Tweening;
using TweenTest::ExpectVector;

class PathTweenTest : public TweenTest::TweenFixture {
protected:
    // Reads start when called, so a test that wants another starting point must set it first.
    Tween Follow(std::vector<Vector3> waypoints, float duration, PathType type = PathType::CatmullRom,
                 PathMode mode = PathMode::Full3D) {
        return Tweening::Path(
            Runtime(), start, [this](const Vector3& p) { trail.push_back(p); }, std::move(waypoints),
            duration, type, mode);
    }
    // Measures to the recorded positions, not to the curve between them, so it is only as fine as
    // the frames. An empty trail gives the largest float.
    float ClosestApproach(const Vector3& point) const {
        float best = std::numeric_limits<float>::max();
        for (const Vector3& p : trail) {
            best = std::min(best, Engine::Math::Distance(p, point));
        }
        return best;
    }

    Vector3 start{0.f, 0.f, 0.f};
    std::vector<Vector3> trail;
};

TEST_F(PathTweenTest, ACatmullRomPathPassesThroughItsWaypointsAndEndsOnTheLast) {
    const std::vector<Vector3> waypoints{{1.f, 1.f, 0.f}, {2.f, 0.f, 1.f}, {3.f, 2.f, 0.f}};
    int completed = 0;
    Follow(waypoints, 1.f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    // The path lasts 240 of these 400 frames. The small steps put a sample near each waypoint, and
    // the frames left over show that completion is not repeated.
    Frames(400, 1.0 / 240.0);
    ASSERT_FALSE(trail.empty());
    EXPECT_EQ(trail.back(), waypoints.back());
    for (const Vector3& w : waypoints) {
        EXPECT_LT(ClosestApproach(w), 0.05f) << w.x;
    }
    EXPECT_EQ(completed, 1);
}

TEST_F(PathTweenTest, ArcLengthMakesTheSpeedEvenAcrossUnequalSegments) {
    // Straight segments of lengths 1 and 3: half the time is half the distance, 2 along x.
    Follow({{1.f, 0.f, 0.f}, {4.f, 0.f, 0.f}}, 1.f, PathType::Linear).SetEase(Ease::Linear);
    // Half of the total length 4 is 2. Giving each segment the same time would put the point at x
    // = 1 instead.
    Frames(5, 0.1);
    ExpectVector(trail.back(), {2.f, 0.f, 0.f}, 1e-3f);
}

TEST_F(PathTweenTest, AnEmptyPathStaysPutAndStillCompletes) {
    start = {1.f, 2.f, 3.f};
    int completed = 0;
    Follow({}, 1.f).OnComplete([&] { ++completed; });
    // After 0.9 of the one second the tween must still be running, though it has nowhere to go;
    // the tenth frame ends it.
    Frames(9, 0.1);
    EXPECT_EQ(completed, 0);
    Frames(1, 0.1);
    EXPECT_EQ(completed, 1);
    ASSERT_FALSE(trail.empty());
    for (const Vector3& p : trail) {
        EXPECT_EQ(p, start);
    }
}

TEST_F(PathTweenTest, TopDownModeKeepsTheStartHeight) {
    start = {0.f, 5.f, 0.f};
    // The waypoints have heights 0 and 9, and both must give way to the 5 of the start while x and
    // z are followed as usual.
    Follow({{1.f, 0.f, 1.f}, {2.f, 9.f, 0.f}}, 1.f, PathType::CatmullRom, PathMode::TopDown2D);
    Frames(20, 0.1);
    for (const Vector3& p : trail) {
        EXPECT_EQ(p.y, 5.f);
    }
    ExpectVector(trail.back(), {2.f, 5.f, 0.f});
}

} // namespace
