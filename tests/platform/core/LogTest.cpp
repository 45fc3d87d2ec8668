#include "platform/core/Log.h"

#include "platform/core/StackTrace.h"

#include <gtest/gtest.h>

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

[[gnu::noinline]] void FailDeepInTheGame() {
    throw std::out_of_range("index 7 of 3");
}

[[gnu::noinline]] void CallTheFailingCode() {
    FailDeepInTheGame();
    std::puts(""); // keeps the call from becoming a tail call, so this frame stays on the stack
}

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

TEST(Log, LinesFromOtherThreadsReachTheFileButNotTheMainThreadStream) {
    Testing::TempDirectory folder;
    Engine::Log log;
    ASSERT_TRUE(log.OpenFile(folder / "run.log"));
    int delivered = 0;
    log.Subscribe([&](const std::string&, const std::string&, Engine::LogType) { ++delivered; });
    log.Warning("from the main thread");
    std::thread worker([&] { log.Error("from a worker"); });
    worker.join();
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(log.Count(Engine::LogType::Error), 1);

    std::ifstream file(folder / "run.log");
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_NE(content.str().find("[Warning] from the main thread"), std::string::npos);
    EXPECT_NE(content.str().find("[Error] from a worker"), std::string::npos);
}

TEST(Log, AListenerMayUnsubscribeAndLogWhileItIsCalled) {
    Engine::Log log;
    std::vector<std::string> seen;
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
    EXPECT_EQ(seen,
              (std::vector<std::string>{"first:outer", "second:nested", "second:outer", "second:later"}));
}

TEST(Log, AThrowingListenerDoesNotStopTheOthers) {
    Engine::Log log;
    int reached = 0;
    log.Subscribe(
        [](const std::string&, const std::string&, Engine::LogType) { throw std::runtime_error("bad"); });
    log.Subscribe([&](const std::string&, const std::string&, Engine::LogType) { ++reached; });
    log.Error("something");
    EXPECT_EQ(reached, 1);
}

} // namespace
