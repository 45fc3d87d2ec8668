/*
 * Checks what the log promises its users: which lines reach listeners, with what text and trace,
 * and when lines land in the file. Several tests subscribe a lambda that records what it is given,
 * write a few lines and compare the record. The file tests read the log back while it is still
 * open, so they see what has been flushed rather than what closing would add. One test repeats
 * this through a whole runtime, where Step and Quit have to do the flushing.
 */
#include "platform/core/Log.h"

#include "platform/core/Runtime.h"
#include "platform/core/StackTrace.h"

#include <gtest/gtest.h>

#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDirectory.h"

namespace {

struct Received {
    std::string text;
    std::string trace;
    Engine::LogType type;
};

// Inlining would merge this function into its caller, and the trace would lose the name the test
// searches for.
[[gnu::noinline]] void FailDeepInTheGame() {
    throw std::out_of_range("index 7 of 3");
}

[[gnu::noinline]] void CallTheFailingCode() {
    FailDeepInTheGame();
    std::puts(""); // keeps the call from becoming a tail call, so this frame stays on the stack
}

// When a catch block runs, the frames of both helpers are already unwound, so their names can only
// come from a trace taken at the throw.
TEST(Log, ExceptionCarriesTheStackOfTheThrowNotTheCatch) {
    Engine::Log log;
    std::vector<Received> received;
    log.Subscribe([&](const std::string& text, const std::string& trace, Engine::LogType type) {
        received.push_back({text, trace, type});
    });
    try {
        CallTheFailingCode();
    } catch (const std::exception& e) {
        // Caught as the base class, yet the expected text names std::out_of_range, so the log has
        // to use the dynamic type.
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

TEST(Log, LinesFromOtherThreadsReachTheFileButNotTheMainThreadStream) {
    Testing::TempDirectory folder;
    Engine::Log log;
    ASSERT_TRUE(log.OpenFile(folder / "run.log"));
    int delivered = 0;
    log.Subscribe([&](const std::string&, const std::string&, Engine::LogType) { ++delivered; });
    log.Warning("from the main thread");
    std::thread worker([&] { log.Error("from a worker"); });
    // The worker's line must be complete before the counts and the file are read.
    worker.join();
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(log.Count(Engine::LogType::Error), 1);

    // No Flush is needed here, because a warning and an error are written through at once.
    std::ifstream file(folder / "run.log");
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_NE(content.str().find("[Warning] from the main thread"), std::string::npos);
    EXPECT_NE(content.str().find("[Error] from a worker"), std::string::npos);
}

// Opens the file anew on each call, so the result is what is on disk at that moment; a file that
// cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream file(path);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// Information lines are buffered until a flush; a warning, error or exception takes everything
// written before it to the file at once, in order.
TEST(Log, InformationWaitsForAFlushAndFailuresReachTheFileAtOnce) {
    Testing::TempDirectory folder;
    const std::string path = folder / "run.log";
    Engine::Log log;
    ASSERT_TRUE(log.OpenFile(path));
    log.Info("first");
    EXPECT_EQ(ReadAll(path), "");
    log.Warning("careful");
    EXPECT_EQ(ReadAll(path), "[Info] first\n[Warning] careful\n");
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

TEST(Log, TheRuntimeFlushesEveryFrameAndAtQuit) {
    Testing::TempDirectory folder;
    Engine::RuntimeSettings settings;
    settings.logFile = folder / "mosquito.log";
    Engine::Runtime runtime(settings);
    // An information line is used because a warning would reach the file without any help from
    // Step.
    runtime.Log().Info("during the frame");
    runtime.Step(1.0 / 60.0);
    EXPECT_NE(ReadAll(settings.logFile).find("during the frame"), std::string::npos);
    runtime.Log().Info("before quitting");
    // No Step follows the second line, so only Quit can have flushed it.
    runtime.Quit();
    EXPECT_NE(ReadAll(settings.logFile).find("before quitting"), std::string::npos);
}

TEST(Log, AListenerMayUnsubscribeAndLogWhileItIsCalled) {
    Engine::Log log;
    std::vector<std::string> seen;
    // Declared before the lambda that captures it by reference; the id is read when the listener
    // runs, after Subscribe has returned it.
    Engine::Log::ListenerId first = 0;
    first = log.Subscribe([&](const std::string& text, const std::string&, Engine::LogType) {
        seen.push_back("first:" + text);
        log.Unsubscribe(first);
        log.Info("nested");
    });
    log.Subscribe([&](const std::string& text, const std::string&, Engine::LogType) {
        seen.push_back("second:" + text);
    });
    log.Info("outer");
    log.Info("later");
    // The nested line is delivered in full before the outer one goes on to the second listener,
    // hence "second:nested" before "second:outer".
    EXPECT_EQ(seen,
              (std::vector<std::string>{"first:outer", "second:nested", "second:outer", "second:later"}));
}

TEST(Log, AThrowingListenerDoesNotStopTheOthers) {
    Engine::Log log;
    int reached = 0;
    // Subscribed first, so the counting listener is reached only if the log catches this
    // exception.
    log.Subscribe(
        [](const std::string&, const std::string&, Engine::LogType) { throw std::runtime_error("bad"); });
    log.Subscribe([&](const std::string&, const std::string&, Engine::LogType) { ++reached; });
    log.Error("something");
    EXPECT_EQ(reached, 1);
}

} // namespace
