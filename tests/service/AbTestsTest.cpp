/*
 * Checks both ends of the A/B test data: building a game's table of tests, and reading assigned
 * values back out of a stored list. For the first, Entries runs a test's lambda inside a throwaway
 * Table, and the fixture collects what is logged, since bad entries are reported there rather than
 * thrown. For the second, the list is a plain vector whose position is the test's index and whose
 * text is the prefix, an underscore and the value.
 */
#include "platform/core/Log.h"
#include "service/AbTestValueList.h"
#include "service/AbTestsBase.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Quelt::HyperCasual::AbTestEntry;
using Quelt::HyperCasual::AbTestsBase;
using Quelt::HyperCasual::AbTestValueList;

// The numbers are slot indexes, picked to hit the special cases: 1 is left free, colors and sizes
// share 2, and huge lies beyond the limit of 100.
enum class GameTests { speed = 0, colors = 2, sizes = 2, huge = 150 };

} // namespace

// A specialisation has to sit outside the unnamed namespace, in a scope that encloses the
// template's own, and be declared before Set<GameTests> is first used. Lookup goes by the text, so
// colors and sizes stay distinct prefixes although their enumerators are equal.
template <> struct Quelt::HyperCasual::AbTestNames<GameTests> {
    static constexpr std::pair<std::string_view, GameTests> entries[] = {{"speed", GameTests::speed},
                                                                         {"colors", GameTests::colors},
                                                                         {"sizes", GameTests::sizes},
                                                                         {"huge", GameTests::huge}};
};

namespace {

// A game's table whose OnCreateEntries is the test's own list of Set calls.
class Table final : public AbTestsBase {
public:
    using Setter = std::function<void(Table&)>;
    // In the initialiser the outer name is the member and the inner one the parameter, so the
    // callable is moved from the argument into the member.
    Table(Engine::Log& log, Setter setter)
        : AbTestsBase(log)
        , setter(std::move(setter)) {}
    // Has to be overridden for the class to be created; these tests stop at the entries and assign
    // nothing.
    void FetchAssigned(const AbTestValueList&) override {}
    void Add(const std::string& prefix, std::vector<std::string> values) {
        Set<GameTests>(prefix, std::move(values));
    }

protected:
    // Reached through CreateEntries, so the lambda's Add calls run while the base class is
    // building its table.
    void OnCreateEntries() override { setter(*this); }

private:
    Setter setter;
};

class AbTestsTest : public ::testing::Test {
protected:
    // Both members are already constructed when the body runs. The callback writes through this,
    // so lines fill up from any Table that uses this log.
    AbTestsTest() {
        log.Subscribe([this](const std::string& text, const std::string&, Engine::LogType type) {
            lines.push_back({text, type});
        });
    }
    int Count(Engine::LogType type, const std::string& fragment) const {
        int count = 0;
        for (const auto& [text, kind] : lines) {
            // The whole condition is a bool that adds 0 or 1. Matching a fragment leaves the rest
            // of the message free to change.
            count += kind == type && text.find(fragment) != std::string::npos;
        }
        return count;
    }
    // Each call makes a new Table, so entries never carry over, but the log lines do. The slots
    // are returned by value and outlive the table.
    std::vector<std::optional<AbTestEntry>> Entries(Table::Setter setter) {
        Table table(log, std::move(setter));
        return table.CreateEntries();
    }

    Engine::Log log;
    std::vector<std::pair<std::string, Engine::LogType>> lines;
};

TEST_F(AbTestsTest, EntriesAreLaidOutByTheirEnumerationIndex) {
    const auto slots = Entries([](Table& t) {
        // Added in the opposite order to their indexes, to show that the slot comes from the
        // enumeration. The table is as long as the highest index plus one, here 2 + 1 = 3, with an
        // empty slot for the gap.
        t.Add("colors", {"red", "blue"});
        t.Add("speed", {"1", "2"});
    });
    ASSERT_EQ(slots.size(), 3u);
    ASSERT_TRUE(slots[0] && slots[2]);
    EXPECT_EQ(slots[0]->prefix, "speed");
    EXPECT_FALSE(slots[1]) << "no test has index 1";
    EXPECT_EQ(slots[2]->values, (std::vector<std::string>{"red", "blue"}));
}

TEST_F(AbTestsTest, AnUnknownPrefixAndASecondSetOfOneTestAreLeftOutWithAnError) {
    const auto slots = Entries([](Table& t) {
        t.Add("speed", {"1", "2"});
        t.Add("sped", {"1", "2"});
        // The first Set wins: the later values 3 and 4 are dropped, not merged.
        t.Add("speed", {"3", "4"});
    });
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_EQ(slots[0]->values, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Count(Engine::LogType::Error, "\"sped\" names no test"), 1);
    EXPECT_EQ(Count(Engine::LogType::Error, "\"speed\" is already set"), 1);
}

TEST_F(AbTestsTest, AnIndexOfOneHundredOrMoreEmptiesTheTable) {
    const auto slots = Entries([](Table& t) {
        t.Add("speed", {"1", "2"});
        t.Add("huge", {"a", "b"});
    });
    // The valid speed entry is lost too. Exception is the type of the log line here; the call
    // itself returns normally.
    EXPECT_TRUE(slots.empty());
    EXPECT_EQ(Count(Engine::LogType::Exception, "AB Test index over 100"), 1);
}

TEST_F(AbTestsTest, OnASharedIndexARealTestReplacesAOneValueEntryAndTwoRealTestsKeepTheFirst) {
    struct Case {
        const char* name;
        std::vector<std::string> colors;
        std::vector<std::string> sizes;
        const char* kept;
        int duplicationErrors;
    };
    // A real test has at least two values. It takes the slot whichever comes first and nothing is
    // reported, while two real tests clash, which is logged once.
    for (const Case& c : {Case{"oneValueFirst", {"red"}, {"s", "m"}, "sizes", 0},
                          Case{"oneValueSecond", {"red", "blue"}, {"s"}, "colors", 0},
                          Case{"twoRealTests", {"red", "blue"}, {"s", "m"}, "colors", 1}}) {
        SCOPED_TRACE(c.name);
        // The fixture lives through all the cases, so lines of an earlier one would otherwise be
        // counted again.
        lines.clear();
        const auto slots = Entries([&](Table& t) {
            t.Add("colors", c.colors);
            t.Add("sizes", c.sizes);
        });
        ASSERT_EQ(slots.size(), 3u);
        ASSERT_TRUE(slots[2]);
        EXPECT_EQ(slots[2]->prefix, c.kept);
        EXPECT_EQ(Count(Engine::LogType::Exception, "AB Test Index Duplication: 2: colors and sizes"),
                  c.duplicationErrors);
    }
}

TEST(AbTestValueList, ReadersTakeTheValueAfterTheTestsPrefixAtItsIndex) {
    const std::vector<std::string> stored = {"speed_3", "colors_red", "", "flag_ON", "ratio_ 2.5 ", "big"};
    const AbTestValueList values(&stored);
    EXPECT_EQ(values.GetTestGroupRawValue(1), "colors_red");
    // The list has six items, so 5 is the last valid index; an index outside it gives no value
    // instead of failing.
    EXPECT_EQ(values.GetTestGroupRawValue(6), std::nullopt);
    EXPECT_EQ(values.GetTestGroupRawValue(-1), std::nullopt);

    EXPECT_EQ(values.GetTestGroupIntValue(0, "speed", -1), 3);
    EXPECT_EQ(values.GetTestGroupIntValue(0, "spee", -1), -1) << "the prefix ends at an underscore";
    EXPECT_EQ(values.GetTestGroupStringValue(1, "colors", "none"), "red");
    EXPECT_EQ(values.GetTestGroupStringValue(2, "colors", "none"), "none") << "an empty slot";
    EXPECT_EQ(values.GetTestGroupStringValue(5, "big", "none"), "none") << "no underscore, no value";
    EXPECT_TRUE(values.GetTestGroupBoolValue(3, "flag", false));
    EXPECT_FLOAT_EQ(values.GetTestGroupFloatValue(4, "ratio", 0.f), 2.5f);
    EXPECT_EQ(values.GetTestGroupIntValue(4, "ratio", 7), 7) << "2.5 is no whole number";

    // With an entry, a missing value is the entry's first value; with a null entry, the default.
    const AbTestEntry missing(9, "absent", {"12", "20"});
    EXPECT_EQ(values.GetTestGroupIntValue(missing), 12);
    EXPECT_EQ(values.GetTestGroupStringValue(missing), "12");
    EXPECT_FALSE(values.HasTestGroupValue(missing));
    // The stored value is 3, which is not among the entry's values. Only the index and the prefix
    // decide whether a value is present.
    EXPECT_TRUE(values.HasTestGroupValue(AbTestEntry(0, "speed", {"1"})));
    EXPECT_TRUE(values.GetTestGroupBoolValue(AbTestEntry::CreateBool(9, "absent")));
    EXPECT_EQ(values.GetTestGroupIntValue(nullptr, 5), 5);
    EXPECT_FLOAT_EQ(values.GetTestGroupFloatValue(nullptr, 1.5f), 1.5f);

    // A null list reads like an empty one, so callers get their defaults.
    const AbTestValueList none(nullptr);
    EXPECT_EQ(none.GetTestGroupStringValue(0, "speed", "d"), "d");
}

TEST(AbTestValueList, ConversionsAcceptTrimmedSignedNumbersAndOnOffInAnyCase) {
    struct Case {
        std::optional<std::string> text;
        int asInt;
        float asFloat;
        bool asBool;
    };
    // The defaults passed below are -1, -1 and true, so those results mean the text was refused,
    // as with 12abc, where trailing letters spoil the whole number.
    for (const Case& c :
         {Case{"42", 42, 42.f, true}, Case{" +7 ", 7, 7.f, true}, Case{"-3", -3, -3.f, true},
          Case{"1.25", -1, 1.25f, true}, Case{"Off", -1, -1.f, false}, Case{"ON", -1, -1.f, true},
          Case{"", -1, -1.f, true}, Case{std::nullopt, -1, -1.f, true}, Case{"12abc", -1, -1.f, true},
          Case{"99999999999", -1, 1e11f, true}}) {
        SCOPED_TRACE(c.text.value_or("(none)"));
        // 1.25 is refused rather than cut to 1, and 99999999999 does not fit an int and gives the
        // default, though as a float it is accepted.
        EXPECT_EQ(AbTestValueList::ToInt(c.text, -1), c.asInt);
        EXPECT_FLOAT_EQ(AbTestValueList::ToFloat(c.text, -1.f), c.asFloat);
        EXPECT_EQ(AbTestValueList::ToBool(c.text, true), c.asBool);
    }
}

} // namespace
