/*
 * Checks the state Text keeps for drawing: when a setter marks the mesh as outdated, what an unset
 * font yields and which font sizes are refused. A setter raises the dirty flag, and asking for the
 * mesh rebuilds it and clears the flag, so the tests depend on when Mesh() is called.
 */
#include "platform/ui/Text.h"

#include "platform/core/Runtime.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace {

using Engine::Text;

struct TextChange {
    std::string name;
    std::function<void(Text&)> change;
    // Whether the vertices must be rebuilt after the change; assigning the current value again
    // must cost nothing.
    bool dirties;
};

TEST(Text, OnlyRealChangesDirtyTheMesh) {
    // Starting from "score: 1", size 14, upper-left.
    const std::vector<TextChange> cases = {
        {"other text", [](Text& t) { t.SetText("score: 2"); }, true},
        {"same text", [](Text& t) { t.SetText("score: 1"); }, false},
        {"other size", [](Text& t) { t.SetFontSize(20); }, true},
        {"same size", [](Text& t) { t.SetFontSize(14); }, false},
        {"other alignment", [](Text& t) { t.SetAlignment(Engine::TextAnchor::LowerRight); }, true},
        {"same alignment", [](Text& t) { t.SetAlignment(Engine::TextAnchor::UpperLeft); }, false},
    };
    for (const TextChange& c : cases) {
        SCOPED_TRACE(c.name);
        // A new runtime and label per row restore the starting state, of which the size and the
        // alignment are the component's defaults.
        Testing::TestRuntime runtime;
        auto& text = runtime.Create("label").AddComponent<Text>();
        text.SetText("score: 1");
        // Builds the mesh to clear the dirty flag. Without it, the rows that assign an equal value
        // would still see the flag left by the setup.
        text.Mesh();
        c.change(text);
        EXPECT_EQ(text.IsVerticesDirty(), c.dirties);
    }
}

TEST(Text, KeepsUtf8AsGivenAndDrawsNothingWithoutAFont) {
    Testing::TestRuntime runtime;
    auto& text = runtime.Create("label").AddComponent<Text>();
    const std::string japanese = "\xe3\x82\xab\xe3\x83\xbc\xe3\x82\xbd\xe3\x83\xab"; // カーソル
    text.SetText(japanese);
    EXPECT_EQ(text.GetText(), japanese);
    // A missing font is no error for the caller: Mesh() still returns a usable, empty mesh.
    EXPECT_EQ(text.Mesh().CurrentVertCount(), 0);
}

TEST(Text, FontSizeBelowOneIsRefusedAndReported) {
    Testing::TestRuntime runtime;
    auto& text = runtime.Create("label").AddComponent<Text>();
    // A value other than the default 14 shows that a refused call keeps the previous size and does
    // not reset it.
    text.SetFontSize(30);
    text.SetFontSize(0);
    text.SetFontSize(-4);
    EXPECT_EQ(text.FontSize(), 30);
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Error, "SetFontSize"), 2);
}

} // namespace
