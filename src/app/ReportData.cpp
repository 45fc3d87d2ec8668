/*
 * Collects what the report shows from three SQLite stores and the engine log into one ReportData.
 * Events are streamed oldest first and cut into level passes; the log is then laid over those
 * passes, adding level names, resolution changes and ad load failures. Each source records its own
 * state, so a missing or damaged one leaves its figures at their defaults or partial and the
 * others are still read. The order matters: matching the log needs the sessions, passes and play
 * time found in the events, and the final step needs everything before it to sort, total and
 * assign resolutions.
 */
#include "app/ReportData.h"

#include "platform/core/Log.h"
#include "platform/core/SettingsStore.h"
#include "platform/sdk/LocalAnalyticsSdk.h"
#include "platform/sdk/LocalAnalyticsStore.h"
#include "platform/sdk/LocalAttributionSdk.h"
#include "platform/sdk/LocalAttributionStore.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <variant>

namespace App {

namespace {

namespace fs = std::filesystem;
using StoreState = ReportData::StoreState;

constexpr const char* kSaveDataKey = "Quelt.HyperCasual.SystemService.SaveData";

/// The state of a file that is not there, or empty (an SQLite store of zero bytes was never written).
std::optional<StoreState> AbsentState(const std::string& file) {
    // The error_code overloads do not throw. A file whose existence cannot be determined counts as
    // missing.
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        return StoreState{file, StoreState::Kind::Missing, file + " does not exist"};
    }
    // Only a regular file whose size was really obtained counts as empty. Anything else returns
    // none, and the reader that opens the file reports what is wrong with it.
    if (fs::is_regular_file(file, ec) && fs::file_size(file, ec) == 0 && !ec) {
        return StoreState{file, StoreState::Kind::Empty, file + " is empty"};
    }
    return std::nullopt;
}

StoreState Damaged(const std::string& file, std::string message) {
    return StoreState{file, StoreState::Kind::Damaged, std::move(message)};
}

/// The level's name out of the game's line "Main: level 3 (Desk) begins", or none for any other line.
std::optional<std::string> LevelBegun(std::string_view text) {
    constexpr std::string_view kStart = "Main: level ";
    constexpr std::string_view kEnd = ") begins";
    if (!text.starts_with(kStart) || !text.ends_with(kEnd)) {
        return std::nullopt;
    }
    // The name lies between the first " (" and the closing ") begins". In "Main: level 3 (Desk)
    // begins" (27 characters) `open` is 13, the name starts at 15 and its length is 27 - 8 - 13 -
    // 2 = 4. A name with brackets of its own, as in "(Desk (2)) begins", comes out whole as "Desk
    // (2)".
    const std::size_t open = text.find(" (", kStart.size());
    if (open == std::string_view::npos || open + 2 > text.size() - kEnd.size()) {
        return std::nullopt;
    }
    return std::string(text.substr(open + 2, text.size() - kEnd.size() - open - 2));
}

// The pointer refers into `event` and is valid only as long as the event is. If a name occurs
// twice, the first one counts.
const Sdk::AnalyticsParameter* Find(const Sdk::StoredEvent& event, std::string_view name) {
    for (const Sdk::AnalyticsParameter& parameter : event.parameters) {
        if (parameter.name == name) {
            return &parameter;
        }
    }
    return nullptr;
}

// Accepts a parameter stored as a real or as an integer. A number stored as text is not converted
// and gives none, just like a missing parameter.
std::optional<double> Number(const Sdk::StoredEvent& event, std::string_view name) {
    const Sdk::AnalyticsParameter* parameter = Find(event, name);
    if (parameter == nullptr) {
        return std::nullopt;
    }
    if (const auto* real = std::get_if<double>(&parameter->value)) {
        return *real;
    }
    if (const auto* integer = std::get_if<std::int64_t>(&parameter->value)) {
        return static_cast<double>(*integer);
    }
    return std::nullopt;
}

// A missing parameter and one that is not text both give an empty string, so callers cannot tell
// them apart from empty text.
std::string Text(const Sdk::StoredEvent& event, std::string_view name) {
    const Sdk::AnalyticsParameter* parameter = Find(event, name);
    if (parameter == nullptr) {
        return {};
    }
    if (const auto* text = std::get_if<std::string>(&parameter->value)) {
        return *text;
    }
    return {};
}

std::vector<std::pair<std::string, std::int64_t>> ByCount(const std::map<std::string, std::int64_t>& counts) {
    std::vector<std::pair<std::string, std::int64_t>> sorted(counts.begin(), counts.end());
    // The map hands over its entries in key order and the sort is stable, so equal counts stay
    // alphabetical and the same data gives the same list.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return sorted;
}

/// The number that follows `key` in `line`, or empty.
std::optional<double> NumberAfter(std::string_view line, std::string_view key, std::size_t& at) {
    // The search starts at `at`, which moves past the number only on success. Successive calls
    // therefore read a line from left to right, and a key that occurs several times, such as " ->
    // ", is found at its next place.
    const std::size_t found = line.find(key, at);
    if (found == std::string_view::npos) {
        return std::nullopt;
    }
    const char* begin = line.data() + found + key.size();
    const char* end = line.data() + line.size();
    double value = 0.0;
    // from_chars ignores the locale, skips no leading blanks and stops at the first character that
    // cannot belong to the number: "250 -> 227" gives 250. That is why keys such as "dpi: "
    // include their trailing blank.
    const auto [ptr, error] = std::from_chars(begin, end, value);
    if (error != std::errc()) {
        return std::nullopt;
    }
    at = static_cast<std::size_t>(ptr - line.data());
    return value;
}

// Works like NumberAfter for the words True and False, except that `at` moves past the key even
// when neither word follows.
std::optional<bool> FlagAfter(std::string_view line, std::string_view key, std::size_t& at) {
    const std::size_t found = line.find(key, at);
    if (found == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view rest = line.substr(found + key.size());
    at = found + key.size();
    if (rest.starts_with("True")) {
        at += 4;
        return true;
    }
    if (rest.starts_with("False")) {
        at += 5;
        return false;
    }
    return std::nullopt;
}

/// "TryApplyResolution: fps=60.00 dpi: 250 -> 227.27272 aa: 1 -> 1 shadow: False -> False"
std::optional<ReportData::Decision> ParseDecision(std::string_view line) {
    // One position is shared by all the calls below, so their order has to follow the line. " -> "
    // is searched three times and each time must find the arrow after the value just read. The
    // sample line gives 60 fps, from 250 dpi, 1 and no shadow to 227.27272 dpi, 1 and no shadow.
    std::size_t at = 0;
    const auto fps = NumberAfter(line, "fps=", at);
    const auto dpiFrom = NumberAfter(line, "dpi: ", at);
    const auto dpiTo = NumberAfter(line, " -> ", at);
    const auto aaFrom = NumberAfter(line, "aa: ", at);
    const auto aaTo = NumberAfter(line, " -> ", at);
    const auto shadowFrom = FlagAfter(line, "shadow: ", at);
    const auto shadowTo = FlagAfter(line, " -> ", at);
    // A line with any part missing is dropped whole, so no decision carries made-up values.
    if (!fps || !dpiFrom || !dpiTo || !aaFrom || !aaTo || !shadowFrom || !shadowTo) {
        return std::nullopt;
    }
    ReportData::Decision decision;
    decision.fps = *fps;
    decision.from = {*dpiFrom, static_cast<int>(*aaFrom), *shadowFrom};
    decision.to = {*dpiTo, static_cast<int>(*aaTo), *shadowTo};
    return decision;
}

/// "SetReso: 676x1500 physicalDpi=400 settingDpi=250 ... msaa=1 index=1 cascadeS=False"
std::optional<ReportData::Resolution> ParseApplied(std::string_view line) {
    std::size_t at = 0;
    // "settingDpi=" is read and not the "physicalDpi=" before it: the sample line gives 250, not
    // 400.
    const auto dpi = NumberAfter(line, "settingDpi=", at);
    const auto msaa = NumberAfter(line, "msaa=", at);
    const auto cascades = FlagAfter(line, "cascadeS=", at);
    if (!dpi || !msaa || !cascades) {
        return std::nullopt;
    }
    return ReportData::Resolution{*dpi, static_cast<int>(*msaa), *cascades};
}

/// The hub's start line, which begins each run of the game in the log.
constexpr std::string_view kRunStart = "SystemService.ManualStart:";

// Builds one ReportData and is meant for a single Run, which moves the result out. The members
// below `data` are working state that the readers share and Finish turns into the final lists.
class Gatherer {
public:
    explicit Gatherer(const std::string& dataDirectory) { data.dataDirectory = dataDirectory; }

    ReportData Run() {
        // The settings could be read at any point before Finish, but ReadLog must follow
        // ReadAnalytics, whose sessions and passes it matches the log's runs against.
        ReadSettings();
        ReadAnalytics();
        ReadAttribution();
        ReadLog();
        Finish();
        return std::move(data);
    }

private:
    std::string PathOf(std::string_view name) const { return data.dataDirectory + "/" + std::string(name); }

    void ReadSettings() {
        const std::string file = PathOf("settings.sqlite");
        // Starts as Read; each way out below that finds a problem replaces it. The other readers
        // do the same with their own state.
        data.settings = {file, StoreState::Kind::Read, {}};
        if (auto absent = AbsentState(file)) {
            data.settings = *absent;
            return;
        }
        // The store's own read-only open: nothing is written, and its failure is the first error
        // it logs.
        Engine::Log log;
        std::string failure;
        // The listener writes into the local `failure` and keeps only the first error, as later
        // ones may be mere consequences. It is removed right after the open, before `failure` can
        // go out of scope.
        const Engine::Log::ListenerId listener =
            log.Subscribe([&failure](const std::string& text, const std::string&, Engine::LogType type) {
                if (failure.empty() &&
                    (type == Engine::LogType::Error || type == Engine::LogType::Exception)) {
                    failure = text;
                }
            });
        Engine::SettingsStore store = Engine::SettingsStore::Open(file, log, {.readOnly = true});
        log.Unsubscribe(listener);
        if (!store.Persistent()) {
            data.settings = Damaged(file, failure.empty() ? "cannot read " + file : failure);
            return;
        }
        if (!store.HasKey(kSaveDataKey)) {
            data.settings = {file, StoreState::Kind::Empty, file + " holds no save record"};
            return;
        }
        const std::string text = store.GetString(kSaveDataKey);
        try {
            // Absent fields take the defaults given here. Text that is not JSON, a record that is
            // not an object or a field of the wrong type throws and marks the store as damaged.
            // saveRecord is assigned last, so a half-read record is never kept.
            const nlohmann::json record = nlohmann::json::parse(text);
            ReportData::SaveRecord saved;
            saved.totalPlayTime = record.value("totalPlayTime", 0.0);
            saved.reviewRequested = record.value("reviewRequested", false);
            saved.resolution = {record.value("urpDpi", 0.0), record.value("msaa", 1),
                                record.value("shadowCascadeEnabled", false)};
            saved.prevFps = record.value("prevFps", 0.0);
            saved.dFpsPerReso = record.value("dFpsPerReso", 0.0);
            data.saveRecord = saved;
        } catch (const nlohmann::json::exception& e) {
            data.settings = Damaged(file, "the save record in " + file + " is unreadable: " + e.what());
        }
    }

    void ReadAnalytics() {
        const std::string file = PathOf(Sdk::LocalAnalyticsSdk::kStoreFileName);
        data.analytics = {file, StoreState::Kind::Read, {}};
        if (auto absent = AbsentState(file)) {
            data.analytics = *absent;
            return;
        }
        Engine::Result<Sdk::LocalAnalyticsStore> store = Sdk::LocalAnalyticsStore::OpenReadOnly(file);
        if (!store) {
            data.analytics = Damaged(file, store.ErrorMessage());
            return;
        }
        // One pass over the events, oldest first: a store of any size streams.
        Engine::Result<std::int64_t> read =
            store->ForEachEvent({}, [this](const Sdk::StoredEvent& event) { Visit(event); });
        if (!read) {
            // What was read before the damage stays in the figures; the page says it is partial.
            data.analytics = Damaged(file, read.ErrorMessage());
        } else if (data.events == 0) {
            data.analytics = {file, StoreState::Kind::Empty, file + " holds no events"};
        }
    }

    void Visit(const Sdk::StoredEvent& event) {
        ++data.events;
        const std::string& name = event.name;
        // Only the latest session is compared, which suffices while a session's events are
        // adjacent; an id that returns after another session would get a second entry.
        // sessionFirstPass takes the number of passes so far, which is the index the session's
        // next pass will get: after four passes it is 4.
        if (sessionIds.empty() || sessionIds.back() != event.session) {
            sessionIds.push_back(event.session);
            sessionFirstPass.push_back(static_cast<std::int64_t>(data.passes.size()));
            sessionFirstTimeUs.push_back(event.timeUs);
        }
        // The CPI kit's level events carry "level_index"; only the hub's ones delimit passes.
        const bool kitEvent = Find(event, "level_index") != nullptr;
        if (name == "level_start" && !kitEvent) {
            ReportData::Pass pass;
            pass.session = event.session;
            // An event without its own total falls back to the last play time seen in earlier
            // events.
            pass.startPlayTime = Number(event, "total_play_time").value_or(playTime);
            data.passes.push_back(pass);
        } else if ((name == "level_end" && !kitEvent) || name == "qe_level_fail") {
            // Only the newest pass can be closed, and only once. A second end event changes
            // nothing, and a pass still open when the next level starts stays Open.
            if (!data.passes.empty() && data.passes.back().outcome == ReportData::Pass::Outcome::Open) {
                ReportData::Pass& pass = data.passes.back();
                pass.outcome = name == "qe_level_fail" ? ReportData::Pass::Outcome::Failed
                                                       : ReportData::Pass::Outcome::Completed;
                pass.levelTime = Number(event, "level_time");
                const auto frameTime = Number(event, "avg_frame_time");
                // The check avoids a division by zero. An average frame time of 0.02 seconds gives
                // 50 fps.
                if (frameTime && *frameTime > 0.0) {
                    pass.fps = 1.0 / *frameTime;
                }
            }
        }
        // Done before the ad and review events below are handled, so their marks carry this
        // event's own play time when it has one.
        if (const auto total = Number(event, "total_play_time")) {
            playTime = *total;
        }

        if (name == "qe_first_open" && Find(event, "install_time") != nullptr) {
            ++data.installs;
        } else if (name == "qe_session_start") {
            ++data.sessions;
        } else if (name == "qe_revenue") {
            const std::string placement = Text(event, "placement");
            const double revenue = Number(event, "revenue").value_or(0.0);
            data.revenue += revenue;
            using Kind = ReportData::AdMark::Kind;
            // Every placement other than the two named here, including a missing one, is treated
            // as a banner. The conditional expression below picks the counter itself, so exactly
            // one of the three is raised.
            const Kind kind = placement == "interstitial" ? Kind::InterstitialShown
                              : placement == "rewarded"   ? Kind::RewardedShown
                                                          : Kind::BannerPaid;
            (kind == Kind::InterstitialShown ? data.interstitialsShown
             : kind == Kind::RewardedShown   ? data.rewardedShown
                                             : data.bannerImpressions) += 1;
            data.adMarks.push_back({kind, playTime, revenue, 0, placement});
        } else if (name == "qe_interstitial_not_ready") {
            ++data.interstitialsNotReady;
            data.adMarks.push_back({ReportData::AdMark::Kind::NotReady, playTime, 0.0, 0, "interstitial"});
        } else if (name == "qe_ad_click") {
            ++data.adClicks;
            data.adMarks.push_back(
                {ReportData::AdMark::Kind::Click, playTime, 0.0, 0, Text(event, "placement")});
        } else if (name == "qe_store_review") {
            // Later review requests leave the play time of the first one in place.
            if (!data.reviewAsked) {
                data.reviewPlayTime = playTime;
            }
            data.reviewAsked = true;
        } else if (name == "qe_error") {
            ++errors[Text(event, "arg")];
        } else if (name == "qe_exception") {
            ++exceptions[Text(event, "message")];
        }

        // The size is taken before the insertion, so a new name gets the next free index, which is
        // also its place in `perPass` and `names`. The three must grow together.
        auto [entry, inserted] = nameIndex.try_emplace(name, nameIndex.size());
        if (inserted) {
            perPass.emplace_back();
            names.push_back(name);
        }
        std::vector<std::int32_t>& counts = perPass[entry->second];
        // Column 0 holds events before the first pass and column n those of pass n. The pass was
        // added above, so a level_start counts in the column of the pass it opens, and whatever
        // follows a level's end stays there until the next start.
        const std::size_t pass = data.passes.size();
        // Rows grow only as far as their event occurs; Finish pads them to a common length.
        if (counts.size() <= pass) {
            counts.resize(pass + 1, 0);
        }
        ++counts[pass];
    }

    void ReadAttribution() {
        const std::string file = PathOf(Sdk::LocalAttributionSdk::kStoreFileName);
        data.attribution = {file, StoreState::Kind::Read, {}};
        if (auto absent = AbsentState(file)) {
            data.attribution = *absent;
            return;
        }
        Engine::Result<Sdk::LocalAttributionStore> store = Sdk::LocalAttributionStore::OpenReadOnly(file);
        if (!store) {
            data.attribution = Damaged(file, store.ErrorMessage());
            return;
        }
        Engine::Result<Sdk::LocalAttributionStore::RevenueTotals> totals = store->ReadAdRevenueTotals();
        if (!totals) {
            data.attribution = Damaged(file, totals.ErrorMessage());
            return;
        }
        // Kept apart from data.revenue, which is summed from the analytics events, so the two
        // sources can be compared.
        data.attributionRevenueCalls = totals->calls;
        data.attributionRevenue = totals->revenue;
    }

    /// The engine log is the only record of the resolution changes and the ad load failures. It is
    /// read with the older file it rotated into (`mosquito.log.1`) before it. Its runs begin with the
    /// hub's start line; each run is matched with the session whose first event follows that line
    /// (the lines' times against the events'), or, for a log whose lines carry no time, the n-th run
    /// with the n-th session.
    void ReadLog() {
        const std::string file = PathOf("mosquito.log");
        data.log = {file, StoreState::Kind::Read, {}};
        if (auto absent = AbsentState(file)) {
            data.log = *absent;
            return;
        }
        std::vector<std::string> lines;
        const std::string older = file + ".1";
        // The older file comes first so that the lines stay in time order, on which the run
        // matching relies. Its absence is normal and is skipped, while a failure to open or read
        // either file drops the log altogether.
        for (const std::string& path : {older, file}) {
            if (path == older && AbsentState(path)) {
                continue;
            }
            std::ifstream in(path, std::ios::binary);
            if (!in) {
                data.log = Damaged(path, "cannot open " + path);
                return;
            }
            for (std::string line; std::getline(in, line);) {
                lines.push_back(std::move(line));
            }
            if (in.bad()) {
                data.log = Damaged(path, "reading " + path + " failed");
                return;
            }
        }
        // RunBases must recognise a start line by the same test as the loop below, since the loop
        // takes one entry for each start line it meets.
        const std::vector<std::int64_t> runBases = RunBases(lines);
        // The number of runs begun so far; 0 means that no start line has been met yet.
        std::size_t run = 0;
        std::int64_t base = 0;
        std::int64_t endsInRun = 0;
        std::int64_t startsInRun = 0;
        std::int64_t passesSeen = 0;
        bool runStartApplied = false;
        for (const std::string& line : lines) {
            std::string_view text = Engine::Log::WithoutTime(line); // the file's lines begin with their time
            if (!text.starts_with("[Info] ")) {
                continue;
            }
            text.remove_prefix(7);
            if (text.starts_with(kRunStart)) {
                // `run` is still the index of this run here and is raised afterwards. A run
                // without a matching session takes the number of level ends read so far as its
                // base.
                base = runBases[run] >= 0 ? runBases[run] : passesSeen;
                ++run;
                endsInRun = 0;
                startsInRun = 0;
                runStartApplied = false;
            } else if (run == 0) {
                continue; // the end of a run whose start rotated out of the log: its passes are unknown
            } else if (const auto level = LevelBegun(text)) {
                // The n-th level of a run is the pass of the session's n-th level start.
                const auto pass = static_cast<std::size_t>(base + startsInRun++);
                if (pass < data.passes.size()) {
                    data.passes[pass].level = *level;
                }
            } else if (text.starts_with("LevelEnd: t=") || text.starts_with("LevelFail: t=")) {
                // Ends, not starts, move the pass number used for resolution changes and load
                // failures. A change logged between two levels thus counts for the level about to
                // begin.
                ++endsInRun;
                ++passesSeen;
            } else if (text.starts_with("SetReso: ")) {
                // Only a run's first SetReso line, and only if no decision came before it, gives
                // the start-up configuration. Later ones are passed over, as the decision lines
                // already record the changes.
                if (!runStartApplied) {
                    runStartApplied = true;
                    if (auto applied = ParseApplied(text)) {
                        runStarts.emplace_back(base + endsInRun + 1, *applied);
                    }
                }
            } else if (text.starts_with("TryApplyResolution: ")) {
                runStartApplied = true;
                if (auto decision = ParseDecision(text)) {
                    // Pass numbers here count from 1. With a base of 4 and two levels ended in
                    // this run, the decision belongs to pass 4 + 2 + 1 = 7.
                    decision->pass = base + endsInRun + 1;
                    data.decisions.push_back(*decision);
                }
            } else if (text.starts_with("Interstitial Load Failed: ") ||
                       text.starts_with("Rewarded Load Failed: ")) {
                // The position is shared, so " t=" is looked for after the count. A number that
                // cannot be read becomes 0 and the failure is still counted.
                std::size_t at = 0;
                const auto count = NumberAfter(text, "Failed: ", at);
                const auto delay = NumberAfter(text, " t=", at);
                ++data.loadFailures;
                ReportData::AdMark mark;
                mark.kind = ReportData::AdMark::Kind::LoadFailed;
                mark.format = text.starts_with("Interstitial") ? "interstitial" : "rewarded";
                mark.failCount = static_cast<int>(count.value_or(0.0));
                mark.value = delay.value_or(0.0);
                const std::int64_t pass = base + endsInRun + 1;
                // The mark takes the play time at which its pass started. After the last stored
                // pass there is no such start, so the latest play time from the events is used.
                // The bounds are checked because the log may know more passes than the events do.
                mark.playTime = pass >= 1 && pass <= static_cast<std::int64_t>(data.passes.size())
                                    ? data.passes[static_cast<std::size_t>(pass - 1)].startPlayTime
                                    : playTime;
                data.adMarks.push_back(std::move(mark));
            }
        }
        if (run == 0) {
            data.log = {file, StoreState::Kind::Empty, file + " holds no run of the game"};
        }
    }

    /// For each run of `lines`, the index of its first pass among the events' passes; -1 for a run
    /// that stored no session.
    std::vector<std::int64_t> RunBases(const std::vector<std::string>& lines) const {
        std::vector<std::optional<std::int64_t>> runTimes; // milliseconds since the epoch
        for (const std::string& line : lines) {
            const std::string_view text = Engine::Log::WithoutTime(line);
            if (text.starts_with("[Info] ") && text.substr(7).starts_with(kRunStart)) {
                runTimes.push_back(Engine::Log::TimeOf(line));
            }
        }
        std::vector<std::int64_t> bases(runTimes.size(), -1);
        // A single start line without a time switches the whole log to matching by position. With
        // no runs at all this is true, and the loops below have nothing to fill.
        const bool timed =
            std::all_of(runTimes.begin(), runTimes.end(), [](const auto& t) { return t.has_value(); });
        if (!timed) {
            // Runs beyond the number of sessions keep -1.
            for (std::size_t run = 0; run < bases.size() && run < sessionFirstPass.size(); ++run) {
                bases[run] = sessionFirstPass[run];
            }
            return bases;
        }
        // A session belongs to the last run that started before its first event (the line's time is
        // cut to the millisecond); a run keeps the first of its sessions.
        std::size_t run = 0;
        // Runs and sessions are both in time order, so `run` only moves forward. With runs at 1000
        // and 5000 ms, a session whose first event is at 5000400 µs is cut to 5000 ms and goes to
        // the second run. Without the cut to whole milliseconds on both sides, close times could
        // not be compared fairly.
        for (std::size_t session = 0; session < sessionFirstTimeUs.size(); ++session) {
            const std::int64_t firstMs = sessionFirstTimeUs[session] / 1000;
            while (run + 1 < runTimes.size() && *runTimes[run + 1] <= firstMs) {
                ++run;
            }
            // A session older than the first logged run is skipped, since its run is no longer in
            // the log. The test for a negative base keeps the first session of a run when several
            // follow.
            if (!runTimes.empty() && *runTimes[run] <= firstMs && bases[run] < 0) {
                bases[run] = sessionFirstPass[session];
            }
        }
        return bases;
    }

    void Finish() {
        data.levelPasses = static_cast<std::int64_t>(data.passes.size());
        for (const ReportData::Pass& pass : data.passes) {
            // The comparisons add 0 or 1. Passes still Open count in neither total, so the two
            // need not add up to levelPasses.
            data.levelsCompleted += pass.outcome == ReportData::Pass::Outcome::Completed;
            data.levelsFailed += pass.outcome == ReportData::Pass::Outcome::Failed;
        }
        data.totalPlayTime = playTime;
        if (data.saveRecord) {
            // The saved record can be ahead of the last event, or the other way round; the larger
            // total is used.
            data.totalPlayTime = std::max(data.totalPlayTime, data.saveRecord->totalPlayTime);
            data.reviewAsked = data.reviewAsked || data.saveRecord->reviewRequested;
        }

        // The configuration of each pass: a run's start-up configuration, then its changes in order.
        std::size_t nextStart = 0;
        std::size_t nextDecision = 0;
        std::optional<ReportData::Resolution> current;
        // Both lists are walked once, each with its own cursor, which relies on their entries
        // being in pass order. A pass without an entry inherits the configuration before it, and
        // passes before the first entry have none. With a start at pass 1 of 250 dpi and a change
        // at pass 3 to 227.27, passes 1 and 2 get 250 and pass 3 onwards 227.27.
        for (std::size_t i = 0; i < data.passes.size(); ++i) {
            const auto pass = static_cast<std::int64_t>(i + 1);
            while (nextStart < runStarts.size() && runStarts[nextStart].first <= pass) {
                current = runStarts[nextStart++].second;
            }
            while (nextDecision < data.decisions.size() && data.decisions[nextDecision].pass <= pass) {
                current = data.decisions[nextDecision++].to;
            }
            data.passes[i].resolution = current;
        }

        // The load failures from the log were appended after the marks from the events, so they
        // have to be sorted in. At equal play times the marks from the events stay first.
        std::stable_sort(data.adMarks.begin(), data.adMarks.end(),
                         [](const auto& a, const auto& b) { return a.playTime < b.playTime; });
        data.errors = ByCount(errors);
        data.exceptions = ByCount(exceptions);

        // Names in the order of their counts, each row as long as the passes.
        std::vector<std::size_t> order(names.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        auto total = [this](std::size_t i) {
            std::int64_t sum = 0;
            for (const std::int32_t n : perPass[i]) {
                sum += n;
            }
            return sum;
        };
        // Summed once up front, so that the sort does not add up whole rows at each comparison.
        std::vector<std::int64_t> totals(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            totals[i] = total(i);
        }
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return totals[a] > totals[b]; });
        for (const std::size_t i : order) {
            data.eventCounts.emplace_back(names[i], totals[i]);
            // One column more than there are passes, for column 0. With three passes, a row [0, 2]
            // becomes [0, 2, 0, 0]. The row is then moved out, so perPass must not be read after
            // this loop.
            perPass[i].resize(data.passes.size() + 1, 0);
            data.eventsPerPass.push_back(std::move(perPass[i]));
        }
    }

    ReportData data;
    // The last total_play_time seen, in seconds. Once the events are read it is the play time at
    // the end of the stored data.
    double playTime = 0.0;
    // This list and the next two run in parallel: entry n of each describes the n-th session in
    // the order of the events.
    std::vector<std::int64_t> sessionIds;
    std::vector<std::int64_t> sessionFirstPass;
    std::vector<std::int64_t> sessionFirstTimeUs;
    // The pass, counted from 1, from which a run's start-up configuration applies, in the order of
    // the log.
    std::vector<std::pair<std::int64_t, ReportData::Resolution>> runStarts;
    // Counts by message text; an event without the text parameter is counted under the empty
    // string.
    std::map<std::string, std::int64_t> errors;
    std::map<std::string, std::int64_t> exceptions;
    std::unordered_map<std::string, std::size_t> nameIndex;
    std::vector<std::string> names;
    // One row per event name, at the index given by nameIndex, with one column per pass after
    // column 0.
    std::vector<std::vector<std::int32_t>> perPass;
};

} // namespace

// `errors` holds one entry per distinct message, so the counts are added up; the size of the list
// would give only the number of different messages.
std::int64_t ReportData::ErrorEvents() const {
    std::int64_t sum = 0;
    for (const auto& [message, count] : errors) {
        sum += count;
    }
    return sum;
}

std::int64_t ReportData::ExceptionEvents() const {
    std::int64_t sum = 0;
    for (const auto& [message, count] : exceptions) {
        sum += count;
    }
    return sum;
}

// None when there is no play time, since a rate would divide by zero. 12 interstitials in 1800
// seconds give 12 * 3600 / 1800 = 24 per hour.
std::optional<double> ReportData::InterstitialsPerHour() const {
    if (totalPlayTime <= 0.0) {
        return std::nullopt;
    }
    return static_cast<double>(interstitialsShown) * 3600.0 / totalPlayTime;
}

// Based on the revenue in the analytics events, not on the attribution store's total. It follows
// the same rule for missing play time.
std::optional<double> ReportData::RevenuePerHour() const {
    if (totalPlayTime <= 0.0) {
        return std::nullopt;
    }
    return revenue * 3600.0 / totalPlayTime;
}

// Missing and Empty do not count as damage, so a folder with no data yet gives false.
bool ReportData::AnyDamaged() const {
    for (const StoreState* state : {&analytics, &attribution, &settings, &log}) {
        if (state->kind == StoreState::Kind::Damaged) {
            return true;
        }
    }
    return false;
}

// Each call uses a fresh Gatherer, so no counts carry over from an earlier one.
ReportData ReportData::Gather(const std::string& dataDirectory) {
    return Gatherer(dataDirectory).Run();
}

} // namespace App
