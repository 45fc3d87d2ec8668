/*
 * Tests when a graphic's cached mesh is rebuilt and what becomes of a build that fails. A subclass
 * counts its builds and can run an extra step inside them; a small scene puts it in a stretched
 * panel on a screen canvas and asks for the mesh once per frame. Tests change something, draw more
 * frames and compare the build count with the mesh version. Errors inside a build are expected in
 * the log and not as exceptions to the caller.
 */
#include "platform/ui/MeshGraphic.h"

#include "platform/core/Runtime.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/VertexHelper.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "support/TestRuntime.h"

namespace {

using Engine::Color;
using Engine::Vector2;
using Engine::Vector3;

/// Emits one triangle over its rectangle in its colour and counts how often it is asked to.
class CountingMesh : public Engine::MeshGraphic {
public:
    int populates = 0;
    // Runs at the end of a build, when three vertices and one triangle are already in the helper,
    // so it can spoil, extend or abort a mesh that is partly done.
    std::function<void(CountingMesh&, Engine::VertexHelper&)> extra;

protected:
    void OnPopulateMesh(Engine::VertexHelper& helper) override {
        ++populates;
        const Engine::Rect rect = Rect();
        // Vertex 0 is the lower left, 1 the lower right and 2 the upper left corner; tests read
        // the positions by these indices.
        helper.AddVert({rect.x, rect.y, 0.f}, Color(), {0.f, 0.f});
        helper.AddVert({rect.x + rect.width, rect.y, 0.f}, Color(), {1.f, 0.f});
        helper.AddVert({rect.x, rect.y + rect.height, 0.f}, Color(), {0.f, 1.f});
        helper.AddTriangle(0, 1, 2);
        if (extra) {
            extra(*this, helper);
        }
    }
};

/// A screen canvas with a panel stretched over it (less a 50-unit margin) and the mesh graphic inside
/// the panel, spanning its width.
struct MeshScene {
    MeshScene() {
        auto& canvasObject = runtime.Create("canvas");
        canvas = &canvasObject.AddComponent<Engine::Canvas>();
        panel = &UiTest::MakeChild(canvasObject, "panel");
        panel->SetAnchorMin({0.f, 0.f});
        panel->SetAnchorMax({1.f, 1.f});
        // With stretched anchors the size delta is added to the parent's size: 1000 × 500 less 100
        // each way leaves 900 × 400.
        panel->SetSizeDelta({-100.f, -100.f});
        auto& object = panel->SceneObject().CreateChild("mesh");
        graphic = &object.AddComponent<CountingMesh>();
        // The anchors span the panel's width along its bottom edge, so the width follows the panel
        // while the height is the graphic's own size delta.
        graphic->RectTransform().SetAnchorMin({0.f, 0.f});
        graphic->RectTransform().SetAnchorMax({1.f, 0.f});
    }

    /// Asks for the mesh once per frame, as the renderer does.
    void DrawFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            // The frame runs first, so the mesh is requested after the layout has taken up the
            // test's changes.
            runtime.Step();
            graphic->Mesh();
        }
    }

    // The pointers below refer to objects in this runtime and must not be used after it is gone.
    Testing::TestRuntime runtime{UiTest::Screen(1000, 500)};
    Engine::Canvas* canvas = nullptr;
    Engine::RectTransform* panel = nullptr;
    CountingMesh* graphic = nullptr;
};

TEST(MeshGraphic, BuildsOnceAndNotAgainWhileNothingChanges) {
    MeshScene scene;
    scene.DrawFrames(10);
    EXPECT_EQ(scene.graphic->populates, 1);
    EXPECT_EQ(scene.graphic->MeshVersion(), 1u);
    EXPECT_EQ(scene.graphic->Mesh().CurrentVertCount(), 3);
    EXPECT_FALSE(scene.graphic->IsVerticesDirty());
}

struct ChangeCase {
    std::string name;
    std::function<void(MeshScene&)> change;
    bool rebuilds;
};

TEST(MeshGraphic, RebuildsOnlyForChangesThatShapeTheMesh) {
    // The mesh is in local space, so moving, scaling or turning the graphic leaves it valid. The
    // pivot is different: moving it from the centre to the corner shifts the rectangle's left edge
    // from -450 to 0. "The same colour" relies on white being the colour a new graphic starts
    // with.
    const std::vector<ChangeCase> cases = {
        {"SetVerticesDirty", [](MeshScene& s) { s.graphic->SetVerticesDirty(); }, true},
        {"another colour", [](MeshScene& s) { s.graphic->SetColor(Color::Red()); }, true},
        {"the same colour", [](MeshScene& s) { s.graphic->SetColor(Color::White()); }, false},
        {"own size",
         [](MeshScene& s) {
             s.graphic->RectTransform().SetSizeDelta({0.f, 40.f});
         },
         true},
        {"own pivot",
         [](MeshScene& s) {
             s.graphic->RectTransform().SetPivot({0.f, 0.f});
         },
         true},
        {"parent resized",
         [](MeshScene& s) {
             s.panel->SetSizeDelta({-10.f, -10.f});
         },
         true},
        {"screen resized", [](MeshScene& s) { s.runtime->Screen().SetResolution(800, 500, true); }, true},
        {"moved",
         [](MeshScene& s) {
             s.graphic->RectTransform().SetAnchoredPosition({5.f, 5.f});
         },
         false},
        {"scaled and turned",
         [](MeshScene& s) {
             s.graphic->Transform().SetLocalScale({2.f, 2.f, 2.f});
             s.graphic->Transform().SetLocalEulerAngles({0.f, 0.f, 30.f});
         },
         false},
        {"raycast target off", [](MeshScene& s) { s.graphic->SetRaycastTarget(false); }, false},
        {"disabled and enabled",
         [](MeshScene& s) {
             s.graphic->SetEnabled(false);
             s.graphic->SetEnabled(true);
         },
         false},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        MeshScene scene;
        // These frames complete the first build, so the count stands at 1 before the change.
        scene.DrawFrames(2);
        c.change(scene);
        // Several frames, so that a graphic rebuilt in each of them would exceed the expected 2.
        scene.DrawFrames(3);
        EXPECT_EQ(scene.graphic->populates, c.rebuilds ? 2 : 1);
        EXPECT_EQ(scene.graphic->MeshVersion(), c.rebuilds ? 2u : 1u);
    }
}

TEST(MeshGraphic, MeshFollowsTheNewRectangleAndColour) {
    MeshScene scene;
    scene.graphic->RectTransform().SetSizeDelta({0.f, 40.f});
    scene.graphic->SetColor(Color::Blue());
    // The mesh is requested without stepping a frame, so it must take up the new size and colour
    // by itself.
    const Engine::VertexHelper& mesh = scene.graphic->Mesh();
    // The panel is 900 × 400; the graphic spans its width, 40 high, about its centre pivot.
    const Vector3 lowerRight = mesh.Vertices()[1].position;
    // Half of the width of 900, as the pivot is in the centre; the upper edge below is likewise
    // half of 40.
    EXPECT_FLOAT_EQ(lowerRight.x, 450.f);
    EXPECT_FLOAT_EQ(mesh.Vertices()[2].position.y, 20.f);
    EXPECT_EQ(mesh.Vertices()[0].color, Color::Blue());
}

TEST(MeshGraphic, DirtyingItselfWhileBuildingRebuildsOnTheNextRequest) {
    MeshScene scene;
    scene.graphic->extra = [](CountingMesh& g, Engine::VertexHelper&) {
        // Only the first build marks the graphic dirty. That mark must outlast the build: frame 1
        // builds, frame 2 builds again, and frames 3 and 4 reuse the mesh.
        if (g.populates == 1) {
            g.SetVerticesDirty();
        }
    };
    scene.DrawFrames(4);
    EXPECT_EQ(scene.graphic->populates, 2);
}

TEST(MeshGraphic, ABuildThatThrowsIsReportedAndLeavesAnEmptyMesh) {
    MeshScene scene;
    scene.graphic->extra = [](CountingMesh&, Engine::VertexHelper&) {
        throw std::runtime_error("glyph table missing");
    };
    scene.DrawFrames(3);
    EXPECT_EQ(scene.graphic->populates, 1) << "a failed build is not retried every frame";
    // The triangle was already in the helper when the step threw, so an empty mesh shows that the
    // partial build is thrown away.
    EXPECT_EQ(scene.graphic->Mesh().CurrentVertCount(), 0);
    EXPECT_EQ(scene.runtime.CountLines(Engine::LogType::Exception, "glyph table missing"), 1);
    // The error names the object, so the log tells which graphic failed.
    EXPECT_EQ(scene.runtime.CountLines(Engine::LogType::Error, "\"mesh\""), 1);

    scene.graphic->extra = nullptr;
    // Removing the cause is not enough: the failed build counts as done, and only a new dirty mark
    // brings another.
    scene.graphic->SetVerticesDirty();
    EXPECT_EQ(scene.graphic->Mesh().CurrentVertCount(), 3);
}

TEST(MeshGraphic, TrianglesNamingMissingVerticesAreDroppedAndReported) {
    MeshScene scene;
    scene.graphic->extra = [](CountingMesh&, Engine::VertexHelper& helper) {
        // Only vertices 0 to 2 exist, so index 3 is just past the end and -1 just before the
        // start. Both triangles are dropped and reported in a single line, which leaves the three
        // indices of the valid one.
        helper.AddTriangle(0, 1, 3);
        helper.AddTriangle(-1, 0, 1);
    };
    const Engine::VertexHelper& mesh = scene.graphic->Mesh();
    EXPECT_EQ(mesh.CurrentIndexCount(), 3);
    EXPECT_EQ(scene.runtime.CountLines(Engine::LogType::Error, "2 triangle(s)"), 1);
}

TEST(MeshGraphic, TextureChangeSetsTheMaterialDirtyUntilTheRendererClearsIt) {
    MeshScene scene;
    // Clears whatever the new graphic starts with, so the flag seen below comes from SetTexture.
    scene.graphic->ClearMaterialDirty();
    const auto texture = UiTest::MakeSprite(4, 4)->Texture();
    scene.graphic->SetTexture(texture);
    EXPECT_TRUE(scene.graphic->IsMaterialDirty());
    EXPECT_EQ(scene.graphic->MainTexture(), texture);
    scene.graphic->ClearMaterialDirty();
    // Setting the same texture again is no change and must leave the flag down.
    scene.graphic->SetTexture(texture);
    EXPECT_FALSE(scene.graphic->IsMaterialDirty());
}

} // namespace
