#include "platform/render/gles/Frustum.h"

#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/TestRuntime.h"

namespace {

using Engine::MeshBounds;
using Engine::Vector3;
using Engine::Gles::Frustum;

struct CullCase {
    const char* name;
    Vector3 position;
    Vector3 eulerAngles;
    Vector3 scale;
    bool visible;
};

// A camera at the origin looking along +Z with a 60° view on a square screen: at depth z the view
// reaches out to z · tan 30° on every side. A unit cube at depth 9.5…10.5 fills x up to 6.06 at its far
// face. Every case is clear of the edge by at least 0.05.
const CullCase kCases[] = {
    {"ahead", {0.f, 0.f, 10.f}, {}, {1.f, 1.f, 1.f}, true},
    {"far right", {20.f, 0.f, 10.f}, {}, {1.f, 1.f, 1.f}, false},
    {"far above", {0.f, 20.f, 10.f}, {}, {1.f, 1.f, 1.f}, false},
    {"just inside the right edge", {6.5f, 0.f, 10.f}, {}, {1.f, 1.f, 1.f}, true},
    {"just outside the right edge", {6.65f, 0.f, 10.f}, {}, {1.f, 1.f, 1.f}, false},
    {"just outside the left edge", {-6.65f, 0.f, 10.f}, {}, {1.f, 1.f, 1.f}, false},
    {"just inside the lower edge", {0.f, -6.5f, 10.f}, {}, {1.f, 1.f, 1.f}, true},
    {"straddling the right edge", {6.f, 0.f, 10.f}, {}, {1.f, 1.f, 1.f}, true},
    {"straddling the near plane", {0.f, 0.f, 0.f}, {}, {1.f, 1.f, 1.f}, true},
    {"behind the camera", {0.f, 0.f, -10.f}, {}, {1.f, 1.f, 1.f}, false},
    {"behind the camera, off to a side", {3.f, 0.f, -2.f}, {}, {1.f, 1.f, 1.f}, false},
    {"beyond the far plane", {0.f, 0.f, 1100.f}, {}, {1.f, 1.f, 1.f}, false},
    // Scaled: the centre is far out, the long box reaches in.
    {"scaled into view", {20.f, 0.f, 10.f}, {}, {30.f, 1.f, 1.f}, true},
    {"scaled, still out", {20.f, 0.f, 10.f}, {}, {10.f, 1.f, 1.f}, false},
    // The same long box: across the view it reaches in, turned along the view it stays out.
    {"long box across", {6.f, 0.f, 4.f}, {}, {10.f, 0.2f, 0.2f}, true},
    {"long box turned along", {6.f, 0.f, 4.f}, {0.f, 90.f, 0.f}, {10.f, 0.2f, 0.2f}, false},
};

class FrustumTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& cameraObject = runtime.Create("Camera");
        camera = &cameraObject.AddComponent<Engine::Camera>();
        camera->fieldOfView = 60.f;
        camera->nearClip = 0.3f;
        camera->farClip = 1000.f;
    }

    Frustum View() const { return Frustum::FromClip(camera->ProjectionMatrix(1.f) * camera->ViewMatrix()); }

    /// The world box of a unit cube placed as the case says.
    MeshBounds BoxOf(const CullCase& c) {
        auto& object = runtime.Create(c.name);
        object.Transform().SetPosition(c.position);
        object.Transform().SetEulerAngles(c.eulerAngles);
        object.Transform().SetLocalScale(c.scale);
        const auto cube = Engine::Mesh::Primitive(Engine::PrimitiveType::Cube);
        return cube->Bounds().Transformed(object.Transform().LocalToWorldMatrix());
    }

    Testing::TestRuntime runtime;
    Engine::Camera* camera = nullptr;
};

TEST_F(FrustumTest, KeepsWhatTheCameraCanSeeAndLeavesOutTheRest) {
    const Frustum view = View();
    for (const CullCase& c : kCases) {
        EXPECT_EQ(view.Intersects(BoxOf(c)), c.visible) << c.name;
    }
}

TEST_F(FrustumTest, FollowsTheCameraAsItTurns) {
    // Turned round, the camera sees what was behind it and loses what was ahead.
    camera->Transform().SetEulerAngles({0.f, 180.f, 0.f});
    const Frustum view = View();
    EXPECT_TRUE(view.Intersects(BoxOf({"behind", {0.f, 0.f, -10.f}, {}, {1.f, 1.f, 1.f}, true})));
    EXPECT_FALSE(view.Intersects(BoxOf({"ahead", {0.f, 0.f, 10.f}, {}, {1.f, 1.f, 1.f}, false})));
}

TEST(FrustumOrthographic, IsTheBoxAnOrthographicProjectionCovers) {
    // x and y within ±2, depth from 1 to 5 in front of an eye at the origin looking along −Z.
    const Frustum box = Frustum::FromClip(glm::ortho(-2.f, 2.f, -2.f, 2.f, 1.f, 5.f));
    const struct {
        const char* name;
        Vector3 center;
        bool inside;
    } cases[] = {
        {"middle", {0.f, 0.f, -3.f}, true},
        {"beside", {2.6f, 0.f, -3.f}, false},
        {"touching the side", {2.4f, 0.f, -3.f}, true},
        {"before the near plane", {0.f, 0.f, -0.4f}, false},
        {"beyond the far plane", {0.f, 0.f, -5.6f}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(box.Intersects(MeshBounds{c.center, {0.5f, 0.5f, 0.5f}}), c.inside) << c.name;
    }
}

TEST(MeshBounds, TransformedEnclosesTheTurnedAndStretchedBox) {
    const MeshBounds unit{{0.f, 0.f, 0.f}, {0.5f, 0.5f, 0.5f}};
    // Turned 45° about Y and stretched along its own X: the corners reach out along both X and Z.
    const Engine::Matrix4 model =
        Engine::Math::TRS({1.f, 2.f, 3.f}, Engine::Math::Euler(0.f, 45.f, 0.f), {4.f, 1.f, 1.f});
    const MeshBounds box = unit.Transformed(model);
    const float reach = (2.f + 0.5f) * std::sqrt(0.5f);
    EXPECT_NEAR(box.center.x, 1.f, 1e-5f);
    EXPECT_NEAR(box.center.y, 2.f, 1e-5f);
    EXPECT_NEAR(box.center.z, 3.f, 1e-5f);
    EXPECT_NEAR(box.extents.x, reach, 1e-5f);
    EXPECT_NEAR(box.extents.y, 0.5f, 1e-5f);
    EXPECT_NEAR(box.extents.z, reach, 1e-5f);
}

} // namespace
