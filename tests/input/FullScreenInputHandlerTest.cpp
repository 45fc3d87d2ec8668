/*
 * Checks a raycaster that covers the whole screen, reports one configured receiver as its hit and
 * records the pointers it was asked about. The fixture's tests call Raycast directly through Ray
 * and end frames by hand, because the record is pruned frame by frame. The normalisation test
 * needs only a handler and a screen whose size it changes. The last test puts the handler behind a
 * canvas in a PointerScene, where real touches decide between the two.
 */
#include "input/FullScreenInputHandler.h"

#include "platform/ui/Button.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "PointerTestScene.h"

namespace {

using Engine::Vector2;
using PointerTest::PointerScene;
using Quelt::FullScreenInputHandler;

Engine::RuntimeSettings Phone(int width, int height) {
    Engine::RuntimeSettings settings;
    settings.display.width = width;
    settings.display.height = height;
    return settings;
}

class FullScreenInputHandlerTest : public ::testing::Test {
protected:
    // The receiver is a separate object, so a hit on it cannot be mistaken for one on the
    // handler's own object.
    FullScreenInputHandlerTest()
        : runtime(Phone(1080, 2400)) {
        Engine::SceneObject& object = runtime.Create("Input");
        handler = &object.AddComponent<FullScreenInputHandler>();
        receiver = &runtime.Create("Receiver");
        handler->receiver = receiver;
    }

    /// Raycasts one pointer through the handler as the event system would.
    std::vector<Engine::RaycastResult> Ray(int id, Vector2 position,
                                           std::vector<Engine::RaycastResult> results = {}) {
        // The results come in by value and are returned, so a test can pass in earlier hits and
        // get them back with the handler's own added at the end.
        Engine::PointerEventData data;
        data.pointerId = id;
        data.position = position;
        handler->Raycast(data, results);
        return results;
    }

    Testing::TestRuntime runtime;
    FullScreenInputHandler* handler = nullptr;
    Engine::SceneObject* receiver = nullptr;
};

TEST_F(FullScreenInputHandlerTest, ReportsTheReceiverForEveryPointOnTheScreenAndNothingOffIt) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The bounds are half-open: 1079 is the last x on a screen 1080 wide, and 1080 is already off
    // it. NaN compares false with everything, so a check that only asks whether a point is outside
    // would accept it; its row demands a miss.
    const struct {
        Vector2 position;
        bool hit;
    } cases[] = {
        {{0, 0}, true},       {{1079, 2399}, true}, {{1080, 100}, false},
        {{100, 2400}, false}, {{-0.5f, 10}, false}, {{nan, 10}, false},
    };
    // Each row has its own id, so GetPointer cannot find an entry that an earlier row left in the
    // same frame.
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.x << ", " << c.position.y);
        const auto results = Ray(++id, c.position);
        ASSERT_EQ(results.size(), c.hit ? 1u : 0u);
        EXPECT_EQ(handler->GetPointer(id) != nullptr, c.hit) << "recorded only when reported";
        if (c.hit) {
            EXPECT_EQ(results[0].GameObject(), receiver);
            EXPECT_EQ(results[0].module.Get(), handler);
        }
    }
}

TEST_F(FullScreenInputHandlerTest, TheHitLiesInFrontOfTheCameraAndItsIndexCountsEarlierResults) {
    Engine::SceneObject& camera = runtime.Create("Camera");
    camera.Transform().SetPosition({1, 2, 3});
    handler->attachedCamera = &camera;
    handler->distanceFromCamera = 4.f;
    // Two empty results stand for hits found earlier. The handler's hit comes third, so its index
    // is 2.
    std::vector<Engine::RaycastResult> earlier(2);
    const auto results = Ray(0, {10, 10}, earlier);
    ASSERT_EQ(results.size(), 3u);
    const Engine::RaycastResult& hit = results[2];
    EXPECT_FLOAT_EQ(hit.index, 2.f);
    EXPECT_FLOAT_EQ(hit.distance, 4.f);
    // The camera is not rotated and looks along +z, so z is 3 + 4 = 7, and the normal points back
    // at the camera.
    EXPECT_EQ(hit.worldPosition, Engine::Vector3(1, 2, 7));
    EXPECT_EQ(hit.worldNormal, Engine::Vector3(0, 0, -1));
    EXPECT_EQ(handler->EventCamera(), &camera);
}

TEST_F(FullScreenInputHandlerTest, KeepsThePointersOfTheCurrentFrameOnly) {
    EXPECT_TRUE(handler->GetPointers().empty());
    EXPECT_EQ(handler->GetPointer(9), nullptr);

    Ray(0, {100, 100});
    Ray(1, {500, 900});
    ASSERT_EQ(handler->GetPointers().size(), 2u);
    EXPECT_EQ(handler->ScreenPosition(), Vector2(500, 900)) << "the last raycast";
    // Both pointers were raycast in this frame, so the late update has nothing to drop.
    handler->ManualLateUpdate();
    EXPECT_EQ(handler->GetPointers().size(), 2u);

    runtime.Step();
    Ray(1, {510, 900}); // finger 0 was lifted: not raycast this frame
    // Pointer 0 leaves the list in this call, not when the new frame starts.
    handler->ManualLateUpdate();
    ASSERT_EQ(handler->GetPointers().size(), 1u);
    EXPECT_EQ(handler->GetPointers()[0].Id(), 1);
    // Finger 1 has now been raycast in two frames and reports a count of 1.
    EXPECT_EQ(handler->GetPointers()[0].FrameCount(), 1);
    EXPECT_EQ(handler->GetPointer(0), nullptr);
}

TEST(FullScreenInputHandler, NormalizesByTheShorterScreenSideAsTheScreenIsNow) {
    Testing::TestRuntime runtime(Phone(1080, 1920));
    auto& handler = runtime.Create("Input").AddComponent<FullScreenInputHandler>();
    // Both axes are divided by the same side: 540 / 1080 = 0.5 and 960 / 1080 = 0.8889.
    const Vector2 normalized = handler.NormalizePointer(Vector2(540, 960));
    EXPECT_NEAR(normalized.x, 0.5f, 1e-4f);
    EXPECT_NEAR(normalized.y, 0.8889f, 1e-4f);

    // The shorter side is now the height, still 1080, so the results stay the same. Dividing by
    // the width would give 540 / 2400 = 0.225.
    runtime->Screen().SetDisplay({2400, 1080, 400.f, {}});
    const Vector2 landscape = handler.NormalizePointer(Vector2(540, 960));
    EXPECT_NEAR(landscape.x, 0.5f, 1e-4f);
    EXPECT_NEAR(landscape.y, 0.8889f, 1e-4f);
    runtime->Screen().SetDisplay({1080, 2400, 400.f, {}});
    // 2400 / 1080 = 2.2222: along the longer side a normalised value can exceed 1.
    EXPECT_NEAR(handler.NormalizePointer(Vector2(1080, 2400)).y, 2.2222f, 1e-4f);
}

TEST(FullScreenInputHandler, ACanvasElementUnderThePointerTakesThePressFromTheReceiver) {
    PointerScene scene;
    auto& handler = scene.runtime.Create("FullScreen").AddComponent<FullScreenInputHandler>();
    Engine::SceneObject& receiver = scene.runtime.Create("Receiver");
    auto& receiverLog = receiver.AddComponent<PointerTest::Recorder>();
    handler.receiver = &receiver;
    Engine::Canvas& canvas = scene.AddCanvas("canvas", 0);
    auto& button = PointerScene::AddImage(canvas.SceneObject(), "button", 0, 0, 200, 200)
                       .SceneObject()
                       .AddComponent<PointerTest::Recorder>();
    // With one shared log, the order of events between button and receiver can be checked as well.
    button.log = receiverLog.log;

    // Finger 0 lands inside the 200-pixel button. Finger 1 lands outside it, so nothing on the
    // canvas competes with the handler there.
    scene.Input().TouchDown(0, {100, 100});
    scene.Input().TouchDown(1, {700, 1500});
    scene.Step();
    EXPECT_EQ(*receiverLog.log,
              (std::vector<std::string>{"button:enter", "button:down", "Receiver:enter", "Receiver:down"}));
    EXPECT_EQ(handler.GetPointers().size(), 2u) << "the handler sees every pointer, also those it loses";
}

} // namespace
