/*
 * Drives the in-app review flow, a routine on a test runtime, in three settings: with a fake
 * service whose request and launch finish when the test says so, with a local service that
 * finishes at once, and with no service. The first setting steps time between completions to show
 * that the flow waits, then compares the whole log. A service has to be added before the flow
 * starts, because without one the flow ends inside the start call.
 */
#include "ads/StoreReview.h"

#include "platform/core/Runtime.h"
#include "platform/sdk/FakeReviewService.h"
#include "platform/sdk/LocalReviewService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace {

using Sdk::ReviewErrorCode;

class Runner final : public Engine::Component {};

// Folds the log level into the text, so that one vector comparison checks level, wording and order
// together.
std::vector<std::string> ReviewLines(const Testing::TestRuntime& rt) {
    std::vector<std::string> lines;
    for (const auto& line : rt.Lines()) {
        const bool error = line.type == Engine::LogType::Error;
        lines.push_back((error ? "error: " : "") + line.text);
    }
    return lines;
}

struct FlowCase {
    std::string name;
    ReviewErrorCode requestError;
    ReviewErrorCode launchError;
    std::vector<std::string> lines;
    // False when the flow must stop at the failed request; launchError is then not used.
    bool launched;
};

TEST(StoreReview, TheFlowWaitsForEachOperationAndLogsHowItEnded) {
    const std::vector<FlowCase> cases = {
        {"success",
         ReviewErrorCode::NoError,
         ReviewErrorCode::NoError,
         {"CoAndroidReview: RequestReviewFlow()", "CoAndroidReview: LauncheReviewFlow()",
          "CoAndroidReview end : NoError"},
         true},
        {"request fails",
         ReviewErrorCode::StoreNotFound,
         ReviewErrorCode::NoError,
         {"CoAndroidReview: RequestReviewFlow()", "error: RequestReviewFlow Error: StoreNotFound"},
         false},
        {"launch fails",
         ReviewErrorCode::NoError,
         ReviewErrorCode::ErrorLaunchingFlow,
         {"CoAndroidReview: RequestReviewFlow()", "CoAndroidReview: LauncheReviewFlow()",
          "error: LaunchReviewFlow Error: ErrorLaunchingFlow", "CoAndroidReview end : ErrorLaunchingFlow"},
         true},
    };
    for (const FlowCase& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::TestRuntime rt;
        auto& service = rt->AddSystem<Sdk::FakeReviewService>();
        const Engine::RoutineHandle flow =
            rt->StartRoutine(Quelt::StoreReview::CoRequestReview(rt.Runtime()));
        rt.StepSeconds(1.0);
        ASSERT_TRUE(rt->Routines().IsRunning(flow)) << "waits for the request";
        // The request line is written after the request has completed, so a pending request leaves
        // the log empty.
        EXPECT_TRUE(rt.Lines().empty());
        service.CompleteRequest(c.requestError, 42);
        rt.StepSeconds(1.0);
        if (c.launched) {
            ASSERT_EQ(service.LaunchedWith().size(), 1u);
            EXPECT_EQ(service.LaunchedWith()[0].ticket, 42u) << "launched with the request's information";
            EXPECT_TRUE(rt->Routines().IsRunning(flow)) << "waits for the launch";
            service.CompleteLaunch(c.launchError);
            rt.Step();
        }
        // A failed request must leave the launch count at 0 and logs no end line, whereas a failed
        // launch logs both its error and the end line.
        EXPECT_EQ(service.Launches().size(), c.launched ? 1u : 0u);
        EXPECT_FALSE(rt->Routines().IsRunning(flow));
        EXPECT_EQ(ReviewLines(rt), c.lines);
    }
}

TEST(StoreReview, RequestReviewCallsItsCallbackWhenTheFlowEnds) {
    Testing::TestRuntime rt;
    rt->AddSystem<Sdk::LocalReviewService>(rt.Runtime());
    auto& runner = rt.Create("runner").AddComponent<Runner>();
    int completions = 0;
    Quelt::StoreReview::RequestReview(runner, [&] { ++completions; });
    EXPECT_EQ(completions, 1) << "the headless review service completes at once";
    // A null callback has to be accepted; this second flow still runs to its end, which brings the
    // end lines to 2.
    Quelt::StoreReview::RequestReview(runner, nullptr);
    EXPECT_EQ(rt.CountLines(Engine::LogType::Log, "CoAndroidReview end : NoError"), 2);
}

TEST(StoreReview, WithoutAReviewServiceTheFlowLogsAnErrorAndEnds) {
    Testing::TestRuntime rt;
    const Engine::RoutineHandle flow = rt->StartRoutine(Quelt::StoreReview::CoRequestReview(rt.Runtime()));
    // No step has been made yet, so the flow ended within StartRoutine.
    EXPECT_FALSE(rt->Routines().IsRunning(flow));
    EXPECT_EQ(rt.CountLines(Engine::LogType::Error, "no in-app review service"), 1);
}

} // namespace
