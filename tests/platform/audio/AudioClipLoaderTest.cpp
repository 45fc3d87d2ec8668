/*
 * Checks loading of resources in the background: a request is queued, a worker loads it, and the
 * test steps frames until it is done. The fixture writes real files to a temporary folder and
 * builds a runtime on it; tests ask for a path without its extension, wait, then look at the
 * request's asset and the log. A missing or broken resource must still complete, with a null
 * asset.
 */
#include "platform/audio/AudioClipLoader.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioFileWriter.h"
#include "platform/core/Resources.h"
#include "platform/core/TextAsset.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDirectory.h"
#include "support/TestRuntime.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as given, and the temporary stream closes at the end of its
// statement, so the file is complete before a loader opens it.
void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

Engine::RuntimeSettings WithResources(std::string folder) {
    Engine::RuntimeSettings settings;
    settings.resourceDirectory = std::move(folder);
    return settings;
}

/// A resource folder with a sound, a text, a broken sound file and nothing under "Sounds/Missing".
class AudioClipLoaderTest : public ::testing::Test {
protected:
    AudioClipLoaderTest() {
        fs::create_directories(folder.Path() / "Sounds");
        // 2205 samples at 22050 Hz make a tenth of a second; the constant 0.5 lets the decode test
        // read whichever frame it likes.
        auto tone = Engine::AudioClip::FromSamples("Tone", 1, 22050, std::vector<float>(2205, 0.5f));
        EXPECT_TRUE(Engine::AudioFileWriter::Write(folder / "Sounds/Tone.wav", **tone,
                                                   Engine::AudioFileFormat::Wav16));
        WriteText(folder.Path() / "Sounds/Note.txt", "not a sound");
        WriteText(folder.Path() / "Sounds/Broken.wav", "RIFF but nothing that follows makes a sound");
    }

    /// Polls like a frame loop: steps frames until the request is done (or a generous time passed).
    bool Wait(const Engine::AudioClipRequest& request) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Two clocks run here: the deadline counts real time, while a step advances the runtime by
        // 1/60 s. The short sleep gives the worker room to run. On a timeout the result is false,
        // and the callers stop there.
        while (!request.IsDone() && std::chrono::steady_clock::now() < deadline) {
            rt.Step(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        rt.Step(1.0 / 60.0); // delivers what the worker posted to the main thread
        return request.IsDone();
    }

    // Declaration order matters: the runtime's initialiser reads the folder's path, and the loader
    // comes from the runtime. Destruction runs backwards, so the folder outlives the runtime that
    // uses it.
    Testing::TempDirectory folder;
    Testing::TestRuntime rt{WithResources(folder.String())};
    Engine::AudioClipLoader& loader = Engine::AudioClipLoader::Of(rt.Runtime());
};

TEST_F(AudioClipLoaderTest, SoundFileArrivesDecoded) {
    auto request = loader.LoadAsync("Sounds/Tone");
    EXPECT_EQ(request->Path(), "Sounds/Tone");
    ASSERT_TRUE(Wait(*request));
    auto clip = std::dynamic_pointer_cast<const Engine::AudioClip>(request->Asset());
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Name(), "Tone");
    EXPECT_EQ(clip->Frames(), 2205);
    EXPECT_EQ(clip->Frequency(), 22050);
    EXPECT_NEAR(clip->SampleAt(100, 0), 0.5f, 1e-4f);
    EXPECT_EQ(loader.PendingCount(), 0u);
}

TEST_F(AudioClipLoaderTest, OtherFileArrivesAsItsOwnAsset) {
    auto request = loader.LoadAsync("Sounds/Note");
    ASSERT_TRUE(Wait(*request));
    ASSERT_NE(request->Asset(), nullptr);
    EXPECT_EQ(request->Asset()->TypeName(), "TextAsset");
    EXPECT_EQ(rt.CountLines(Engine::LogType::Error), 0);
}

TEST_F(AudioClipLoaderTest, MissingResourceCompletesEmptyWithoutError) {
    auto request = loader.LoadAsync("Sounds/Missing");
    ASSERT_TRUE(Wait(*request));
    EXPECT_EQ(request->Asset(), nullptr);
    EXPECT_EQ(rt.CountLines(Engine::LogType::Error), 0);
}

TEST_F(AudioClipLoaderTest, UndecodableSoundIsLoggedOnTheMainThreadAndCompletesEmpty) {
    auto request = loader.LoadAsync("Sounds/Broken");
    ASSERT_TRUE(Wait(*request));
    EXPECT_EQ(request->Asset(), nullptr);
    // The last step in Wait lets the worker's message reach the log before it is counted.
    EXPECT_EQ(rt.CountLines(Engine::LogType::Error, "Sounds/Broken"), 1);
}

TEST_F(AudioClipLoaderTest, UnloadDropsTheAssetFromTheResourceCache) {
    auto text = loader.LoadAsync("Sounds/Note");
    ASSERT_TRUE(Wait(*text));
    EXPECT_EQ(rt->Resources().Load("Sounds/Note"), text->Asset());
    loader.Unload(text->Asset());
    // A second load reads the file again and makes a new object.
    EXPECT_NE(rt->Resources().Load("Sounds/Note"), text->Asset());
}

TEST_F(AudioClipLoaderTest, LoadsRunInTheOrderAskedFor) {
    std::vector<std::shared_ptr<Engine::AudioClipRequest>> requests;
    for (int i = 0; i < 20; ++i) {
        requests.push_back(loader.LoadAsync(i % 2 == 0 ? "Sounds/Tone" : "Sounds/Note"));
    }
    // Waiting for the last request is enough: with loads taken in order, the 19 before it must be
    // done too. Sounds and texts alternate so that a quick text has a chance to overtake a sound.
    ASSERT_TRUE(Wait(*requests.back()));
    for (const auto& request : requests) {
        EXPECT_TRUE(request->IsDone()) << "a later load finished before an earlier one";
        EXPECT_NE(request->Asset(), nullptr);
    }
}

TEST(AudioClipLoader, DestroyedLoaderCompletesWhatIsQueued) {
    Testing::TempDirectory folder;
    WriteText(folder.Path() / "Note.txt", "text");
    Engine::Log log;
    Engine::Resources resources(folder.String(), log);
    std::vector<std::shared_ptr<Engine::AudioClipRequest>> requests;
    {
        // No frames are stepped here, so the destructor has to bring whatever is still queued to
        // done. Log, resources and requests are declared outside the scope and outlive the loader.
        Engine::AudioClipLoader loader(resources, log, nullptr);
        for (int i = 0; i < 200; ++i) {
            requests.push_back(loader.LoadAsync("Note"));
        }
    }
    for (const auto& request : requests) {
        EXPECT_TRUE(request->IsDone());
    }
}

TEST(AudioClipLoader, OfFindsTheRuntimesLoaderOrAddsOne) {
    Testing::TestRuntime rt;
    Engine::AudioClipLoader& first = Engine::AudioClipLoader::Of(rt.Runtime());
    EXPECT_EQ(&Engine::AudioClipLoader::Of(rt.Runtime()), &first);
    EXPECT_EQ(rt->GetSystem<Engine::AudioClipLoader>(), &first);
}

} // namespace
