/*
 * Prints what the local analytics and attribution stores hold, as text or as one JSON object per
 * line. The arguments become an `EventsOptions`, whose `shown` picks one of three runners; each
 * opens its store read-only in the data folder and turns the rows into lines with the `TextLine`
 * and `JsonLine` overloads for that row type. Lines go to `out`, errors and "nothing stored" notes
 * to `err`. Once a runner or the help text has written, `FinishOutput` decides the final status,
 * since a lost write turns success into failure.
 */
#include "app/EventsCommand.h"

#include "app/Options.h"
#include "app/TerminalText.h"
#include "platform/sdk/LocalAnalyticsSdk.h"
#include "platform/sdk/LocalAnalyticsStore.h"
#include "platform/sdk/LocalAttributionSdk.h"
#include "platform/sdk/LocalAttributionStore.h"
#include "platform/sdk/StoreTime.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iostream>
#include <optional>
#include <string_view>
#include <variant>

namespace App {

namespace {

/// What the command prints: the analytics events (the default), the user-property changes of the
/// analytics store, or the calls the attribution SDK recorded.
enum class Shown { Events, UserProperties, Attribution };

// The option rows write into these fields while parsing. `shown` is the exception:
// `ParseEventsOptions` derives it from the two flags afterwards, so it means nothing before that
// function has returned.
struct EventsOptions {
    std::string dataDirectory;
    // Empty means no limit.
    std::optional<std::int64_t> last;
    bool json = false;
    bool help = false;
    bool userProperties = false;
    bool attribution = false;
    Shown shown = Shown::Events;
};

/// The options of the command, bound to `o`.
std::vector<OptionRow> EventsOptionRows(EventsOptions& o) {
    // Each row keeps a reference to `o`, so `o` must outlive the rows. Parsing and the help text
    // build from this one table, so an option added here appears in both.
    return {
        DataDirectoryOption(o.dataDirectory),
        Valued("--last", "N", "only the newest N lines",
               WholeNumber<std::int64_t>([&o](std::int64_t n) { o.last = n; }, 1, {}, "a count of events")),
        Flag("--json", "one JSON object per line", [&o] { o.json = true; }),
        Flag("--user-properties", "the user-property changes of the analytics store instead",
             [&o] { o.userProperties = true; }),
        Flag("--attribution", "the calls the attribution SDK recorded instead",
             [&o] { o.attribution = true; }),
        Flag(
            "--help", "this text", [&o] { o.help = true; }, "-h"),
    };
}

/// The options, or the message that refuses them.
std::variant<EventsOptions, std::string> ParseEventsOptions(const std::vector<std::string>& args) {
    EventsOptions options;
    // The values land in `options` through the rows; `parsed` is looked at only for its error.
    const Engine::Result<ParsedArguments> parsed =
        ParseArguments(EventsOptionRows(options), args, "try mosquito events --help");
    if (!parsed) {
        return parsed.ErrorMessage();
    }
    // Checked after the whole command line is read, so the order of the two flags does not matter.
    // The choice below relies on it: with both set, attribution would silently win.
    if (options.userProperties && options.attribution) {
        return std::string("options --user-properties and --attribution exclude each other");
    }
    options.shown = options.attribution      ? Shown::Attribution
                    : options.userProperties ? Shown::UserProperties
                                             : Shown::Events;
    return options;
}

// The text as a quoted JSON string on one line: a line break inside a value comes out as \n and
// cannot split the output line. Bytes that are not valid UTF-8 are replaced, where the default
// handler of `dump` would throw.
std::string JsonText(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

/// A double as text that reads back the same and always looks like a real number ("5.0", not "5").
std::string DoubleText(double value) {
    std::string text = fmt::format("{}", value);
    // fmt writes 5.0 as "5", which gets ".0" so that it differs from the integer 5. 0.25 has its
    // point and 1e+20 its exponent, so both stay, as do "inf" and "nan", where a suffix would make
    // nonsense.
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

// Each value shows its type by its form: a string is quoted, a double has a point or an exponent,
// an integer is bare, as in `level="5" time=5.0 count=5`. An empty event name prints as "" so that
// the column does not vanish.
std::string TextLine(const Sdk::StoredEvent& event) {
    std::string line = fmt::format("{}  session {}  {}", Sdk::FormatUtcTime(event.timeUs), event.session,
                                   event.name.empty() ? std::string("\"\"") : event.name);
    for (const Sdk::AnalyticsParameter& parameter : event.parameters) {
        line += ' ';
        line += parameter.name;
        line += '=';
        if (const auto* text = std::get_if<std::string>(&parameter.value)) {
            line += JsonText(*text);
        } else if (const auto* real = std::get_if<double>(&parameter.value)) {
            line += DoubleText(*real);
        } else {
            // Reached for the integer alternative; a further type added to the variant would make
            // this `std::get` throw until it has a branch of its own.
            line += std::to_string(std::get<std::int64_t>(parameter.value));
        }
    }
    return line;
}

std::string JsonLine(const Sdk::StoredEvent& event) {
    // Starts as an object, not as the default null, so an event without parameters prints {}. The
    // ordered type keeps the parameters in stored order instead of sorting them by name.
    nlohmann::ordered_json parameters = nlohmann::ordered_json::object();
    for (const Sdk::AnalyticsParameter& parameter : event.parameters) {
        // A repeated name overwrites the earlier value here, while the text line prints both.
        std::visit([&](const auto& value) { parameters[parameter.name] = value; }, parameter.value);
    }
    // Every element is a pair that begins with a string, which is what makes nlohmann build an
    // object rather than an array.
    nlohmann::ordered_json line = {{"id", event.id},
                                   {"time", Sdk::FormatUtcTime(event.timeUs)},
                                   {"session", event.session},
                                   {"name", event.name},
                                   {"parameters", std::move(parameters)}};
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string TextLine(const Sdk::StoredUserProperty& property) {
    return fmt::format("{}  session {}  {}={}", Sdk::FormatUtcTime(property.timeUs), property.session,
                       property.name.empty() ? std::string("\"\"") : property.name, JsonText(property.value));
}

std::string JsonLine(const Sdk::StoredUserProperty& property) {
    nlohmann::ordered_json line = {{"time", Sdk::FormatUtcTime(property.timeUs)},
                                   {"session", property.session},
                                   {"name", property.name},
                                   {"value", property.value}};
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

/// The recorded fields of a call that are present, in the table's order.
std::vector<std::pair<const char*, nlohmann::ordered_json>>
CallFields(const Sdk::StoredAttributionCall& call) {
    std::vector<std::pair<const char*, nlohmann::ordered_json>> fields;
    const auto text = [&](const char* name, const std::optional<std::string>& value) {
        if (value) {
            fields.emplace_back(name, *value);
        }
    };
    text("token", call.token);
    if (call.revenue) {
        fields.emplace_back("revenue", *call.revenue);
    }
    text("currency", call.currency);
    text("source", call.source);
    text("network", call.network);
    text("ad_unit", call.adUnit);
    text("placement", call.placement);
    // The parameters are stored as JSON text and are parsed so that they print as a nested object,
    // not as an escaped string. Parsing runs with exceptions off: text that is not valid JSON
    // comes back discarded and is then shown as the plain string, so one bad record does not end
    // the listing.
    if (call.callbackParameters) {
        nlohmann::ordered_json parsed =
            nlohmann::ordered_json::parse(*call.callbackParameters, nullptr, false);
        fields.emplace_back("callback_params", parsed.is_discarded()
                                                   ? nlohmann::ordered_json(*call.callbackParameters)
                                                   : parsed);
    }
    return fields;
}

std::string TextLine(const Sdk::StoredAttributionCall& call) {
    std::string line =
        fmt::format("{}  session {}  {}", Sdk::FormatUtcTime(call.timeUs), call.session, call.kind);
    for (const auto& [name, value] : CallFields(call)) {
        // Floating-point numbers go through `DoubleText` to look the same as in the event lines;
        // everything else prints as compact JSON, so strings are quoted here too.
        line +=
            fmt::format(" {}={}", name,
                        value.is_number_float()
                            ? DoubleText(value.get<double>())
                            : value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    }
    return line;
}

std::string JsonLine(const Sdk::StoredAttributionCall& call) {
    nlohmann::ordered_json line = {{"id", call.id},
                                   {"time", Sdk::FormatUtcTime(call.timeUs)},
                                   {"session", call.session},
                                   {"kind", call.kind}};
    for (auto& [name, value] : CallFields(call)) {
        // Moving is fine because `CallFields` returns a fresh list that lives until the loop ends.
        // The fields follow the four fixed keys at the top level of the object, and absent ones
        // have no key at all.
        line[name] = std::move(value);
    }
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

/// Prints the newest `last` (all when empty) of a list, oldest first; returns how many.
template <class Item>
std::size_t PrintList(const std::vector<Item>& items, const EventsOptions& options, std::ostream& out) {
    std::size_t first = 0;
    // With 10 items and a `last` of 3, `first` is 7 and items 7 to 9 print. With a `last` of 20
    // the condition fails and all 10 print, which also keeps the subtraction from wrapping below
    // zero.
    if (options.last && static_cast<std::uint64_t>(*options.last) < items.size()) {
        first = items.size() - static_cast<std::size_t>(*options.last);
    }
    for (std::size_t i = first; i < items.size(); ++i) {
        // The line break is added after `TerminalSafe`, so it is not part of the text that
        // function works on.
        out << TerminalSafe(options.json ? JsonLine(items[i]) : TextLine(items[i])) << '\n';
    }
    out.flush();
    return items.size() - first;
}

int RunUserPropertiesCommand(const std::string& folder, const EventsOptions& options, std::ostream& out,
                             std::ostream& err) {
    const std::string path = folder + "/" + std::string(Sdk::LocalAnalyticsSdk::kStoreFileName);
    Engine::Result<Sdk::LocalAnalyticsStore> store = Sdk::LocalAnalyticsStore::OpenReadOnly(path);
    if (!store) {
        err << "mosquito events: " << store.ErrorMessage() << '\n';
        return 1;
    }
    // Reads the full list; `PrintList` applies `last`.
    Engine::Result<std::vector<Sdk::StoredUserProperty>> properties = store->ReadUserProperties();
    if (!properties) {
        err << "mosquito events: " << properties.ErrorMessage() << '\n';
        return 1;
    }
    // An empty list is not a failure: the note goes to `err`, `out` stays empty and the status is
    // 0.
    if (PrintList(*properties, options, out) == 0) {
        err << "mosquito events: no user properties are stored in " << path << '\n';
    }
    return 0;
}

int RunAttributionCommand(const std::string& folder, const EventsOptions& options, std::ostream& out,
                          std::ostream& err) {
    const std::string path = folder + "/" + std::string(Sdk::LocalAttributionSdk::kStoreFileName);
    Engine::Result<Sdk::LocalAttributionStore> store = Sdk::LocalAttributionStore::OpenReadOnly(path);
    if (!store) {
        err << "mosquito events: " << store.ErrorMessage() << '\n';
        return 1;
    }
    // Here the limit is already passed to the store, unlike for the user properties.
    Engine::Result<std::vector<Sdk::StoredAttributionCall>> calls = store->ReadCalls(options.last);
    if (!calls) {
        err << "mosquito events: " << calls.ErrorMessage() << '\n';
        return 1;
    }
    if (PrintList(*calls, options, out) == 0) {
        err << "mosquito events: no attribution calls are recorded in " << path << '\n';
    }
    return 0;
}

/// The analytics events themselves (the command's default).
int RunEventListCommand(const std::string& folder, const EventsOptions& options, std::ostream& out,
                        std::ostream& err);

/// `status`, or 1 (with the reason on `err`) when some of the output did not arrive (a full disk, a
/// closed pipe): that is a failure, not a partial success.
int FinishOutput(int status, std::ostream& out, std::ostream& err) {
    // Cleared first so that an error left over from an earlier call is not reported as the reason.
    // If it is still 0 after the flush, the message goes out without one.
    errno = 0;
    out.flush();
    // A stream keeps its failed state, so this also catches a write that failed much earlier in
    // the listing.
    if (out) {
        return status;
    }
    err << "mosquito events: cannot write the output"
        << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()) << '\n';
    return 1;
}

} // namespace

std::string EventsUsageText() {
    // Gives the rows something to bind to; its values are not read.
    EventsOptions unused;
    return "usage: mosquito events [options]\n"
           "\n"
           "Prints the analytics events the game stored, oldest first (the newest is last).\n"
           "\n" +
           OptionHelp(EventsOptionRows(unused));
}

int RunEventsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    auto parsed = ParseEventsOptions(args);
    if (const auto* message = std::get_if<std::string>(&parsed)) {
        err << "mosquito events: " << *message << '\n';
        return 2;
    }
    const EventsOptions& options = std::get<EventsOptions>(parsed);
    // Answered before the data folder is looked up, so the help works without one.
    if (options.help) {
        out << EventsUsageText();
        return FinishOutput(0, out, err);
    }
    const Engine::Result<std::string> dataFolder = InspectedDataDirectory(options.dataDirectory);
    if (!dataFolder) {
        err << "mosquito events: " << dataFolder.ErrorMessage() << '\n';
        return kNoDataFolderStatus;
    }
    const std::string& folder = *dataFolder;
    int status = 0;
    if (options.shown == Shown::UserProperties) {
        status = RunUserPropertiesCommand(folder, options, out, err);
    } else if (options.shown == Shown::Attribution) {
        status = RunAttributionCommand(folder, options, out, err);
    } else {
        status = RunEventListCommand(folder, options, out, err);
    }
    return FinishOutput(status, out, err);
}

namespace {

int RunEventListCommand(const std::string& folder, const EventsOptions& options, std::ostream& out,
                        std::ostream& err) {
    const std::string path = folder + "/" + std::string(Sdk::LocalAnalyticsSdk::kStoreFileName);

    Engine::Result<Sdk::LocalAnalyticsStore> store = Sdk::LocalAnalyticsStore::OpenReadOnly(path);
    if (!store) {
        err << "mosquito events: " << store.ErrorMessage() << '\n';
        return 1;
    }
    // Events are printed one by one as the store hands them over, not gathered in a list first, so
    // a read error can follow lines that are already printed.
    Engine::Result<std::int64_t> shown =
        store->ForEachEvent({.last = options.last}, [&](const Sdk::StoredEvent& event) {
            if (out) { // once a write failed the rest is not tried
                out << TerminalSafe(options.json ? JsonLine(event) : TextLine(event)) << '\n';
            }
        });
    // Flushed before anything goes to `err`, so that on a shared terminal the events come before
    // the message.
    out.flush();
    if (!shown) {
        err << "mosquito events: " << shown.ErrorMessage() << '\n';
        return 1;
    }
    if (*shown == 0) {
        err << "mosquito events: no events are stored in " << path << '\n';
    }
    return 0;
}

} // namespace

// Runs the command on the process's own standard output and standard error.
int RunEventsCommand(const std::vector<std::string>& args) {
    return RunEventsCommand(args, std::cout, std::cerr);
}

} // namespace App
