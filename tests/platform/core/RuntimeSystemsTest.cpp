/*
 * Checks how GetSystem picks a system by type: a derived class can answer for its base, a miss
 * does not stick, and a later match does not replace an earlier one.
 */
#include "platform/core/Runtime.h"

#include <gtest/gtest.h>

#include "support/TestRuntime.h"

namespace {

class Counter : public Engine::RuntimeSystem {};
class SpecialCounter final : public Counter {};
class Other final : public Engine::RuntimeSystem {};

TEST(RuntimeSystems, ASystemAddedAfterALookupFoundNothingIsFound) {
    Testing::TestRuntime t;
    Engine::Runtime& runtime = t.Runtime();
    EXPECT_EQ(runtime.GetSystem<Counter>(), nullptr);
    Other& other = runtime.AddSystem<Other>();
    // Other is no Counter, so adding it must not change the answer; the next add is the one that
    // ends the miss.
    EXPECT_EQ(runtime.GetSystem<Counter>(), nullptr);
    SpecialCounter& special = runtime.AddSystem<SpecialCounter>();
    EXPECT_EQ(runtime.GetSystem<Counter>(), &special);
    EXPECT_EQ(runtime.GetSystem<SpecialCounter>(), &special);
    EXPECT_EQ(runtime.GetSystem<Other>(), &other);
}

TEST(RuntimeSystems, TheFirstSystemOfATypeStaysTheAnswer) {
    Testing::TestRuntime t;
    Engine::Runtime& runtime = t.Runtime();
    Counter& first = runtime.AddSystem<Counter>();
    EXPECT_EQ(runtime.GetSystem<Counter>(), &first);
    runtime.AddSystem<SpecialCounter>();
    EXPECT_EQ(runtime.GetSystem<Counter>(), &first);
    EXPECT_NE(runtime.GetSystem<SpecialCounter>(), nullptr);
}

} // namespace
