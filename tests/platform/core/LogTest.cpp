/*
 * Checks what the log delivers to its listeners and what it writes to its file. A line goes to the
 * subscribers during the call when it is logged on the main thread, and to the file either at once
 * or at the next flush, depending on its type. The tests read the file back while the log is still
 * open, so they see exactly what has been written by then. Later tests cover times, the merging of
 * repeated lines, rotation by size and paths that must not be opened.
 */
#include "platform/core/Log.h"

#include "platform/core/Runtime.h"
#include "platform/core/StackTrace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDirectory.h"

namespace {

// Holds its own copies, so the lines can be examined after the listener has returned.
struct Received {
    std::string text;
    std::string trace;
    Engine::LogType type;
};

// Must not be inlined, because the test looks for this function's name in the trace.
[[gnu::noinline]] void FailDeepInTheGame() {
    throw std::out_of_range("index 7 of 3");
}

[[gnu::noinline]] void CallTheFailingCode() {
    FailDeepInTheGame();
    std::puts(""); // keeps the call from becoming a tail call, so this frame stays on the stack
}

// By the time the handler runs, the frames between throw and catch have been unwound. Both
// function names can therefore appear only if the stack was recorded at the throw. The exception
// is logged once by reference and once as an exception_ptr, and both ways must give the same text.
TEST(Log, ExceptionCarriesTheStackOfTheThrowNotTheCatch) {
    Engine::Log log;
    std::vector<Received> received;
    log.Subscribe([&](const std::string& text, const std::string& trace, Engine::LogType type) {
        received.push_back({text, trace, type});
    });
    try {
        CallTheFailingCode();
    } catch (const std::exception& e) {
        log.Exception(e);
    }
    try {
        CallTheFailingCode();
    } catch (...) {
        log.Exception(std::current_exception());
    }
    ASSERT_EQ(received.size(), 2u);
    for (const auto& line : received) {
        EXPECT_EQ(line.type, Engine::LogType::Exception);
        EXPECT_EQ(line.text, "std::out_of_range: index 7 of 3");
        EXPECT_NE(line.trace.find("FailDeepInTheGame"), std::string::npos) << line.trace;
        EXPECT_NE(line.trace.find("CallTheFailingCode"), std::string::npos) << line.trace;
        EXPECT_NE(line.trace.find("LogTest.cpp"), std::string::npos) << "file and line: " << line.trace;
    }
}

// A worker's line is counted and written, but listeners are not called for it, so they need no
// locking against other threads.
TEST(Log, LinesFromOtherThreadsReachTheFileButNotTheMainThreadStream) {
    Testing::TempDirectory folder;
    Engine::Log log;
    ASSERT_TRUE(log.OpenFile(folder / "run.log"));
    int delivered = 0;
    log.Subscribe([&](const std::string&, const std::string&, Engine::LogType) { ++delivered; });
    log.Warning("from the main thread");
    std::thread worker([&] { log.Error("from a worker"); });
    // The join makes sure that the worker's line has been handled before the counts and the file
    // are examined.
    worker.join();
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(log.Count(Engine::LogType::Error), 1);

    std::ifstream file(folder / "run.log");
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_NE(content.str().find("[Warning] from the main thread"), std::string::npos);
    EXPECT_NE(content.str().find("[Error] from a worker"), std::string::npos);
}

// Returns an empty string for a file that cannot be opened as well as for an empty one.
std::string ReadAll(const std::string& path) {
    std::ifstream file(path);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

/// The file's lines without the time each begins with; fails the test for a line that has none.
std::string WithoutTimes(const std::string& content) {
    std::istringstream lines(content);
    std::string stripped;
    for (std::string line; std::getline(lines, line);) {
        const std::string_view text = Engine::Log::WithoutTime(line);
        // A time that was removed makes the text shorter, so equal lengths mean that the line had
        // none.
        EXPECT_NE(text.size(), line.size()) << "no time on: " << line;
        stripped.append(text);
        stripped.push_back('\n');
    }
    return stripped;
}

// Information lines are buffered until a flush; a warning, error or exception takes everything
// written before it to the file at once, in order.
TEST(Log, InformationWaitsForAFlushAndFailuresReachTheFileAtOnce) {
    Testing::TempDirectory folder;
    const std::string path = folder / "run.log";
    Engine::Log log;
    ASSERT_TRUE(log.OpenFile(path));
    log.Info("first");
    // Nothing may have reached the file yet, since no flush and no failure has followed the line.
    EXPECT_EQ(ReadAll(path), "");
    log.Warning("careful");
    EXPECT_EQ(WithoutTimes(ReadAll(path)), "[Info] first\n[Warning] careful\n");
    log.Info("second");
    EXPECT_EQ(ReadAll(path).find("second"), std::string::npos);
    log.Flush();
    EXPECT_NE(ReadAll(path).find("[Info] second\n"), std::string::npos);
    log.Info("third");
    log.Error("broken");
    log.Info("fourth");
    log.Exception(std::make_exception_ptr(std::runtime_error("thrown")));
    const std::string written = ReadAll(path);
    EXPECT_LT(written.find("third"), written.find("broken"));
    EXPECT_LT(written.find("fourth"), written.find("thrown"));
}

// Uses information lines because they stay in the buffer; a warning would reach the file without
// any help from Step or Quit.
TEST(Log, TheRuntimeFlushesEveryFrameAndAtQuit) {
    Testing::TempDirectory folder;
    Engine::RuntimeSettings settings;
    settings.logFile = folder / "mosquito.log";
    Engine::Runtime runtime(settings);
    runtime.Log().Info("during the frame");
    runtime.Step(1.0 / 60.0);
    EXPECT_NE(ReadAll(settings.logFile).find("during the frame"), std::string::npos);
    runtime.Log().Info("before quitting");
    runtime.Quit();
    EXPECT_NE(ReadAll(settings.logFile).find("before quitting"), std::string::npos);
}

// Listeners may change the list of subscribers and log again during delivery. The nested line is
// delivered in full before the outer one goes on, so the second listener sees "nested" ahead of
// "outer".
TEST(Log, AListenerMayUnsubscribeAndLogWhileItIsCalled) {
    Engine::Log log;
    std::vector<std::string> seen;
    // Declared before the listener that captures it, because the id is known only after Subscribe
    // has returned.
    Engine::Log::ListenerId first = 0;
    first = log.Subscribe([&](const std::string& text, const std::string&, Engine::LogType) {
        seen.push_back("first:" + text);
        // Has to come before the nested line, or this listener would be called again for that line
        // and repeat without end.
        log.Unsubscribe(first);
        log.Info("nested");
    });
    log.Subscribe([&](const std::string& text, const std::string&, Engine::LogType) {
        seen.push_back("second:" + text);
    });
    log.Info("outer");
    log.Info("later");
    EXPECT_EQ(seen,
              (std::vector<std::string>{"first:outer", "second:nested", "second:outer", "second:later"}));
}

// The throwing listener is subscribed first, so the second one is reached only if the exception is
// caught between them.
TEST(Log, AThrowingListenerDoesNotStopTheOthers) {
    Engine::Log log;
    int reached = 0;
    log.Subscribe(
        [](const std::string&, const std::string&, Engine::LogType) { throw std::runtime_error("bad"); });
    log.Subscribe([&](const std::string&, const std::string&, Engine::LogType) { ++reached; });
    log.Error("something");
    EXPECT_EQ(reached, 1);
}

// The fixed positions follow from the format: 19 characters up to the seconds, a dot at index 19,
// three digits for the milliseconds and the Z at index 23.
TEST(Log, EveryLineOfTheFileBeginsWithItsUtcTime) {
    Testing::TempDirectory folder;
    const std::string path = folder / "run.log";
    Engine::Log log;
    ASSERT_TRUE(log.OpenFile(path));
    const std::time_t before = std::time(nullptr);
    log.Warning("now");
    const std::string line = ReadAll(path);
    // "2027-01-03T01:20:00.123Z [Warning] now"
    ASSERT_GE(line.size(), 25u) << line;
    std::tm parsed{};
    ASSERT_NE(strptime(line.c_str(), "%Y-%m-%dT%H:%M:%S", &parsed), nullptr) << line;
    // timegm reads the fields as UTC, where mktime would apply the local time zone and be hours
    // off in many places.
    const std::time_t written = timegm(&parsed);
    EXPECT_LE(std::abs(written - before), 2) << line;
    EXPECT_EQ(line[19], '.') << line;
    EXPECT_EQ(line.substr(23), "Z [Warning] now\n") << "milliseconds, then UTC";
}

// A repeated information line is written when it first comes, then merged until four flushes in a
// row pass without it, when one line gives the number of repeats. The head comes 19 * 3 = 57
// times, so 56 are reported; the neck comes 9 * 3 = 27 times, so 26 are.
TEST(Log, RepeatsOfALineDuringItsSpellAreWrittenOnceWithTheirCount) {
    Testing::TempDirectory folder;
    const std::string path = folder / "run.log";
    Engine::Log log;
    ASSERT_TRUE(log.OpenFile(path));
    int delivered = 0;
    log.Subscribe([&](const std::string&, const std::string&, Engine::LogType) { ++delivered; });
    // A contact with two parts for 10 frames of 3 physics steps, then with one of them for 10 more;
    // frame 5 runs no step, and the contact goes on through it.
    for (int frame = 0; frame < 20; ++frame) {
        for (int step = 0; step < (frame == 5 ? 0 : 3); ++step) {
            log.Info("partName: head");
            if (frame < 10) {
                log.Info("partName: neck");
            }
        }
        log.Warning("careful"); // a warning is written every time
        log.Flush();
    }
    for (int frame = 0; frame < 4; ++frame) {
        log.Flush(); // frames without the contact end its spell
    }
    log.Info("partName: head"); // a new spell
    log.Flush();
    std::string expected = "[Info] partName: head\n[Info] partName: neck\n";
    for (int frame = 0; frame < 20; ++frame) {
        expected += "[Warning] careful\n";
        if (frame == 13) {
            expected += "[Info] partName: neck (came 26 more times since)\n"; // its 4th frame without it
        }
    }
    expected += "[Info] partName: head (came 56 more times since)\n[Info] partName: head\n";
    EXPECT_EQ(WithoutTimes(ReadAll(path)), expected);
    // 57 heads, 27 necks, 20 warnings and the one head of the new spell make 105; without the
    // warnings that is the 85 counted below.
    EXPECT_EQ(delivered, 105) << "subscribers still get every line";
    EXPECT_EQ(log.Count(Engine::LogType::Log), 85);
}

TEST(Log, TheCountOfRepeatsReachesTheFileWhenTheLogCloses) {
    Testing::TempDirectory folder;
    const std::string path = folder / "run.log";
    {
        Engine::Log log;
        ASSERT_TRUE(log.OpenFile(path));
        log.Info("again");
        log.Info("again");
        log.Info("again");
    }
    EXPECT_EQ(WithoutTimes(ReadAll(path)), "[Info] again\n[Info] again (came 2 more times since)\n");
}

// The numbered lines differ from each other, so none are merged as repeats, and they far exceed
// 4096 bytes together. Flushing after every seventh line lets rotation meet buffers that are
// partly filled.
TEST(Log, TheFileIsRotatedOnceItWouldPassItsSize) {
    Testing::TempDirectory folder;
    const std::string path = folder / "run.log";
    Engine::Log log;
    ASSERT_TRUE(log.OpenFile(path, {.maxBytes = 4096}));
    for (int line = 0; line < 1000; ++line) {
        log.Info("line " + std::to_string(line) + " of a long run, with some words to fill it");
        if (line % 7 == 0) {
            log.Flush();
        }
    }
    log.Flush();
    ASSERT_TRUE(std::filesystem::exists(path + ".1"));
    EXPECT_LE(std::filesystem::file_size(path), 4096u);
    EXPECT_LE(std::filesystem::file_size(path + ".1"), 4096u);
    EXPECT_GT(std::filesystem::file_size(path + ".1"), 3000u) << "a rotated file is nearly full";
    EXPECT_FALSE(std::filesystem::exists(path + ".2")) << "one older file only";
    const std::string newest = ReadAll(path);
    EXPECT_NE(newest.find("line 999 of"), std::string::npos) << "the newest line is kept";
    const std::string older = ReadAll(path + ".1");
    // The two files hold consecutive lines: the older one ends where the newer one begins.
    const std::string olderLast = WithoutTimes(older).substr(WithoutTimes(older).rfind("[Info] line ") + 12);
    // "[Info] line " is 12 characters long, so the text left begins with the line's number, and
    // stoi stops at the space behind it.
    const std::string newestFirst = WithoutTimes(newest).substr(12);
    EXPECT_EQ(std::stoi(olderLast) + 1, std::stoi(newestFirst));

    // A file that is already full at the start is rotated at its first line.
    Engine::Log reopened;
    ASSERT_TRUE(reopened.OpenFile(path, {.maxBytes = 64}));
    reopened.Warning("a line longer than the whole size allowed for the file, written all the same");
    EXPECT_EQ(WithoutTimes(ReadAll(path)),
              "[Warning] a line longer than the whole size allowed for the file, written all the same\n");
}

// OpenFile must refuse a symbolic link as well as a folder. The log stays usable without a file,
// and logging to it afterwards must not touch the link's target.
TEST(Log, ALinkOrAFolderInPlaceOfTheFileIsNotWrittenThrough) {
    Testing::TempDirectory folder;
    Testing::TempDirectory elsewhere;
    const std::string victim = elsewhere / "victim.txt";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the link is made.
    std::ofstream(victim) << "keep me";
    std::filesystem::create_symlink(victim, folder / "link.log");
    std::filesystem::create_directory(folder / "folder.log");
    for (const char* name : {"link.log", "folder.log"}) {
        Engine::Log log;
        EXPECT_FALSE(log.OpenFile(folder / name)) << name;
        log.Error("not through the link");
    }
    EXPECT_EQ(ReadAll(victim), "keep me");
}

} // namespace
