/*
 * Pins down how a list of callbacks behaves: listeners run in the order they were added, are
 * removed by id, and may change, re-enter, abort or destroy the event while it is being invoked.
 * The listeners write to counters or vectors captured by reference, which are compared once Invoke
 * has returned or thrown.
 */
#include "platform/ui/Event.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Engine::Event;
using Engine::ListenerId;

TEST(Event, CallsListenersInOrderWithTheArguments) {
    Event<int, const std::string&> event;
    std::vector<std::string> calls;
    event.AddListener([&](int n, const std::string& s) { calls.push_back("a" + std::to_string(n) + s); });
    event.AddListener([&](int n, const std::string& s) { calls.push_back("b" + std::to_string(n) + s); });
    event.Invoke(7, "x");
    EXPECT_EQ(calls, (std::vector<std::string>{"a7x", "b7x"}));
}

TEST(Event, RemovesListenersByIdOnlyOnce) {
    Event<> event;
    int a = 0;
    int b = 0;
    const ListenerId first = event.AddListener([&] { ++a; });
    const ListenerId second = event.AddListener([&] { ++b; });
    EXPECT_NE(first, second);

    EXPECT_TRUE(event.RemoveListener(first));
    EXPECT_FALSE(event.RemoveListener(first));
    EXPECT_FALSE(event.RemoveListener(Engine::kNoListener));
    // An id that was not handed out is refused just like one already removed.
    EXPECT_FALSE(event.RemoveListener(second + 100));
    event.Invoke();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);

    event.RemoveAllListeners();
    event.Invoke();
    EXPECT_EQ(b, 1);
    EXPECT_EQ(event.ListenerCount(), 0u);
}

TEST(Event, EmptyCallbackIsRefused) {
    Event<> event;
    EXPECT_EQ(event.AddListener({}), Engine::kNoListener);
    EXPECT_EQ(event.ListenerCount(), 0u);
}

TEST(Event, ChangesDuringAnInvokeApplyFromTheNextListenerOn) {
    Event<> event;
    std::vector<std::string> calls;
    // The ids are captured by reference and declared first, because a listener reads its id when
    // it runs, after AddListener has returned it.
    ListenerId self = Engine::kNoListener;
    ListenerId later = Engine::kNoListener;
    self = event.AddListener([&] {
        calls.push_back("self");
        event.RemoveListener(self);
    });
    event.AddListener([&] {
        calls.push_back("remover");
        event.RemoveListener(later);
        event.AddListener([&] { calls.push_back("added"); });
    });
    later = event.AddListener([&] { calls.push_back("later"); });

    event.Invoke();
    // The third listener is removed before its turn and so is skipped, while the one added
    // meanwhile waits for the next invoke.
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "remover"}));
    calls.clear();
    event.Invoke();
    // The remover adds another listener here as well, but that one waits again, so "added" appears
    // once.
    EXPECT_EQ(calls, (std::vector<std::string>{"remover", "added"}));
}

TEST(Event, NestedInvokeCallsEveryListenerOfBothInvokes) {
    Event<int> event;
    std::vector<int> calls;
    event.AddListener([&](int depth) {
        calls.push_back(depth);
        // Without this condition the listener would invoke itself without end.
        if (depth == 0) {
            event.Invoke(1);
        }
    });
    event.AddListener([&](int depth) { calls.push_back(10 + depth); });
    event.Invoke(0);
    // The outer call records 0, the nested invoke runs both listeners for 1 and 11, and then the
    // outer one goes on with 10.
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 11, 10}));
}

TEST(Event, DestroyedByItsOwnListenerStopsSafely) {
    auto event = std::make_unique<Event<>>();
    int after = 0;
    // The event dies while its own Invoke is still on the stack, so Invoke may not touch the event
    // once this listener returns, nor call the second one.
    event->AddListener([&] { event.reset(); });
    event->AddListener([&] { ++after; });
    event->Invoke();
    EXPECT_EQ(event, nullptr);
    EXPECT_EQ(after, 0);
}

TEST(Event, ThrowingListenerPropagatesAndLeavesTheEventUsable) {
    Event<> event;
    int calls = 0;
    ListenerId removed = Engine::kNoListener;
    // This removal happens in the same invoke that the next listener ends by throwing; the count
    // of 1 below shows that it still holds.
    removed = event.AddListener([&] { event.RemoveListener(removed); });
    event.AddListener([&] {
        ++calls;
        throw std::runtime_error("listener failed");
    });
    EXPECT_THROW(event.Invoke(), std::runtime_error);
    EXPECT_EQ(event.ListenerCount(), 1u);
    // Throwing again proves that the first exception did not leave the event stuck, and that the
    // remaining listener is still called.
    EXPECT_THROW(event.Invoke(), std::runtime_error);
    EXPECT_EQ(calls, 2);
}

} // namespace
