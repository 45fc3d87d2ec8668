/*
 * Runs the events command in-process against stores written by the real local SDK classes, and
 * reads back what it prints. The fixture fills an analytics store before each test, and `Run`
 * passes arguments and collects both streams. The tests cover the text and JSON forms of events,
 * user properties and attribution calls, and the escaping of control bytes. They also fix the exit
 * statuses: 0 for success, even with nothing to print, 1 for a missing store and 2 for bad
 * arguments. Each SDK object is destroyed before the command opens its store.
 */
#include "app/EventsCommand.h"

#include "platform/core/Dispatcher.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/sdk/LocalAnalyticsSdk.h"
#include "platform/sdk/LocalAttributionSdk.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDirectory.h"
#include "support/TestRuntime.h"

namespace {

using Sdk::AnalyticsParameter;

// Splits at newlines; a final newline adds no empty entry, so "a\nb\n" gives two lines and the
// size equals the number of records printed.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

/// A data folder whose analytics store holds three events, as the game would have left it.
class EventsCommandTest : public testing::Test {
protected:
    // The SDK is local to this function, so it is gone before a test runs the command. All that is
    // logged here shares one session, which is why the tests expect session 1.
    void SetUp() override {
        Engine::Log log;
        Engine::Dispatcher dispatcher;
        Sdk::LocalAnalyticsSdk sdk(log, dispatcher, {.storePath = data / "analytics.sqlite"});
        sdk.LogEvent("qe_session_start", {AnalyticsParameter("version", std::string("0.1.0"))});
        // One parameter each of integer, floating-point and text type; the text holds a quote and
        // a newline to exercise escaping.
        sdk.LogEvent("level_end", {AnalyticsParameter("level_index", std::int64_t{3}),
                                   AnalyticsParameter("total_play_time", 5.0),
                                   AnalyticsParameter("note", std::string("say \"hi\"\n"))});
        sdk.LogEvent("qe_store_review");
        // NaN has no JSON number, and 0.1 has no exact binary form, so the two show how awkward
        // doubles are printed.
        sdk.LogEvent("odd_values", {AnalyticsParameter("nan", std::numeric_limits<double>::quiet_NaN()),
                                    AnalyticsParameter("tenth", 0.1)});
        sdk.SetUserProperty("test_group_0", "color_red");
        sdk.SetUserProperty("test_group_1", "");
    }

    // Clears both streams first, so the assertions after a call see the output of that call alone,
    // even when a test runs the command several times.
    int Run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        return App::RunEventsCommand(args, out, err);
    }

    Testing::TempDirectory data;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(EventsCommandTest, PrintsOneLinePerEventOldestFirstWithTypedParameters) {
    ASSERT_EQ(Run({"--data-dir", data.String()}), 0) << err.str();
    const std::vector<std::string> lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 4u) << out.str();
    // "2024-05-02T10:11:12.345Z  session 1  name  parameters"
    EXPECT_EQ(lines[0].size() > 24 ? lines[0].substr(23, 1) : "", "Z") << lines[0];
    EXPECT_NE(lines[0].find("  session 1  qe_session_start version=\"0.1.0\""), std::string::npos)
        << lines[0];
    // The types stay visible in text: 3 is an integer, while 5.0 keeps its fraction. The note's
    // newline is printed as a backslash and an n, so an event never spreads over two lines.
    EXPECT_NE(lines[1].find("level_end level_index=3 total_play_time=5.0 note=\"say \\\"hi\\\"\\n\""),
              std::string::npos)
        << lines[1];
    EXPECT_TRUE(lines[2].ends_with("qe_store_review")) << lines[2];
    EXPECT_TRUE(lines[3].ends_with("odd_values nan=nan tenth=0.1")) << lines[3];
    EXPECT_TRUE(err.str().empty());
}

TEST_F(EventsCommandTest, JsonPrintsOneObjectPerLineAndLastKeepsTheNewest) {
    // Of the four stored events, `--last 3` drops the oldest, qe_session_start, and still prints
    // the rest oldest first, so level_end is in `lines[0]`.
    ASSERT_EQ(Run({"--json", "--last", "3", "--data-dir", data.String()}), 0) << err.str();
    const std::vector<std::string> lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 3u) << out.str();
    const nlohmann::json first = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(first["name"], "level_end");
    EXPECT_EQ(first["session"], 1);
    EXPECT_EQ(first["parameters"]["level_index"], 3);
    EXPECT_TRUE(first["parameters"]["level_index"].is_number_integer());
    EXPECT_EQ(first["parameters"]["total_play_time"], 5.0);
    EXPECT_TRUE(first["parameters"]["total_play_time"].is_number_float());
    EXPECT_EQ(first["parameters"]["note"], "say \"hi\"\n");
    EXPECT_TRUE(first["time"].get<std::string>().ends_with("Z"));
    // An event logged without parameters still carries an empty object, so a reader of the JSON
    // need not handle a missing key.
    EXPECT_EQ(nlohmann::json::parse(lines[1])["parameters"], nlohmann::json::object());
    // NaN becomes null in JSON, whereas the text form above prints it as nan.
    EXPECT_TRUE(nlohmann::json::parse(lines[2])["parameters"]["nan"].is_null());
}

TEST_F(EventsCommandTest, UserPropertiesArePrintedOldestFirstAsTextOrJson) {
    ASSERT_EQ(Run({"--user-properties", "--data-dir", data.String()}), 0) << err.str();
    std::vector<std::string> lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 2u) << out.str();
    EXPECT_TRUE(lines[0].ends_with("  session 1  test_group_0=\"color_red\"")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with("test_group_1=\"\"")) << lines[1];

    ASSERT_EQ(Run({"--user-properties", "--json", "--last", "1", "--data-dir", data.String()}), 0);
    lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 1u);
    const nlohmann::json property = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(property["name"], "test_group_1");
    EXPECT_EQ(property["value"], "");
    EXPECT_EQ(property["session"], 1);
}

TEST_F(EventsCommandTest, AttributionCallsArePrintedWithTheFieldsTheyHave) {
    {
        // The block ends the runtime, and the SDK system in it, before the command reads the
        // store.
        Testing::TestRuntime rt;
        auto& sdk = rt->AddSystem<Sdk::LocalAttributionSdk>(
            rt->Log(), rt->Dispatcher(), rt->Time(),
            Sdk::LocalAttributionSettings{.storePath = data / "attribution.sqlite"});
        Sdk::AttributionConfig config;
        config.appToken = "q7mz2kx9w4tb";
        sdk.Start(std::move(config));
        Sdk::AttributionEvent event("lvlend");
        event.AddCallbackParameter("level", "3");
        sdk.TrackEvent(event);
        Sdk::AdRevenueRecord revenue("applovin_max_sdk");
        // 0.25 is exact in binary, so the comparison with the parsed JSON below can be for
        // equality.
        revenue.SetRevenue(0.25, "USD");
        revenue.network = "Local";
        sdk.TrackAdRevenue(revenue);
        // The calls must be stored before the command reads them, so a failed flush stops the test
        // here.
        ASSERT_TRUE(sdk.Flush());
    }
    ASSERT_EQ(Run({"--attribution", "--data-dir", data.String()}), 0) << err.str();
    std::vector<std::string> lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 3u) << out.str();
    EXPECT_TRUE(lines[0].ends_with("  session 1  start token=\"q7mz2kx9w4tb\"")) << lines[0];
    EXPECT_NE(lines[1].find("event token=\"lvlend\" callback_params=[[\"level\",\"3\"]]"), std::string::npos)
        << lines[1];
    EXPECT_NE(lines[2].find("ad_revenue revenue=0.25 currency=\"USD\" source=\"applovin_max_sdk\" "
                            "network=\"Local\""),
              std::string::npos)
        << lines[2];

    ASSERT_EQ(Run({"--attribution", "--json", "--last", "1", "--data-dir", data.String()}), 0);
    lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 1u);
    const nlohmann::json call = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(call["kind"], "ad_revenue");
    EXPECT_EQ(call["revenue"], 0.25);
    // Fields a call does not have are left out, not written as null or empty: ad revenue has no
    // token.
    EXPECT_FALSE(call.contains("token"));

    Testing::TempDirectory empty;
    EXPECT_EQ(Run({"--attribution", "--data-dir", empty.String()}), 1);
    EXPECT_NE(err.str().find(empty / "attribution.sqlite"), std::string::npos) << err.str();
}

TEST_F(EventsCommandTest, RefusesUnknownOptionsAndBadValuesWithAMessage) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    // Covers an unknown option, options without their value, counts that are zero, negative or
    // followed by other characters, an empty folder name, and two options that cannot be combined.
    // A bad count must be quoted back in the message.
    const Case cases[] = {
        {{"--frobnicate"}, "--frobnicate"}, {{"--last"}, "--last"},
        {{"--last", "0"}, "\"0\""},         {{"--last", "-2"}, "\"-2\""},
        {{"--last", "3x"}, "\"3x\""},       {{"--data-dir"}, "--data-dir"},
        {{"--data-dir", ""}, "--data-dir"}, {{"--attribution", "--user-properties"}, "exclude each other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mentions);
        EXPECT_EQ(Run(c.args), 2);
        EXPECT_NE(err.str().find(c.mentions), std::string::npos) << err.str();
        EXPECT_TRUE(out.str().empty());
    }
}

TEST_F(EventsCommandTest, MissingStoreIsAnErrorAndAnEmptyStoreSaysSo) {
    Testing::TempDirectory empty;
    EXPECT_EQ(Run({"--data-dir", empty.String()}), 1);
    EXPECT_NE(err.str().find(empty / "analytics.sqlite"), std::string::npos) << err.str();
    // Has to be checked before the block below, which creates the store in this same folder.
    EXPECT_TRUE(std::filesystem::is_empty(empty.Path())) << "reading must not create a store";

    {
        Engine::Log log;
        Engine::Dispatcher dispatcher;
        Sdk::LocalAnalyticsSdk sdk(log, dispatcher, {.storePath = empty / "analytics.sqlite"});
        sdk.SetUserProperty("test_group_0", "A"); // opens the store without logging an event
    }
    // An existing store without events is a success: standard output stays empty for programs that
    // read it, and the remark goes to standard error.
    EXPECT_EQ(Run({"--data-dir", empty.String()}), 0);
    EXPECT_TRUE(out.str().empty());
    EXPECT_NE(err.str().find("no events"), std::string::npos) << err.str();
}

TEST_F(EventsCommandTest, HelpPrintsTheUsage) {
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_NE(out.str().find("--last N"), std::string::npos);
}

/// Whether `text` holds a byte a terminal would obey: C0 controls but the newline, DEL, or a C1
/// control in UTF-8 (0xC2 0x80-0x9F).
bool HoldsControlBytes(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Plain char may be signed, in which case bytes from 0x80 up would be negative and count
        // as below 0x20.
        const auto byte = static_cast<unsigned char>(text[i]);
        // For example, 0xC2 0x9B is caught as a C1 control, while 0xC2 0xA0, a no-break space,
        // passes. A lone 0xC2 at the end has no second byte to test and passes too.
        if ((byte < 0x20 && byte != '\n') || byte == 0x7f ||
            (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f)) {
            return true;
        }
    }
    return false;
}

TEST_F(EventsCommandTest, StoredControlBytesAreEscapedBeforeTheyReachTheTerminal) {
    {
        Engine::Log log;
        Engine::Dispatcher dispatcher;
        Sdk::LocalAnalyticsSdk sdk(log, dispatcher, {.storePath = data / "analytics.sqlite"});
        // The text literal is split after \x9b because a hex escape takes in every hex digit that
        // follows, and the 1 of "1m" would join it. Being the newest event, this is the one
        // `--last 1` selects.
        sdk.LogEvent("clear\x1b[2J\x07",
                     {AnalyticsParameter("p\x1b]0;title\x07", std::string("csi\xc2\x9b"
                                                                          "1m del\x7f"))});
        sdk.SetUserProperty("group\x1b[31m", "red\x1b[0m");
    }
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--last", "1"},
                                                 {"--last", "1", "--json"},
                                                 {"--user-properties"},
                                                 {"--user-properties", "--json"}}) {
        SCOPED_TRACE(args.back());
        // The folder goes into a copy, so `args.back()` still tells whether the JSON form was
        // asked for.
        std::vector<std::string> withFolder = args;
        withFolder.insert(withFolder.end(), {"--data-dir", data.String()});
        ASSERT_EQ(Run(withFolder), 0) << err.str();
        EXPECT_FALSE(HoldsControlBytes(out.str())) << out.str();
        // The absence of control bytes alone would also hold if they were dropped; this shows that
        // ESC is kept in escaped form.
        EXPECT_NE(out.str().find("\\u001b"), std::string::npos) << out.str();
        if (args.back() == "--json") {
            // The last line is the newest record, which is the planted one in both lists; the
            // fixture's own user properties come before it.
            const nlohmann::json line = nlohmann::json::parse(Lines(out.str()).back());
            const std::string name = line["name"].get<std::string>();
            EXPECT_TRUE(name == "clear\x1b[2J\x07" || name == "group\x1b[31m") << "the JSON still reads back";
        }
    }
}

} // namespace
