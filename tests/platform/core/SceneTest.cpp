/*
 * Checks scene lookups by name, path and tag in one small tree, with part of it first inactive and
 * then active again.
 */
#include "platform/core/Scene.h"

#include <gtest/gtest.h>

#include "support/TestRuntime.h"

namespace {

TEST(Scene, FindsActiveObjectsByNamePathAndTagInHierarchyOrder) {
    Testing::TestRuntime runtime;
    auto& canvas = runtime.Create("Canvas");
    auto& hiddenPanel = runtime.Create("Panel", &canvas);
    auto& button = runtime.Create("Button", &hiddenPanel);
    auto& visiblePanel = runtime.Create("Panel", &canvas);
    auto& second = runtime.Create("Button", &visiblePanel);
    button.SetTag("Player");
    second.SetTag("Player");
    hiddenPanel.SetActive(false);

    EXPECT_EQ(runtime.Scene().Find("Button"), &second) << "the inactive subtree is skipped";
    // Two children match "Panel", and the first is inactive, so the search has to go on to its
    // sibling.
    EXPECT_EQ(runtime.Scene().Find("Canvas/Panel/Button"), &second);
    EXPECT_EQ(runtime.Scene().Find("Canvas/Missing"), nullptr);
    EXPECT_EQ(runtime.Scene().FindWithTag("Player"), &second);
    hiddenPanel.SetActive(true);
    // Active again, the first panel's button comes earlier in the hierarchy and wins.
    EXPECT_EQ(runtime.Scene().FindWithTag("Player"), &button);
    EXPECT_EQ(runtime.Scene().FindObjectsWithTag("Player").size(), 2u);
    EXPECT_EQ(runtime.Scene().FindWithTag("Enemy"), nullptr);
}

} // namespace
