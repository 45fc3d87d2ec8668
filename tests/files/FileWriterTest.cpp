/*
 * Checks a queue of asynchronous saves against a real temporary folder: writes go to disk one at a
 * time in call order, and each result returns through the dispatcher on the main thread. A test
 * queues saves, then PumpUntil runs the dispatcher until a flag or count set by a callback shows
 * that they are done; no callback runs before that. The writer works on the file system and that
 * on the dispatcher, so they are destroyed in that order. Tests that drop the writer early rely on
 * the file system finishing its queued work when it is destroyed.
 */
#include "files/FileWriter.h"

#include "platform/core/Dispatcher.h"
#include "platform/fs/FileSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "support/DispatcherPump.h"
#include "support/ReadFileBytes.h"

namespace {

using Bytes = Quelt::FileWriter::Bytes;
namespace fs = std::filesystem;

using Testing::PumpUntil;

/// The file's content as text, or "<missing>" when there is no such file.
std::string Content(const fs::path& path) {
    const std::optional<Bytes> bytes = Testing::ReadFileBytes(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string TextOf(const std::optional<Bytes>& bytes) {
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<none>";
}

class FileWriterTest : public testing::Test {
protected:
    FileWriterTest() {
        // mkdtemp replaces the X's in place, so it needs a writable buffer, and `pattern` then
        // holds the name of the folder it made. A fatal assertion cannot be used in a constructor,
        // hence ADD_FAILURE.
        std::string pattern = (fs::path(testing::TempDir()) / "mosquito-writer-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed for " << pattern;
        }
        folder = pattern;
    }

    void TearDown() override {
        // The writer goes first because it refers to the file system, whose destruction finishes
        // queued writes; the folder goes last so that no such write runs against a removed folder.
        // A test may have reset the pointers already, which does no harm.
        writer.reset();
        fileSystem.reset();
        fs::remove_all(folder);
    }

    std::string Path(const std::string& name) const { return (folder / name).string(); }

    fs::path folder;
    // The file system takes a reference to the dispatcher and the writer one to the file system,
    // so they must be declared in this order.
    Engine::Dispatcher dispatcher;
    std::unique_ptr<Engine::FileSystem> fileSystem = std::make_unique<Engine::FileSystem>(dispatcher);
    std::unique_ptr<Quelt::FileWriter> writer = std::make_unique<Quelt::FileWriter>(*fileSystem);
};

// Each callback reads the next file through the file system, queued behind everything the writer has
// handed over so far: a writer that started the next write before the callback returned would let
// that read see the new content.
TEST_F(FileWriterTest, SavesInOneFrameRunOneAfterAnotherInCallOrder) {
    WriteText(folder / "b.json", "old b");
    const std::thread::id mainThread = std::this_thread::get_id();
    struct Observation {
        std::string name;
        std::string ownContent;
        bool onMainThread = false;
        bool failed = false;
    };
    std::vector<Observation> seen;
    std::map<std::string, std::string> nextSeenFrom;
    const auto save = [&](const std::string& name, const std::string& next) {
        writer->SaveAsync(Path(name), "new " + name, [&, name, next](std::optional<Engine::Error> error) {
            seen.push_back(
                {name, Content(folder / name), std::this_thread::get_id() == mainThread, error.has_value()});
            fileSystem->ReadAsync(Path(next),
                                  [&, name](std::optional<Bytes> bytes, std::optional<Engine::Error>) {
                                      nextSeenFrom[name] = bytes ? TextOf(bytes) : "<missing>";
                                  });
        });
    };
    save("a.json", "b.json");
    save("b.json", "c.json");
    save("c.json", "d.json");
    EXPECT_EQ(writer->Pending(), 3u);
    EXPECT_TRUE(seen.empty()) << "a callback ran inside SaveAsync";

    // Waits for the reads and not for the saves, as each read is queued by a save's callback and
    // ends later. The one for d.json finds nothing and only completes the count.
    ASSERT_TRUE(PumpUntil(dispatcher, [&] { return nextSeenFrom.size() == 3; }));

    ASSERT_EQ(seen.size(), 3u);
    const char* order[] = {"a.json", "b.json", "c.json"};
    for (std::size_t index = 0; index < 3; ++index) {
        SCOPED_TRACE(order[index]);
        EXPECT_EQ(seen[index].name, order[index]);
        EXPECT_EQ(seen[index].ownContent, std::string("new ") + order[index]);
        EXPECT_TRUE(seen[index].onMainThread);
        EXPECT_FALSE(seen[index].failed);
    }
    EXPECT_EQ(nextSeenFrom["a.json"], "old b");
    EXPECT_EQ(nextSeenFrom["b.json"], "<missing>");
    EXPECT_EQ(writer->Pending(), 0u);
}

TEST_F(FileWriterTest, SamePathSavedTwiceIsWrittenTwiceInOrder) {
    std::vector<std::string> seen;
    for (const char* text : {"first", "second"}) {
        // The content is read inside the callback, before the second write may start. Merging the
        // two saves, or starting the second early, could show "second" twice.
        writer->SaveAsync(Path("save.json"), text, [&](std::optional<Engine::Error>) {
            seen.push_back(Content(folder / "save.json"));
        });
    }

    ASSERT_TRUE(PumpUntil(dispatcher, [&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
}

TEST_F(FileWriterTest, MissingFolderReportsAnErrorAndTheNextSaveStillRuns) {
    std::optional<Engine::Error> failure;
    bool failedCalled = false;
    bool nextCalled = false;
    std::optional<Engine::Error> nextError;
    const std::string missing = Path("missing/save.json");
    writer->SaveAsync(missing, "lost", [&](std::optional<Engine::Error> error) {
        failedCalled = true;
        failure = std::move(error);
    });
    writer->SaveAsync(Path("save.json"), "kept", [&](std::optional<Engine::Error> error) {
        nextCalled = true;
        nextError = std::move(error);
    });

    // Only the second save is waited for: when it has reported, the failed one must have reported
    // before it.
    ASSERT_TRUE(PumpUntil(dispatcher, [&] { return nextCalled; }));
    EXPECT_TRUE(failedCalled);
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->message.find(missing), std::string::npos) << failure->message;
    EXPECT_NE(failure->message.find("No such file or directory"), std::string::npos) << failure->message;
    EXPECT_FALSE(fs::exists(folder / "missing"));
    // gtest evaluates the streamed text only when the check fails, so the empty optional is not
    // dereferenced on success.
    EXPECT_FALSE(nextError.has_value()) << nextError->message;
    EXPECT_EQ(Content(folder / "save.json"), "kept");
}

TEST_F(FileWriterTest, TextIsStoredAsItsUtf8BytesWithoutAByteOrderMark) {
    // The non-ASCII literal is split before its "e" because a hex escape takes in every hex digit
    // that follows, and the letter would become part of the byte before it.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty text over an existing file", ""},
        {"plain", "{\"levelIndex\":4}"},
        {"non-ASCII", "gr\xC3\xBC\xC3\x9F"
                      "e \xE2\x9C\x93"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Written anew for each case: its 16 bytes are longer than the empty and the non-ASCII
        // text, so a write that did not truncate the file would leave a tail behind.
        WriteText(folder / "save.json", "previous content");
        bool called = false;
        writer->SaveAsync(Path("save.json"), testCase.text, [&](std::optional<Engine::Error> error) {
            EXPECT_FALSE(error.has_value()) << error->message;
            called = true;
        });
        ASSERT_TRUE(PumpUntil(dispatcher, [&] { return called; }));
        EXPECT_TRUE(fs::is_regular_file(folder / "save.json"));
        EXPECT_EQ(Content(folder / "save.json"), testCase.text);
    }
}

TEST_F(FileWriterTest, BytesAreStoredExactly) {
    const Bytes bytes = {0x00, 0xEF, 0xBB, 0xBF, 0xFF, 0x0A, 0x00};
    bool called = false;
    writer->SaveAsync(Path("save.bin"), bytes, [&](std::optional<Engine::Error>) { called = true; });

    ASSERT_TRUE(PumpUntil(dispatcher, [&] { return called; }));
    EXPECT_EQ(Content(folder / "save.bin"), std::string(bytes.begin(), bytes.end()));
}

TEST_F(FileWriterTest, SaveRequestedFromACallbackRunsAfterTheQueuedOnes) {
    std::vector<std::string> order;
    writer->SaveAsync(Path("a"), "a", [&](std::optional<Engine::Error>) {
        order.push_back("a");
        // b is already queued when this call is made, so c joins behind it and does not run
        // straight after a.
        writer->SaveAsync(Path("c"), "c", [&](std::optional<Engine::Error>) { order.push_back("c"); });
    });
    writer->SaveAsync(Path("b"), "b", [&](std::optional<Engine::Error>) { order.push_back("b"); });

    ASSERT_TRUE(PumpUntil(dispatcher, [&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Content(folder / "c"), "c");
}

TEST_F(FileWriterTest, ThrowingCallbackIsReportedAndTheQueueGoesOn) {
    std::vector<std::string> reported;
    // An exception from a callback ends up in this handler, and rethrowing is the way to read the
    // message from an exception_ptr. b still has to be written after it.
    dispatcher.SetExceptionHandler([&](std::exception_ptr exception) {
        try {
            std::rethrow_exception(exception);
        } catch (const std::exception& caught) {
            reported.push_back(caught.what());
        }
    });
    bool nextCalled = false;
    writer->SaveAsync(Path("a"), "a", [](std::optional<Engine::Error>) { throw std::runtime_error("boom"); });
    writer->SaveAsync(Path("b"), "b", [&](std::optional<Engine::Error>) { nextCalled = true; });

    ASSERT_TRUE(PumpUntil(dispatcher, [&] { return nextCalled; }));
    EXPECT_EQ(reported, std::vector<std::string>{"boom"});
    EXPECT_EQ(Content(folder / "b"), "b");
}

TEST_F(FileWriterTest, DestroyedWriterStillWritesWhatWasQueuedButCallsNoCallback) {
    int callbacks = 0;
    for (const char* name : {"a", "b", "c"}) {
        writer->SaveAsync(Path(name), name, [&](std::optional<Engine::Error>) { ++callbacks; });
    }
    // Nothing was pumped, so no callback has returned and b and c are still waiting in the writer.
    // Its destructor has to hand them to the file system and drop the callbacks.
    writer.reset();
    fileSystem.reset(); // Finishes the file system's queued work.
    dispatcher.RunPending();

    EXPECT_EQ(callbacks, 0);
    for (const char* name : {"a", "b", "c"}) {
        EXPECT_EQ(Content(folder / name), name);
    }
}

TEST_F(FileWriterTest, CallbackMayDestroyTheWriterAndTheRestIsStillWritten) {
    int laterCallbacks = 0;
    // The callback destroys the writer that is calling it, so the writer must not touch its own
    // members after the callback returns without knowing that it still exists. Since b's callback
    // never comes, the pump waits for the null pointer.
    writer->SaveAsync(Path("a"), "a", [&](std::optional<Engine::Error>) { writer.reset(); });
    writer->SaveAsync(Path("b"), "b", [&](std::optional<Engine::Error>) { ++laterCallbacks; });

    ASSERT_TRUE(PumpUntil(dispatcher, [&] { return writer == nullptr; }));
    fileSystem.reset();
    dispatcher.RunPending();
    EXPECT_EQ(laterCallbacks, 0);
    EXPECT_EQ(Content(folder / "b"), "b");
}

TEST_F(FileWriterTest, LoadBinaryOfAMissingFileGivesNoArrayAndAnError) {
    bool called = false;
    std::optional<Bytes> loaded;
    std::optional<Engine::Error> failure;
    const std::string missing = Path("missing.json");
    Quelt::FileWriter::LoadBinaryAsync(*fileSystem, missing,
                                       [&](std::optional<Bytes> bytes, std::optional<Engine::Error> error) {
                                           called = true;
                                           loaded = std::move(bytes);
                                           failure = std::move(error);
                                       });
    EXPECT_FALSE(called) << "the callback ran inside LoadBinaryAsync";

    ASSERT_TRUE(PumpUntil(dispatcher, [&] { return called; }));
    EXPECT_FALSE(loaded.has_value());
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->message.find(missing), std::string::npos) << failure->message;
}

TEST_F(FileWriterTest, LoadBinaryReadsWhatWasSaved) {
    std::optional<std::string> loaded;
    writer->SaveAsync(Path("save.json"), "{\"coins\":12}", {});
    // This read sees the save because nothing was queued before it, so the writer handed it over
    // at once. With an earlier save pending, a direct read could overtake the one still held by
    // the writer.
    Quelt::FileWriter::LoadBinaryAsync(*fileSystem, Path("save.json"),
                                       [&](std::optional<Bytes> bytes, std::optional<Engine::Error> error) {
                                           EXPECT_FALSE(error.has_value()) << error->message;
                                           loaded = TextOf(bytes);
                                       });

    ASSERT_TRUE(PumpUntil(dispatcher, [&] { return loaded.has_value(); }));
    EXPECT_EQ(*loaded, "{\"coins\":12}");
}

} // namespace
