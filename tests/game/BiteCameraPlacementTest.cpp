#include "game/BiteCameraPlacement.h"

#include "platform/core/SceneObject.h"
#include "platform/render/CameraWallGuard.h"

#include <gtest/gtest.h>

#include "support/TestRuntime.h"

namespace {

using Engine::Vector3;
namespace Math = Engine::Math;

// A spot on skin facing +z at (0, 1, 0); a wall 1 m in front of the spot, reaching from x = −3 to
// x = 0.5 and up to 2 m: the way straight out of the skin and to its left is blocked.
class BiteCameraPlacementTest : public ::testing::Test {
protected:
    void SetUp() override { wall.AddBox({-1.25f, 1.f, 1.f}, Math::kIdentity, {1.75f, 1.f, 0.05f}); }

    Vector3 Place(const Vector3& normal, const Vector3& wanted) {
        return BiteCameraPlacement::Position(
            spot, normal, wanted,
            [&](const Vector3& from, const Vector3& to) { return wall.ClearDistance(from, to); });
    }
    bool Clear(const Vector3& eye) {
        return wall.ClearDistance(spot, eye) >= 0.98f * Math::Distance(spot, eye);
    }

    const Vector3 spot{0.f, 1.f, 0.f};
    const Vector3 facing{0.f, 0.f, 1.f};
    Testing::TestRuntime runtime;
    Engine::CameraWallGuard& wall = [this]() -> Engine::CameraWallGuard& {
        auto& guard = runtime.Create("Room").AddComponent<Engine::CameraWallGuard>();
        guard.minimumDistance = 0.f;
        return guard;
    }();
};

TEST_F(BiteCameraPlacementTest, AClearPlaceThatFacesTheSkinIsKept) {
    const Vector3 wanted{1.2f, 1.6f, 0.5f}; // right of the wall's end, in front of the skin
    ASSERT_TRUE(Clear(wanted));
    EXPECT_EQ(Place(facing, wanted), wanted);
}

TEST_F(BiteCameraPlacementTest, APlaceBehindTheBodyOrThroughAWallMovesRoundTheSpotToAClearFacingOne) {
    struct Case {
        const char* name;
        Vector3 wanted;
    };
    const Case cases[] = {
        {"behind the body", {0.8f, 1.5f, -1.2f}},
        {"through the wall", {-0.3f, 1.4f, 1.5f}},
        {"inside the wall", {0.f, 1.2f, 1.f}},
    };
    for (const Case& c : cases) {
        const Vector3 placed = Place(facing, c.wanted);
        const Vector3 direction = Math::Normalize(placed - spot);
        EXPECT_NEAR(Math::Distance(placed, spot), Math::Distance(c.wanted, spot), 1e-4f) << c.name;
        EXPECT_GE(Math::Dot(direction, facing), BiteCameraPlacement::kLeastFacing) << c.name;
        EXPECT_TRUE(Clear(placed)) << c.name;
        EXPECT_GE(direction.y, std::sin(BiteCameraPlacement::kLowestElevation * Math::kDegToRad) - 1e-4f)
            << c.name << ": not from below the spot";
    }
}

TEST_F(BiteCameraPlacementTest, SkinFacingStraightDownKeepsTheLevelsPlace) {
    const Vector3 wanted{0.f, 0.2f, 1.5f};
    EXPECT_EQ(Place({0.f, -1.f, 0.f}, wanted), wanted);
}

} // namespace
