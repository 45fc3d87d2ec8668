/*
 * Checks the conversion of C++ records to compact JSON text and back, and the indenting of JSON
 * text. The records below name their members in a macro, after which Write turns a record into
 * text and Read applies text to a record that already holds values. Most tests compare the exact
 * text, read it into a second record and compare the two. Read reports failure through a Result
 * and must then leave the record as it was. Pretty works on text alone and needs no record type.
 */
#include "platform/core/JsonRecord.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// A flat record with many members, used for exact text and for round trips. Its defaulted
// comparison covers every member, so a single lost value makes two records unequal.
struct HubRecord {
    double totalPlayTime = 0;
    bool vibrationEnabled = true;
    bool soundEnabled = true;
    bool testGroupAssigned = false;
    bool reviewRequested = false;
    std::vector<std::string> testGroupValues;
    float urpDpi = 0;
    std::int32_t msaa = 0;
    bool shadowCascadeEnabled = true;
    std::string firstOpenTime;
    std::string userData;
    float prevFps = 0;
    float prevUrpDpi = 0;
    std::int32_t prevMsaa = 0;
    bool prevShadowCascadeEnabled = false;
    float dFpsPerReso = 0;

    bool operator==(const HubRecord&) const = default;
};
// The order of the names here is the order in the written text, and each name becomes the key as
// it is spelled. Renaming a member therefore changes the JSON.
ENGINE_JSON_RECORD(HubRecord, totalPlayTime, vibrationEnabled, soundEnabled, testGroupAssigned,
                   reviewRequested, testGroupValues, urpDpi, msaa, shadowCascadeEnabled, firstOpenTime,
                   userData, prevFps, prevUrpDpi, prevMsaa, prevShadowCascadeEnabled, dFpsPerReso)

struct KitRecord {
    double totalPlayTime = 0;
    std::int32_t levelIndex = 0;
};
ENGINE_JSON_RECORD(KitRecord, totalPlayTime, levelIndex)

struct Graphics {
    std::int32_t msaa = 4;
    bool shadows = false;

    bool operator==(const Graphics&) const = default;
};
ENGINE_JSON_RECORD(Graphics, msaa, shadows)

// Every kind of member, with defaults that differ from zero so that a member that is reset or
// partly written shows.
struct Profile {
    std::int32_t level = 3;
    std::int64_t coins = 1000;
    std::uint8_t lives = 5;
    bool sound = true;
    float dpi = 320.5f;
    double playTime = 12.25;
    std::string name = "mosquito";
    std::vector<std::string> groups{"A", "B"};
    std::vector<float> history{1.5f, 2.5f};
    Graphics graphics;
    // The two presets differ in both members, so elements that were swapped or left at their
    // defaults can be told apart.
    std::vector<Graphics> presets{Graphics{}, Graphics{.msaa = 2, .shadows = true}};

    bool operator==(const Profile&) const = default;
};
ENGINE_JSON_RECORD(Profile, level, coins, lives, sound, dpi, playTime, name, groups, history, graphics,
                   presets)

struct FloatBox {
    // The default is neither 0 nor a value used in the number tests, so "kept its value" can be
    // told from "was set to zero".
    float value = 7.5f;
};
ENGINE_JSON_RECORD(FloatBox, value)

struct DoubleBox {
    double value = 7.5;
};
ENGINE_JSON_RECORD(DoubleBox, value)

struct TextBox {
    std::string text;
};
ENGINE_JSON_RECORD(TextBox, text)

struct NumberLists {
    std::vector<float> floats;
    std::vector<double> doubles;
};
ENGINE_JSON_RECORD(NumberLists, floats, doubles)

struct Limits {
    // One member for each integer width and sign under test; the two 64-bit ones hold values that
    // a double cannot represent exactly.
    std::int32_t int32 = 0;
    std::int64_t int64 = 0;
    std::uint64_t uint64 = 0;
    std::int8_t int8 = 0;
    std::uint16_t uint16 = 0;

    bool operator==(const Limits&) const = default;
};
ENGINE_JSON_RECORD(Limits, int32, int64, uint64, int8, uint16)

class Secret {
public:
    Secret() = default;
    Secret(int pin, std::string owner)
        : pin(pin)
        , owner(std::move(owner)) {}
    bool operator==(const Secret&) const = default;

private:
    int pin = 0;
    std::string owner;

    // The macro stands inside the class because pin and owner are private and could not be reached
    // from outside.
    ENGINE_JSON_RECORD_INTRUSIVE(Secret, pin, owner)
};

// Shared by the exact text test, the round trip and the indenting test. A changed value here must
// also be changed in the text expected by HubRecordIsCompactInDeclaredOrder.
HubRecord FilledHubRecord() {
    HubRecord hub;
    hub.totalPlayTime = 1234.5678;
    hub.vibrationEnabled = false;
    hub.soundEnabled = true;
    hub.testGroupAssigned = true;
    hub.reviewRequested = false;
    hub.testGroupValues = {"A", "B2"};
    // Has no short exact decimal form, so the text shows how many digits are needed to get the
    // same float back.
    hub.urpDpi = 213.33333f;
    hub.msaa = 4;
    hub.shadowCascadeEnabled = true;
    hub.firstOpenTime = "2024-05-01 10:20:30";
    // An empty string is still written, as "userData":"", rather than being left out.
    hub.userData = "";
    hub.prevFps = 59.9f;
    hub.prevUrpDpi = 250.0f;
    hub.prevMsaa = 2;
    hub.prevShadowCascadeEnabled = false;
    hub.dFpsPerReso = -0.0125f;
    return hub;
}

TEST(JsonRecordWrite, HubRecordIsCompactInDeclaredOrder) {
    EXPECT_EQ(
        Engine::Json::Write(FilledHubRecord()),
        R"({"totalPlayTime":1234.5678,"vibrationEnabled":false,"soundEnabled":true,)"
        R"("testGroupAssigned":true,"reviewRequested":false,"testGroupValues":["A","B2"],)"
        R"("urpDpi":213.33333,"msaa":4,"shadowCascadeEnabled":true,"firstOpenTime":"2024-05-01 10:20:30",)"
        R"("userData":"","prevFps":59.9,"prevUrpDpi":250,"prevMsaa":2,"prevShadowCascadeEnabled":false,)"
        R"("dFpsPerReso":-0.0125})");
}

// A double without a fraction loses its decimal point: 90.0 becomes 90. Reading must therefore
// accept an integer for a floating-point member, as FloatMembersAcceptIntegersAndExponents checks.
TEST(JsonRecordWrite, KitRecordWritesWholeDoublesAsIntegers) {
    EXPECT_EQ(Engine::Json::Write(KitRecord{}), R"({"totalPlayTime":0,"levelIndex":0})");
    EXPECT_EQ(Engine::Json::Write(KitRecord{.totalPlayTime = 90.0, .levelIndex = -12}),
              R"({"totalPlayTime":90,"levelIndex":-12})");
}

TEST(JsonRecordWrite, NestedRecordsAndListsOfRecordsAreWrittenInPlace) {
    EXPECT_EQ(
        Engine::Json::Write(Profile{}),
        R"({"level":3,"coins":1000,"lives":5,"sound":true,"dpi":320.5,"playTime":12.25,)"
        R"("name":"mosquito","groups":["A","B"],"history":[1.5,2.5],"graphics":{"msaa":4,"shadows":false},)"
        R"("presets":[{"msaa":4,"shadows":false},{"msaa":2,"shadows":true}]})");
}

struct FloatCase {
    float value;
    // The expected number alone; the test wraps it in {"value":...} before comparing.
    const char* text;
};

// The writer picks the fewest digits that still give back the same float, in plain or exponent
// form, whichever is shorter: 250 stays plain, while 1e-7 becomes 1e-07 instead of 0.0000001.
// Negative zero keeps a fraction, as -0.0, and must come back with its sign.
TEST(JsonRecordNumbers, FloatsUseTheShortestTextAndReadBackBitForBit) {
    const FloatCase cases[] = {
        {250.0f, "250"},
        {0.1f, "0.1"},
        {213.33333f, "213.33333"},
        {-1.5f, "-1.5"},
        {1e-7f, "1e-07"},
        {16777216.0f, "16777216"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {-0.0f, "-0.0"},
        // Read as a double first and then narrowed, this text lands one float away.
        {7.038531e-26f, "7.038531e-26"},
    };
    for (const FloatCase& c : cases) {
        const std::string text = Engine::Json::Write(FloatBox{c.value});
        EXPECT_EQ(text, std::string(R"({"value":)") + c.text + "}") << c.text;
        // Starts from 1, which is not among the cases, so a Read that reports success without
        // storing anything is caught.
        FloatBox read{.value = 1.0f};
        ASSERT_TRUE(Engine::Json::Read(text, read).Ok()) << c.text;
        // Comparing bits is stricter than ==, which would accept 0.0 for -0.0.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(read.value), std::bit_cast<std::uint32_t>(c.value)) << c.text;
    }
}

struct DoubleCase {
    double value;
    const char* text;
};

// The same rules with the longer digits of a double. 9007199254740992 is written in full because
// its exponent form would be longer, while 1e16 is shorter as 1e+16.
TEST(JsonRecordNumbers, DoublesUseTheShortestTextAndReadBackBitForBit) {
    const DoubleCase cases[] = {
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {1234.5678, "1234.5678"},
        {9007199254740992.0, "9007199254740992"},
        {1e16, "1e+16"},
        {1e300, "1e+300"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {-0.0, "-0.0"},
    };
    for (const DoubleCase& c : cases) {
        const std::string text = Engine::Json::Write(DoubleBox{c.value});
        EXPECT_EQ(text, std::string(R"({"value":)") + c.text + "}") << c.text;
        DoubleBox read{.value = 1.0};
        ASSERT_TRUE(Engine::Json::Read(text, read).Ok()) << c.text;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read.value), std::bit_cast<std::uint64_t>(c.value)) << c.text;
    }
}

TEST(JsonRecordNumbers, NonFiniteValuesAreWrittenAsNullAndKeepTheCurrentValueOnRead) {
    const float floats[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    for (const float value : floats) {
        const std::string text = Engine::Json::Write(FloatBox{value});
        EXPECT_EQ(text, R"({"value":null})");
        FloatBox read;
        ASSERT_TRUE(Engine::Json::Read(text, read).Ok());
        EXPECT_EQ(read.value, 7.5f);
    }
    const double doubles[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
    for (const double value : doubles) {
        const std::string text = Engine::Json::Write(DoubleBox{value});
        EXPECT_EQ(text, R"({"value":null})");
        DoubleBox read;
        ASSERT_TRUE(Engine::Json::Read(text, read).Ok());
        EXPECT_EQ(read.value, 7.5);
    }

    // A new list element has no current value: it reads as zero.
    const NumberLists lists{.floats = {1.0f, std::numeric_limits<float>::quiet_NaN()}, .doubles = {}};
    const std::string text = Engine::Json::Write(lists);
    EXPECT_EQ(text, R"({"floats":[1,null],"doubles":[]})");
    NumberLists read;
    ASSERT_TRUE(Engine::Json::Read(text, read).Ok());
    EXPECT_EQ(read.floats, (std::vector<float>{1.0f, 0.0f}));
}

// Sends a wide spread of bit patterns through the text. Patterns that are NaN or infinite are left
// out, since they would be written as null and could not come back.
TEST(JsonRecordNumbers, SampledFloatsAndDoublesRoundTripBitForBit) {
    NumberLists lists;
    // The step 0x10001 raises the upper and lower 16 bits together, so the 65536 samples take in
    // every sign and exponent. The last one is exactly 0xffffffff; a 32-bit counter would wrap
    // around there and the loop would never end.
    for (std::uint64_t bits = 0; bits <= 0xffffffffu; bits += 0x10001u) {
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        if (std::isfinite(value)) {
            lists.floats.push_back(value);
        }
    }
    // The seed is fixed, so every run tests the same doubles and a failure can be repeated.
    std::mt19937_64 random(20240501);
    while (lists.doubles.size() < 50000) {
        const double value = std::bit_cast<double>(random());
        if (std::isfinite(value)) {
            lists.doubles.push_back(value);
        }
    }
    NumberLists read;
    ASSERT_TRUE(Engine::Json::Read(Engine::Json::Write(lists), read).Ok());
    // The sizes must match before the loops below may use one index for both lists.
    ASSERT_EQ(read.floats.size(), lists.floats.size());
    ASSERT_EQ(read.doubles.size(), lists.doubles.size());
    for (std::size_t i = 0; i < lists.floats.size(); ++i) {
        // Stops at the first mismatch instead of reporting thousands of them.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(read.floats[i]), std::bit_cast<std::uint32_t>(lists.floats[i]))
            << lists.floats[i];
    }
    for (std::size_t i = 0; i < lists.doubles.size(); ++i) {
        ASSERT_EQ(std::bit_cast<std::uint64_t>(read.doubles[i]),
                  std::bit_cast<std::uint64_t>(lists.doubles[i]))
            << lists.doubles[i];
    }
}

// Integers must not pass through a double on their way: 9223372036854775807 would be rounded to
// 9223372036854775808 and no longer fit its member.
TEST(JsonRecordNumbers, IntegersAtTheirLimitsRoundTrip) {
    const Limits lowest{.int32 = std::numeric_limits<std::int32_t>::min(),
                        .int64 = std::numeric_limits<std::int64_t>::min(),
                        .uint64 = 0,
                        .int8 = std::numeric_limits<std::int8_t>::min(),
                        .uint16 = 0};
    const Limits highest{.int32 = std::numeric_limits<std::int32_t>::max(),
                         .int64 = std::numeric_limits<std::int64_t>::max(),
                         .uint64 = std::numeric_limits<std::uint64_t>::max(),
                         .int8 = std::numeric_limits<std::int8_t>::max(),
                         .uint16 = std::numeric_limits<std::uint16_t>::max()};
    EXPECT_EQ(Engine::Json::Write(lowest),
              R"({"int32":-2147483648,"int64":-9223372036854775808,"uint64":0,"int8":-128,"uint16":0})");
    EXPECT_EQ(Engine::Json::Write(highest), R"({"int32":2147483647,"int64":9223372036854775807,)"
                                            R"("uint64":18446744073709551615,"int8":127,"uint16":65535})");
    for (const Limits& limits : {lowest, highest}) {
        // No limit in either record equals 1, so a member that was not read stays visible.
        Limits read{.int32 = 1, .int64 = 1, .uint64 = 1, .int8 = 1, .uint16 = 1};
        ASSERT_TRUE(Engine::Json::Read(Engine::Json::Write(limits), read).Ok());
        EXPECT_EQ(read, limits);
    }
}

// An integer, a negative integer and both spellings of the exponent are valid for float and double
// members. Integer members are stricter and refuse 1e3, although its value is whole.
TEST(JsonRecordNumbers, FloatMembersAcceptIntegersAndExponents) {
    Profile profile;
    ASSERT_TRUE(Engine::Json::Read(R"({"dpi":250,"playTime":-3,"history":[1E2,2.5e-1,-0]})", profile).Ok());
    EXPECT_EQ(profile.dpi, 250.0f);
    EXPECT_EQ(profile.playTime, -3.0);
    // The comparison with == accepts either sign of zero for the -0 in the text.
    EXPECT_EQ(profile.history, (std::vector<float>{100.0f, 0.25f, 0.0f}));
}

TEST(JsonRecordRead, RoundTripRestoresEveryMember) {
    const HubRecord hub = FilledHubRecord();
    HubRecord readHub;
    ASSERT_TRUE(Engine::Json::Read(Engine::Json::Write(hub), readHub).Ok());
    EXPECT_EQ(readHub, hub);

    // Every member is set to something other than its default, so one that Read skipped would make
    // the records unequal. The coins value, 2 to the power of 40, does not fit in 32 bits, and the
    // empty name and groups must replace the filled defaults.
    Profile profile;
    profile.level = -7;
    profile.coins = 1LL << 40;
    profile.lives = 0;
    profile.sound = false;
    profile.dpi = 0.3f;
    profile.playTime = 1e-9;
    profile.name = "";
    profile.groups = {};
    profile.history = {0.1f, -2.0f};
    profile.graphics = Graphics{.msaa = 8, .shadows = true};
    profile.presets = {Graphics{.msaa = 1, .shadows = false}};
    Profile readProfile;
    ASSERT_TRUE(Engine::Json::Read(Engine::Json::Write(profile), readProfile).Ok());
    EXPECT_EQ(readProfile, profile);
}

// Read changes only what the text names. This holds inside nested records too: an object for
// graphics is merged into the present one instead of replacing it.
TEST(JsonRecordRead, AbsentMembersKeepTheirCurrentValues) {
    Profile profile;
    ASSERT_TRUE(Engine::Json::Read("{}", profile).Ok());
    EXPECT_EQ(profile, Profile{});

    ASSERT_TRUE(Engine::Json::Read(R"({"coins":7,"graphics":{"shadows":true}})", profile).Ok());
    Profile expected;
    expected.coins = 7;
    expected.graphics.shadows = true; // graphics.msaa keeps its 4
    EXPECT_EQ(profile, expected);
}

// Text may hold members that the record does not have, at the top, in a nested record or in a list
// element. They are skipped with whatever they contain, and the known members after them are still
// read.
TEST(JsonRecordRead, UnknownMembersAreIgnored) {
    Profile profile;
    const char* text = R"({"retired":[1,{"deep":[null,true]}],"level":8,"extra":"x",)"
                       R"("graphics":{"hdr":true,"msaa":2},"presets":[{"msaa":1,"bloom":0.5}]})";
    ASSERT_TRUE(Engine::Json::Read(text, profile).Ok());
    Profile expected;
    expected.level = 8;
    expected.graphics.msaa = 2;
    expected.presets = {Graphics{.msaa = 1, .shadows = false}};
    EXPECT_EQ(profile, expected);
}

// Lists behave differently from nested records: the old elements are dropped, and each new one
// starts from the defaults of its type.
TEST(JsonRecordRead, ListsAreReplacedWholeWithElementsFromTheirDefaults) {
    Profile profile;
    // Both old presets have shadows set, so a reused element would show true where the result must
    // be false.
    profile.presets = {Graphics{.msaa = 2, .shadows = true}, Graphics{.msaa = 8, .shadows = true}};
    ASSERT_TRUE(Engine::Json::Read(R"({"groups":["x"],"history":[],"presets":[{"msaa":16}]})", profile).Ok());
    EXPECT_EQ(profile.groups, std::vector<std::string>{"x"});
    EXPECT_TRUE(profile.history.empty());
    EXPECT_EQ(profile.presets, (std::vector<Graphics>{Graphics{.msaa = 16, .shadows = false}}));
}

TEST(JsonRecordRead, RepeatedMemberTakesTheLastValue) {
    Profile profile;
    ASSERT_TRUE(Engine::Json::Read(R"({"level":1,"level":2})", profile).Ok());
    EXPECT_EQ(profile.level, 2);
}

struct BadTextCase {
    std::string text;
    // Each of these has to occur somewhere in the error message; the rest of its wording is free.
    std::vector<std::string> messageParts;
};

// A failed read must be all or nothing. The error names the member by its path, with list
// positions counted from 0, as in 'presets[1].shadows', and says what was expected and what was
// found.
TEST(JsonRecordRead, BadTextReturnsAnErrorNamingTheProblemAndLeavesTheRecordUnchanged) {
    // Most texts set "level" before the bad member, so a partly applied read would show.
    const BadTextCase cases[] = {
        {"", {"empty"}},
        {"   ", {"does not parse"}},
        {R"({"level":99)", {"does not parse"}},
        {R"({"level":99,})", {"does not parse"}},
        {R"({"level":99} trailing)", {"does not parse"}},
        {std::string(R"({"level":99})") + '\0', {"does not parse", "NUL byte at offset 12"}},
        {std::string(R"({"level":99})") + '\0' + R"({"level":1})", {"does not parse", "NUL"}},
        {R"({level:99})", {"does not parse"}},
        {R"([{"level":99}])", {"not an object", "an array"}},
        {"99", {"not an object", "a number"}},
        {R"("level")", {"not an object", "a string"}},
        {"null", {"not an object", "null"}},
        {R"({"level":99,"sound":"yes"})", {"'sound'", "expected a bool, got a string"}},
        {R"({"level":99,"sound":1})", {"'sound'", "expected a bool, got a number"}},
        {R"({"level":2.5})", {"'level'", "int32", "non-integer number 2.5"}},
        {R"({"level":99,"coins":1e3})", {"'coins'", "int64", "1e3"}},
        {R"({"level":3000000000})", {"'level'", "3000000000 is out of range for int32"}},
        {R"({"level":-2147483649})", {"'level'", "-2147483649 is out of range for int32"}},
        {R"({"level":99,"coins":9223372036854775808})", {"'coins'", "out of range for int64"}},
        {R"({"level":99,"lives":-1})", {"'lives'", "-1 is out of range for uint8"}},
        {R"({"level":99,"lives":256})", {"'lives'", "256 is out of range for uint8"}},
        {R"({"level":true})", {"'level'", "expected an int32, got a bool"}},
        {R"({"level":null})", {"'level'", "expected an int32, got null"}},
        {R"({"level":99,"dpi":"250"})", {"'dpi'", "expected a float, got a string"}},
        {R"({"level":99,"dpi":1e39})", {"'dpi'", "1e39 is out of range for a float"}},
        {R"({"level":99,"playTime":1e400})", {"'playTime'", "1e400 is out of range for a double"}},
        {R"({"level":99,"playTime":-1e400})", {"'playTime'", "-1e400 is out of range for a double"}},
        {R"({"level":99,"name":"1e400","history":[1,1e400]})",
         {"'history[1]'", "1e400 is out of range for a float"}},
        {R"({"level":99,"playTime":[1]})", {"'playTime'", "expected a double, got an array"}},
        {R"({"level":99,"name":null})", {"'name'", "expected a string, got null"}},
        {R"({"level":99,"name":5})", {"'name'", "expected a string, got a number"}},
        {R"({"level":99,"groups":"A"})", {"'groups'", "expected an array, got a string"}},
        {R"({"level":99,"groups":["A",3]})", {"'groups[1]'", "expected a string, got a number"}},
        {R"({"level":99,"history":[1,"x"]})", {"'history[1]'", "expected a float, got a string"}},
        {R"({"level":99,"graphics":[]})", {"'graphics'", "expected an object, got an array"}},
        {R"({"graphics":{"msaa":8,"shadows":"x"}})", {"'graphics.shadows'", "expected a bool"}},
        {R"({"level":99,"presets":[{},{"shadows":0}]})", {"'presets[1].shadows'", "expected a bool"}},
        {"{\"level\":99,\"name\":\"\xff\"}", {"does not parse", "UTF-8"}},
        {"{\"level\":99,\"name\":\"a\x01z\"}", {"does not parse"}},
        {R"({"level":99,"name":"\ud800"})", {"does not parse"}},
    };
    Profile original;
    // Differs from the default 4, so a failed read that reset the record to its defaults would
    // also be noticed.
    original.graphics.msaa = 6;
    for (const BadTextCase& c : cases) {
        // Each case gets a fresh copy, so that one failure cannot affect the cases after it.
        Profile profile = original;
        const Engine::Result<void> result = Engine::Json::Read(c.text, profile);
        ASSERT_FALSE(result.Ok()) << c.text;
        for (const std::string& part : c.messageParts) {
            EXPECT_NE(result.ErrorMessage().find(part), std::string::npos)
                << "text: " << c.text << "\nmessage: " << result.ErrorMessage() << "\nlacks: " << part;
        }
        EXPECT_EQ(profile, original) << c.text;
    }
}

// A reader that called itself once for each level could run out of stack on 200000 nested arrays.
// Here they first sit in an unknown member, which must be skipped so that the level behind it is
// still read. Then they are the whole text, which must fail with the ordinary message that it is
// not an object.
TEST(JsonRecordRead, DeeplyNestedTextNeitherCrashesNorFails) {
    const std::size_t depth = 200000;
    const std::string nested = std::string(depth, '[') + std::string(depth, ']');
    Profile profile;
    ASSERT_TRUE(Engine::Json::Read(R"({"unknown":)" + nested + R"(,"level":5})", profile).Ok());
    EXPECT_EQ(profile.level, 5);

    const Engine::Result<void> result = Engine::Json::Read(nested, profile);
    ASSERT_FALSE(result.Ok());
    EXPECT_NE(result.ErrorMessage().find("not an object"), std::string::npos) << result.ErrorMessage();
}

struct StringCase {
    std::string value;
    // The expected JSON literal with its quotes in the escaping test, but the expected string
    // after reading in the malformed UTF-8 test.
    std::string json;
};

TEST(JsonRecordStrings, EscapedWhereNeededAndReadBackUnchanged) {
    // The string with a NUL is given its length of 3, because building it from the literal alone
    // would stop after "a".
    const StringCase cases[] = {
        {"plain", R"("plain")"},
        {"", R"("")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(C:\path\)", R"("C:\\path\\")"},
        {"line\nfeed\ttab\rreturn\bback\fform", R"("line\nfeed\ttab\rreturn\bback\fform")"},
        {"\x01\x1f", R"("\u0001\u001f")"},
        {std::string("a\0b", 3), R"("a\u0000b")"},
        {"\x7f", "\"\x7f\""},
        {"ü 漢字 😀", "\"ü 漢字 😀\""},
        {"</script>", R"("</script>")"},
    };
    for (const StringCase& c : cases) {
        const std::string text = Engine::Json::Write(TextBox{c.value});
        EXPECT_EQ(text, R"({"text":)" + c.json + "}");
        // Starts filled so that the empty string case proves that the old text was replaced.
        TextBox read{.text = "before"};
        ASSERT_TRUE(Engine::Json::Read(text, read).Ok()) << text;
        EXPECT_EQ(read.text, c.value) << text;
    }
}

// Read rejects text that is not valid UTF-8, so Write has to replace bad bytes or its own output
// could not be read back. The start of a character that is cut short becomes one U+FFFD, while an
// encoded surrogate becomes three, one for each byte.
TEST(JsonRecordStrings, MalformedUtf8IsWrittenAsReplacementCharacters) {
    const StringCase cases[] = {
        {"ok\xff", "ok\xEF\xBF\xBD"},
        {"cut \xE6\xBC", "cut \xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80!", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD!"},
    };
    for (const StringCase& c : cases) {
        const std::string text = Engine::Json::Write(TextBox{c.value});
        TextBox read;
        ASSERT_TRUE(Engine::Json::Read(text, read).Ok()) << text;
        // Compares the decoded string and not the JSON, so it does not matter whether the
        // replacement character is written directly or as an escape.
        EXPECT_EQ(read.text, c.json);
    }
}

TEST(JsonRecordStrings, EscapesFromOtherWritersAreDecoded) {
    TextBox read;
    ASSERT_TRUE(Engine::Json::Read(R"({"text":"\u00fc\ud83d\ude00\/\u0041"})", read).Ok());
    EXPECT_EQ(read.text, "ü😀/A");
}

TEST(JsonRecordIntrusive, PrivateMembersAreWrittenAndRead) {
    const Secret secret(1234, "lab");
    const std::string text = Engine::Json::Write(secret);
    EXPECT_EQ(text, R"({"pin":1234,"owner":"lab"})");
    Secret read;
    ASSERT_TRUE(Engine::Json::Read(text, read).Ok());
    EXPECT_EQ(read, secret);
}

// Only the whitespace changes. Members stay in the order b, a, c, numbers keep their spelling,
// such as 2.50 and 1E2, and an escape inside a string remains an escape. Empty objects and lists
// stay on one line.
TEST(JsonRecordPretty, IndentsInTheTextsOwnOrderAndSpelling) {
    const Engine::Result<std::string> pretty =
        Engine::Json::Pretty(R"({"b":1,"a":[-1,2.50,{}],"c":{"d":null,"e":[]},"f":"x\ny","g":1E2})");
    ASSERT_TRUE(pretty.Ok()) << pretty.ErrorMessage();
    EXPECT_EQ(*pretty, "{\n"
                       "    \"b\": 1,\n"
                       "    \"a\": [\n"
                       "        -1,\n"
                       "        2.50,\n"
                       "        {}\n"
                       "    ],\n"
                       "    \"c\": {\n"
                       "        \"d\": null,\n"
                       "        \"e\": []\n"
                       "    },\n"
                       "    \"f\": \"x\\ny\",\n"
                       "    \"g\": 1E2\n"
                       "}");

    // Any JSON value may stand at the top here, while Read accepts only an object. The spaces
    // around it are dropped.
    const Engine::Result<std::string> scalar = Engine::Json::Pretty(" true ");
    ASSERT_TRUE(scalar.Ok());
    EXPECT_EQ(*scalar, "true");
}

// Read must accept the added line breaks and spaces, so indented text can be loaded like compact
// text.
TEST(JsonRecordPretty, IndentedRecordReadsBackTheSame) {
    const HubRecord hub = FilledHubRecord();
    const Engine::Result<std::string> pretty = Engine::Json::Pretty(Engine::Json::Write(hub));
    ASSERT_TRUE(pretty.Ok()) << pretty.ErrorMessage();
    HubRecord read;
    ASSERT_TRUE(Engine::Json::Read(*pretty, read).Ok());
    EXPECT_EQ(read, hub);
}

// Unlike Read, Pretty refuses very deep nesting, and its message gives the number of levels.
TEST(JsonRecordPretty, BadTextReturnsAnError) {
    const BadTextCase cases[] = {
        {"", {"empty"}},
        {"{", {"does not parse"}},
        {R"({"a":1}})", {"does not parse"}},
        {"\"\xff\"", {"does not parse"}},
        {std::string(100000, '[') + std::string(100000, ']'), {"100000 levels"}},
    };
    for (const BadTextCase& c : cases) {
        const Engine::Result<std::string> pretty = Engine::Json::Pretty(c.text);
        // Prints only the first 40 characters, since the nested case is 200000 characters long.
        ASSERT_FALSE(pretty.Ok()) << c.text.substr(0, 40);
        for (const std::string& part : c.messageParts) {
            EXPECT_NE(pretty.ErrorMessage().find(part), std::string::npos) << pretty.ErrorMessage();
        }
    }
}

} // namespace
