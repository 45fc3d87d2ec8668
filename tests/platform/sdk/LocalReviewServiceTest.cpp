/*
 * Drives the two-step flow of the local rating prompt: a request yields an info object, and a
 * launch spends it. Without interactive settings both operations end at once; with them the launch
 * stays open until a button of the prompt is clicked. The tests look at the returned operations,
 * the prompt's visibility and the log.
 */
#include "platform/sdk/LocalReviewService.h"

#include "platform/core/Runtime.h"
#include "platform/ui/Button.h"

#include <gtest/gtest.h>

#include "support/TestRuntime.h"

namespace {

using Sdk::LocalReviewService;
using Sdk::ReviewErrorCode;

TEST(LocalReviewService, WithoutADisplayTheFlowCompletesAtOnce) {
    Testing::TestRuntime rt;
    auto& service = rt->AddSystem<LocalReviewService>(rt.Runtime());
    const auto request = service.RequestReviewFlow();
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(request->Error(), ReviewErrorCode::NoError);
    ASSERT_TRUE(request->Result().has_value());

    const auto launch = service.LaunchReviewFlow(*request->Result());
    EXPECT_TRUE(launch->IsDone());
    EXPECT_EQ(launch->Error(), ReviewErrorCode::NoError);
    EXPECT_FALSE(service.PromptVisible());

    const auto again = service.LaunchReviewFlow(*request->Result());
    EXPECT_EQ(again->Error(), ReviewErrorCode::InvalidRequest) << "review information is used once";
    // An id that no request in this test handed out is refused like a spent one.
    EXPECT_EQ(service.LaunchReviewFlow(Sdk::ReviewInfo{999})->Error(), ReviewErrorCode::InvalidRequest);
}

TEST(LocalReviewService, WithADisplayThePromptStaysUntilItIsClosed) {
    Testing::TestRuntime rt;
    auto& service =
        rt->AddSystem<LocalReviewService>(rt.Runtime(), Sdk::LocalReviewSettings{.interactive = true});
    // 4 clicks the fourth star; 0 stands for the "not now" button. Both must end the launch
    // without an error and differ only in the log.
    for (const int stars : {4, 0}) {
        SCOPED_TRACE(stars);
        const auto request = service.RequestReviewFlow();
        const auto launch = service.LaunchReviewFlow(*request->Result());
        // Time alone must not close the prompt.
        rt.StepSeconds(1.0);
        EXPECT_FALSE(launch->IsDone());
        ASSERT_TRUE(service.PromptVisible());

        // It gets fresh info, so the prompt already open is the only reason for it to end at once.
        const auto second = service.LaunchReviewFlow(*service.RequestReviewFlow()->Result());
        EXPECT_TRUE(second->IsDone()) << "no second prompt while one is open";

        Engine::Button* button = stars > 0 ? service.StarButton(stars) : service.NotNowButton();
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->Click());
        // No frame is stepped after the click, so the launch has to finish inside it.
        EXPECT_TRUE(launch->IsDone());
        EXPECT_EQ(launch->Error(), ReviewErrorCode::NoError);
        EXPECT_FALSE(service.PromptVisible());
    }
    EXPECT_EQ(rt.CountLines(Engine::LogType::Log, "rated 4 of 5 stars"), 1);
    EXPECT_EQ(rt.CountLines(Engine::LogType::Log, "dismissed"), 1);
}

TEST(LocalReviewService, InjectedErrorsEndTheOperations) {
    Testing::TestRuntime rt;
    auto& service = rt->AddSystem<LocalReviewService>(
        rt.Runtime(), Sdk::LocalReviewSettings{.requestError = ReviewErrorCode::StoreNotFound});
    const auto request = service.RequestReviewFlow();
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->Error(), ReviewErrorCode::StoreNotFound);
    EXPECT_FALSE(request->Result().has_value());

    // Settings are changed on the live service and must apply to the next operation. The request
    // error is cleared first, because a launch needs the info that only a successful request
    // gives.
    service.Settings().requestError = ReviewErrorCode::NoError;
    service.Settings().launchError = ReviewErrorCode::ErrorLaunchingFlow;
    const auto launch = service.LaunchReviewFlow(*service.RequestReviewFlow()->Result());
    EXPECT_TRUE(launch->IsDone());
    EXPECT_EQ(launch->Error(), ReviewErrorCode::ErrorLaunchingFlow);
}

} // namespace
