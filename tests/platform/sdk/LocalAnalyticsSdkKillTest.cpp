// The local analytics SDK under a hard kill: an event that LogEvent accepted is on disk within a
// few commit intervals (20 ms each; checked here with a margin for slow disks: 250 ms). A helper program (tests/programs/analytics_kill.cpp) logs events and is killed with
// SIGKILL; the store is then read back here.

#include "platform/sdk/LocalAnalyticsSdk.h"
#include "platform/sdk/LocalAnalyticsStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempDirectory.h"

namespace {

using Clock = std::chrono::steady_clock;
using Testing::ChildProcess;

const std::string kProgram = MOSQUITO_TEST_PROGRAM_DIR "/mosquito_test_analytics_kill";

// The helper program writes the same label; keep the two in step.
std::string EventLabel(std::int64_t i) {
    return "event-" + std::to_string(i) + " \xe8\x9a\x8a \xf0\x9f\xa6\x9f";
}

std::optional<std::int64_t> NumberAfter(const std::string& line, const std::string& word) {
    if (!line.starts_with(word + " ")) {
        return std::nullopt;
    }
    return std::stoll(line.substr(word.size() + 1));
}

/// The seq numbers of one session's events, after checking that every event carries the values the
/// program logged for its seq.
std::vector<std::int64_t> StoredSequence(const std::string& path, std::int64_t session) {
    Engine::Result<Sdk::LocalAnalyticsStore> store = Sdk::LocalAnalyticsStore::OpenReadOnly(path);
    if (!store) {
        ADD_FAILURE() << store.ErrorMessage();
        return {};
    }
    Engine::Result<std::vector<Sdk::StoredEvent>> events = store->ReadEvents();
    if (!events) {
        ADD_FAILURE() << events.ErrorMessage();
        return {};
    }
    std::vector<std::int64_t> sequence;
    for (const Sdk::StoredEvent& event : *events) {
        if (event.session != session) {
            continue;
        }
        EXPECT_EQ(event.name, "kill_test_event");
        if (event.parameters.size() != 3) {
            ADD_FAILURE() << "event " << event.id << " has " << event.parameters.size() << " parameters";
            continue;
        }
        const std::int64_t seq = std::get<std::int64_t>(event.parameters[0].value);
        EXPECT_EQ(std::get<double>(event.parameters[1].value), static_cast<double>(seq) * 0.5);
        EXPECT_EQ(std::get<std::string>(event.parameters[2].value), EventLabel(seq));
        sequence.push_back(seq);
    }
    return sequence;
}

/// Reads "ready <session>" from a freshly started program.
std::optional<std::int64_t> ReadSession(ChildProcess& child) {
    std::string ready;
    if (!child.ReadLine(Clock::now() + std::chrono::seconds(20), ready)) {
        ADD_FAILURE() << "the program never opened the store";
        return std::nullopt;
    }
    const std::optional<std::int64_t> session = NumberAfter(ready, "ready");
    if (!session) {
        ADD_FAILURE() << "unexpected line: " << ready;
    }
    return session;
}

/// Reads lines until one starts with `word`; false when the program stops writing first.
bool SkipTo(ChildProcess& child, const std::string& word) {
    std::string line;
    while (child.ReadLine(Clock::now() + std::chrono::seconds(20), line)) {
        if (line.starts_with(word)) {
            return true;
        }
    }
    return false;
}

class LocalAnalyticsSdkKillTest : public testing::Test {
protected:
    Testing::TempDirectory folder;
    std::string path = folder / "analytics.sqlite";
};

// The case the SDK promises: killed one second after its last LogEvent, across two runs of the program
// on the same store, no event is lost and each run keeps its own session.
TEST_F(LocalAnalyticsSdkKillTest, KilledOneSecondAfterTheLastEventLosesNoneAcrossRestarts) {
    constexpr std::int64_t kEvents = 3000;
    std::vector<std::int64_t> sessions;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ChildProcess child(kProgram, {path, "burst", std::to_string(kEvents)});
        ASSERT_TRUE(child.Started());
        const std::optional<std::int64_t> session = ReadSession(child);
        ASSERT_TRUE(session.has_value());
        sessions.push_back(*session);

        ASSERT_TRUE(SkipTo(child, "done")) << "the program stopped before logging everything";
        const Clock::time_point lastLogged = Clock::now();
        std::this_thread::sleep_until(lastLogged + std::chrono::seconds(1));
        const int status = child.Kill();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        for (std::size_t s = 0; s < sessions.size(); ++s) {
            const std::vector<std::int64_t> sequence = StoredSequence(path, sessions[s]);
            ASSERT_EQ(static_cast<std::int64_t>(sequence.size()), kEvents) << "session " << sessions[s];
            for (std::int64_t i = 0; i < kEvents; ++i) {
                ASSERT_EQ(sequence[static_cast<std::size_t>(i)], i) << "session " << sessions[s];
            }
        }
    }
    EXPECT_NE(sessions[0], sessions[1]);
}

// Killed at a random moment while it logs: what the store holds is an unbroken run of the first events
// (commits are whole and in order), and it holds at least every event logged 250 ms before the kill.
TEST_F(LocalAnalyticsSdkKillTest, KilledWhileLoggingKeepsAnUnbrokenPrefixWithEveryEventOlderThanAQuarterSecond) {
    constexpr int kRounds = 4;
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> killAfterMs(300, 2500);

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ChildProcess child(kProgram, {path, "stream"});
        ASSERT_TRUE(child.Started());
        const std::optional<std::int64_t> session = ReadSession(child);
        ASSERT_TRUE(session.has_value());

        const Clock::time_point killAt = Clock::now() + std::chrono::milliseconds(killAfterMs(random));
        std::map<std::int64_t, Clock::time_point> seenAt; // seq -> when its "logged" line arrived
        std::string line;
        while (child.ReadLine(killAt, line)) {
            const std::optional<std::int64_t> seq = NumberAfter(line, "logged");
            ASSERT_TRUE(seq.has_value()) << line;
            seenAt[*seq] = Clock::now();
        }
        const Clock::time_point killedAt = Clock::now();
        const int status = child.Kill();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        while (child.ReadLine(Clock::now() + std::chrono::seconds(5), line)) {
            if (const std::optional<std::int64_t> seq = NumberAfter(line, "logged")) {
                seenAt[*seq] = killedAt; // written before the kill, read after it
            }
        }

        std::int64_t mustHave = 0; // events whose LogEvent returned 250 ms or more before the kill
        for (const auto& [seq, when] : seenAt) {
            if (when + std::chrono::milliseconds(250) <= killedAt) {
                mustHave = seq + 1;
            }
        }
        const std::vector<std::int64_t> sequence = StoredSequence(path, *session);
        for (std::size_t i = 0; i < sequence.size(); ++i) {
            ASSERT_EQ(sequence[i], static_cast<std::int64_t>(i)) << "a gap or a reordering in the store";
        }
        EXPECT_GE(static_cast<std::int64_t>(sequence.size()), mustHave)
            << "an event older than 250 ms was lost";
        // At most the one event that was logged but not yet announced when the kill came.
        EXPECT_LE(sequence.size(), seenAt.size() + 1);
    }
}

TEST_F(LocalAnalyticsSdkKillTest, QuitRightAfterLoggingStoresEverything) {
    constexpr std::int64_t kEvents = 5000;
    ChildProcess child(kProgram, {path, "quit", std::to_string(kEvents)});
    ASSERT_TRUE(child.Started());
    const std::optional<std::int64_t> session = ReadSession(child);
    ASSERT_TRUE(session.has_value());
    // Read everything it writes, so that it never waits on a full pipe.
    ASSERT_TRUE(SkipTo(child, "quit")) << "the program did not reach its quit";
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    const std::vector<std::int64_t> sequence = StoredSequence(path, *session);
    EXPECT_EQ(static_cast<std::int64_t>(sequence.size()), kEvents);
}

} // namespace
