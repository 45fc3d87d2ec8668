// Input scripts played by the real program: the shipped example finishes the first level through SDL's
// offscreen window at the default (scaled) resolution, a script with the same seed gives the same run,
// a broken script runs nothing, a recording reads back as the script that was played, a run that
// nothing steers is refused, and F12's pictures add to those already in the folder.

#include "platform/host/window/InputScript.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stb/stb_image.h>
#include <string>
#include <vector>

#include "support/ReadFileBytes.h"
#include "support/ShellRun.h"
#include "support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;

const std::string kGame = MOSQUITO_GAME_PROGRAM;
const fs::path kExamples = fs::path(MOSQUITO_ASSETS_DIR).parent_path() / "examples" / "input";

using GameRun = Testing::ShellRun; // stdout and stderr

/// Runs the game (or one of its commands) with /bin/sh in `folder`, stderr with stdout.
GameRun Game(const std::string& arguments, const fs::path& folder) {
    // An offscreen level on a software renderer takes tens of seconds on a loaded machine.
    return Testing::RunShell("cd " + Testing::ShellQuoted(folder.string()) + " && " +
                                 Testing::ShellQuoted(kGame) + " " + arguments + " 2>&1",
                             std::chrono::minutes(5));
}

/// `text` with the string value of every `"member":"..."` emptied.
std::string WithoutValues(std::string text, const std::string& member) {
    const std::string key = "\"" + member + "\":\"";
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + key.size())) {
        const std::size_t end = text.find('"', at + key.size());
        text.erase(at + key.size(), end - at - key.size());
    }
    return text;
}

/// `text` without any occurrence of `part`.
std::string Without(std::string text, const std::string& part) {
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
        text.erase(at, part.size());
    }
    return text;
}

void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

class InputScriptProgramTest : public testing::Test {
protected:
    std::string Data(const char* name = "data") const {
        return " --data-dir " + Testing::ShellQuoted((folder.Path() / name).string());
    }
    Testing::TempDirectory folder;
};

TEST_F(InputScriptProgramTest, TheExampleScriptFinishesTheFirstLevelThroughTheOffscreenWindow) {
    const GameRun run = Game("--offscreen --frame-time 0.016667 --levels 1 --input " +
                                 Testing::ShellQuoted((kExamples / "first-level.jsonl").string()) + Data(),
                             folder.Path());
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("level 1 (Bed): completed"), std::string::npos) << run.out;
}

TEST_F(InputScriptProgramTest, TheSameSeedAndScriptGiveTheSameRunEventForEvent) {
    const std::string script = " --input " + Testing::ShellQuoted((kExamples / "first-level.jsonl").string());
    std::vector<std::string> stored;
    for (const char* name : {"first", "second"}) {
        const GameRun run =
            Game("--headless --no-autopilot --seed 5 --levels 1" + script + Data(name), folder.Path());
        ASSERT_EQ(run.status, 0) << run.out;
        const GameRun events = Game("events --json" + Data(name), folder.Path());
        ASSERT_EQ(events.status, 0) << events.out;
        // Times of storing differ between runs, and so does the advertising id each new install draws,
        // as a real device's does; everything else must not.
        stored.push_back(WithoutValues(WithoutValues(events.out, "time"), "attr_ad_id"));
    }
    EXPECT_NE(stored[0].find("level_end"), std::string::npos) << "the script played the level to its end";
    EXPECT_EQ(stored[0], stored[1]);
}

TEST_F(InputScriptProgramTest, ABrokenScriptIsRefusedWithItsLineAndNothingRuns) {
    const fs::path script = folder.Path() / "broken.jsonl";
    Write(script, "{\"frame\": 1, \"type\": \"down\", \"id\": 0, \"x\": 0.5, \"y\": 0.8}\n"
                  "{\"frame\": 2, \"type\": \"move\", \"id\": 0, \"x\": 1.5, \"y\": 0.8}\n");
    const GameRun run = Game(
        "--headless --levels 1 --input " + Testing::ShellQuoted(script.string()) + Data(), folder.Path());
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.out.find("broken.jsonl:2: \"x\" must be a fraction"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(folder.Path() / "data")) << "nothing ran, not even the data folder's creation";
}

TEST_F(InputScriptProgramTest, ARecordingOfTheWindowReadsBackAsTheScriptThatWasPlayed) {
    const fs::path played = folder.Path() / "played.jsonl";
    const fs::path recorded = folder.Path() / "recorded.jsonl";
    Write(played, R"({"frame": 2, "type": "down", "id": 3, "x": 0.25, "y": 0.75}
{"frame": 4, "type": "move", "id": 3, "x": 0.3, "y": 0.7}
{"frame": 5, "type": "up", "id": 3, "x": 0.3, "y": 0.7}
{"frame": 6, "type": "mouse-move", "id": 0, "x": 0.5, "y": 0.5}
{"frame": 7, "type": "mouse-down", "x": 0.5, "y": 0.5}
{"frame": 8, "type": "mouse-up", "x": 0.5, "y": 0.5}
{"frame": 9, "type": "key-down", "key": "F3"}
{"frame": 10, "type": "key-up", "key": "F3"}
{"frame": 11, "type": "focus", "gained": false}
{"frame": 12, "type": "focus", "gained": true}
)");
    // mouse-move takes no id: the line above is refused, as any unknown member is.
    const GameRun refused = Game("--offscreen --frame-time 0.016667 --frames 14 --input " +
                                     Testing::ShellQuoted(played.string()) + Data(),
                                 folder.Path());
    EXPECT_EQ(refused.status, 2) << refused.out;
    EXPECT_NE(refused.out.find("played.jsonl:4: \"id\" is not a member of a mouse-move event"),
              std::string::npos)
        << refused.out;

    std::ifstream in(played);
    std::stringstream text;
    text << in.rdbuf();
    Write(played, Without(text.str(), R"("id": 0, )"));
    const GameRun run = Game("--offscreen --frame-time 0.016667 --frames 14 --input " +
                                 Testing::ShellQuoted(played.string()) + " --record-input " +
                                 Testing::ShellQuoted(recorded.string()) + Data(),
                             folder.Path());
    ASSERT_EQ(run.status, 0) << run.out;
    auto want = Engine::ReadInputScript(played.string());
    auto got = Engine::ReadInputScript(recorded.string());
    ASSERT_TRUE(want) << want.ErrorMessage();
    ASSERT_TRUE(got) << got.ErrorMessage();
    ASSERT_EQ(got->size(), want->size());
    for (std::size_t i = 0; i < want->size(); ++i) {
        const Engine::InputScriptEvent& w = (*want)[i];
        const Engine::InputScriptEvent& g = (*got)[i];
        SCOPED_TRACE(Engine::FormatInputScriptEvent(w));
        EXPECT_EQ(g.frame, w.frame);
        EXPECT_EQ(g.type, w.type);
        EXPECT_EQ(g.id, w.id);
        // The mouse moves in whole window units.
        EXPECT_NEAR(g.x, w.x, 0.003f);
        EXPECT_NEAR(g.y, w.y, 0.003f);
        EXPECT_EQ(g.keyCode, w.keyCode);
        EXPECT_EQ(g.gained, w.gained);
    }
}

TEST_F(InputScriptProgramTest, ARunWithoutAPlayerThatNothingSteersIsRefusedWhenItCountsPasses) {
    for (const char* mode : {"--offscreen", "--headless --no-autopilot"}) {
        SCOPED_TRACE(mode);
        const GameRun refused = Game(std::string(mode) + " --levels 2" + Data(), folder.Path());
        EXPECT_EQ(refused.status, 2) << refused.out;
        EXPECT_NE(refused.out.find("nothing steers this run"), std::string::npos) << refused.out;
    }
    // Without a pass count it says so and runs its frames.
    const GameRun frames = Game("--headless --no-autopilot --frames 5" + Data(), folder.Path());
    EXPECT_EQ(frames.status, 0) << frames.out;
    EXPECT_NE(frames.out.find("nothing steers this run"), std::string::npos) << frames.out;
    EXPECT_EQ(Game("--headless --levels 1" + Data(), folder.Path()).status, 0) << "the autopilot steers";
}

TEST_F(InputScriptProgramTest, F12AddsPicturesAfterTheHighestNumberInTheFolder) {
    Write(folder.Path() / "mosquito-0007.png", "an earlier picture");
    const fs::path script = folder.Path() / "f12.jsonl";
    Write(script, R"({"frame": 3, "type": "key-down", "key": "F12"}
{"frame": 4, "type": "key-up", "key": "F12"}
{"frame": 6, "type": "key-down", "key": "F12"}
{"frame": 7, "type": "key-up", "key": "F12"}
)");
    const GameRun run = Game("--offscreen --frame-time 0.016667 --frames 9 --input " +
                                 Testing::ShellQuoted(script.string()) + Data(),
                             folder.Path());
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(Testing::ReadFileBytes(folder.Path() / "mosquito-0007.png")->size(), 18u) << "kept as it was";
    EXPECT_TRUE(fs::exists(folder.Path() / "mosquito-0008.png"));
    EXPECT_TRUE(fs::exists(folder.Path() / "mosquito-0009.png"));
    EXPECT_FALSE(fs::exists(folder.Path() / "mosquito-0001.png"));
}

/// Pixels of a PNG file (RGBA rows from the top), empty when it cannot be read.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
};

Picture ReadPicture(const fs::path& path) {
    Picture picture;
    int channels = 0;
    unsigned char* pixels = stbi_load(path.string().c_str(), &picture.width, &picture.height, &channels, 4);
    if (pixels) {
        picture.rgba.assign(pixels, pixels + static_cast<std::size_t>(picture.width) * picture.height * 4);
        stbi_image_free(pixels);
    }
    return picture;
}

// With no pointer ever seen, a headless picture shows no cursor in the lower-left corner, where the
// unset mouse position (0, 0) would put it.
TEST_F(InputScriptProgramTest, AHeadlessPictureWithTheTapCursorShowsNoCursorBeforeAnyPointer) {
    std::vector<Picture> pictures;
    for (const char* cursor : {"", " --tap-cursor"}) {
        const fs::path picture =
            folder.Path() / (std::string("picture") + (*cursor ? "-cursor" : "") + ".png");
        const GameRun run =
            Game("--headless --screen 270x600 --dpi 100 --at-frame 3 --screenshot " +
                     Testing::ShellQuoted(picture.string()) + cursor + Data(*cursor ? "cursor" : "plain"),
                 folder.Path());
        ASSERT_EQ(run.status, 0) << run.out;
        pictures.push_back(ReadPicture(picture));
        ASSERT_EQ(pictures.back().width, 270);
        ASSERT_EQ(pictures.back().height, 600);
    }
    // The software renderer may round a pixel differently from run to run; a cursor changes many.
    int changed = 0;
    for (int y = 600 - 60; y < 600; ++y) {
        for (int x = 0; x < 60; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * 270 + static_cast<std::size_t>(x)) * 4;
            for (std::size_t channel = 0; channel < 3; ++channel) {
                if (std::abs(pictures[0].rgba[at + channel] - pictures[1].rgba[at + channel]) > 24) {
                    ++changed;
                    break;
                }
            }
        }
    }
    EXPECT_EQ(changed, 0)
        << "the cursor showed in the lower-left corner of a picture that no pointer touched";
}

} // namespace
