/*
 * Turns the gathered figures into one HTML page that carries its own style, script and data.
 * Render appends the tables straight to the page text and collects the plot data beside them as a
 * JSON object of column arrays, which the embedded script draws with uPlot. A plot has three parts
 * that must agree: the element id given to PlotBlock, the JSON key, and the column order of its
 * Table, which the script addresses by position. The scripts go in last, because they look up
 * elements and data as they run.
 */
#include "app/ReportPage.h"

#include "app/ReportAssets.h"
#include "app/ReportLevels.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string_view>

namespace App {

namespace {

// Marks a cell without a value. NaN compares unequal to itself, so code that looks for it must use
// std::isnan, as Thinned does.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
/// Event names that get a series of their own in the events-per-pass plot; the rest add up to "other".
constexpr std::size_t kEventSeries = 8;

void Append(std::string& out, std::string_view text) {
    out.append(text);
}

// Makes text fit for element content and double-quoted attributes. Bytes outside the four special
// characters pass unchanged, so UTF-8 text survives. Apply it once per value: a second pass would
// escape the ampersands of the first and show the entities literally.
std::string Escape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

/// A JSON string literal that is also safe inside a script element.
std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // Plain char may be signed, and a UTF-8 byte such as 0xC3 would then be -61 and pass the
        // control character test below; as unsigned it is 195 and is copied as it stands.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || c == '<' || c == '>' || c == '&') {
            fmt::format_to(std::back_inserter(out), "\\u{:04x}", static_cast<unsigned>(byte));
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

// Writes a number with seven significant digits, so 1234.56789 becomes 1234.568. JSON has no form
// for NaN or infinity; both become null, which the plots take as a missing point.
void AppendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    fmt::format_to(std::back_inserter(out), "{:.7g}", value);
}

void AppendArray(std::string& out, const std::vector<double>& values) {
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        AppendNumber(out, values[i]);
    }
    out += ']';
}

/// Columns that share one x column; a missing value is NaN (null in the page).
struct Table {
    std::vector<double> x;
    std::vector<std::vector<double>> columns;

    explicit Table(std::size_t count)
        : columns(count) {}

    // Appends one row. The list must have exactly one value per column: fewer would leave columns
    // of unequal length, and more would index past the last column.
    void Add(double xValue, std::initializer_list<double> values) {
        x.push_back(xValue);
        std::size_t i = 0;
        for (const double value : values) {
            columns[i++].push_back(value);
        }
    }

    /// At most `limit` rows: per bucket of rows, one row of minima at the bucket's first x and one of
    /// maxima at its last x, so that the envelope of every column stays as it was.
    Table Thinned(std::size_t limit) const {
        // A limit below 4 switches thinning off, which also keeps the bucket count from being zero
        // in the division below.
        if (x.size() <= limit || limit < 4) {
            return *this;
        }
        // Each bucket gives two rows. Rounding the bucket size up keeps the result within the
        // limit: 1000 rows with a limit of 300 aim at 150 buckets, so the size is 7, 143 buckets
        // are filled and 286 rows come out.
        const std::size_t buckets = limit / 2;
        const std::size_t size = (x.size() + buckets - 1) / buckets;
        Table thinned(columns.size());
        for (std::size_t begin = 0; begin < x.size(); begin += size) {
            const std::size_t end = std::min(begin + size, x.size());
            thinned.x.push_back(x[begin]);
            thinned.x.push_back(x[end - 1]);
            for (std::size_t c = 0; c < columns.size(); ++c) {
                // NaN until the first value of the bucket is seen, so a column without a value
                // there stays missing. The columns of one output row may come from different
                // source rows.
                double low = kNone;
                double high = kNone;
                for (std::size_t i = begin; i < end; ++i) {
                    const double value = columns[c][i];
                    if (std::isnan(value)) {
                        continue;
                    }
                    low = std::isnan(low) ? value : std::min(low, value);
                    high = std::isnan(high) ? value : std::max(high, value);
                }
                thinned.columns[c].push_back(low);
                thinned.columns[c].push_back(high);
            }
        }
        return thinned;
    }

    // Writes x as the first array, so column c of the table is element c + 1 in the page, and a
    // table of 7 columns arrives as eight arrays.
    void AppendJson(std::string& out) const {
        out += '[';
        AppendArray(out, x);
        for (const auto& column : columns) {
            out += ',';
            AppendArray(out, column);
        }
        out += ']';
    }
};

std::string Duration(double seconds) {
    const auto whole = static_cast<long long>(std::llround(seconds));
    return fmt::format("{}:{:02}:{:02} ({:.1f} s)", whole / 3600, (whole / 60) % 60, whole % 60, seconds);
}

// Four decimals, because the revenue of a single impression can be well under a cent: 0.0012 would
// read as 0.00 with two.
std::string Money(double usd) {
    return fmt::format("${:.4f}", usd);
}

// The word serves both as visible text and as the row's class in the stores table, where kStyle
// colours the damaged rows. The return after the switch covers a value outside the enumerators.
std::string_view KindText(ReportData::StoreState::Kind kind) {
    switch (kind) {
    case ReportData::StoreState::Kind::Read:
        return "read";
    case ReportData::StoreState::Kind::Missing:
        return "missing";
    case ReportData::StoreState::Kind::Empty:
        return "empty";
    case ReportData::StoreState::Kind::Damaged:
        return "damaged";
    }
    return "";
}

// Escapes label, value and note itself, so callers pass plain text; markup passed in would be
// shown literally. An empty note still gives a cell, which keeps the three columns aligned.
void Row(std::string& out, std::string_view label, std::string_view value, std::string_view note = {}) {
    fmt::format_to(std::back_inserter(out), "<tr><th>{}</th><td>{}</td><td class=\"note\">{}</td></tr>\n",
                   Escape(label), Escape(value), Escape(note));
}

void StoresSection(std::string& out, const ReportData& data) {
    Append(out, "<h2>Stores</h2>\n<table class=\"stores\">\n");
    for (const ReportData::StoreState* state :
         {&data.analytics, &data.attribution, &data.settings, &data.log}) {
        fmt::format_to(std::back_inserter(out),
                       "<tr class=\"{0}\"><th>{1}</th><td>{0}</td><td class=\"note\">{2}</td></tr>\n",
                       KindText(state->kind), Escape(state->file), Escape(state->message));
    }
    Append(out, "</table>\n");
}

void SummarySection(std::string& out, const ReportData& data) {
    Append(out, "<h2>Summary</h2>\n<table class=\"summary\" id=\"summary\">\n");
    Row(out, "Installs", std::to_string(data.installs), "first opens that found no save record");
    Row(out, "Sessions", std::to_string(data.sessions), "runs of the game (\"qe_session_start\")");
    Row(out, "Level passes", std::to_string(data.levelPasses),
        fmt::format("{} completed, {} failed", data.levelsCompleted, data.levelsFailed));
    Row(out, "Total play time", Duration(data.totalPlayTime), "ads not counted");
    const auto perHour = data.InterstitialsPerHour();
    Row(out, "Interstitials shown", std::to_string(data.interstitialsShown),
        perHour ? fmt::format("{:.2f} per hour of play; counted from their paid impressions", *perHour)
                : std::string("counted from their paid impressions"));
    Row(out, "Interstitials due but not loaded", std::to_string(data.interstitialsNotReady),
        "\"qe_interstitial_not_ready\"");
    Row(out, "Rewarded ads shown", std::to_string(data.rewardedShown), "counted from their paid impressions");
    Row(out, "Banner impressions paid", std::to_string(data.bannerImpressions));
    Row(out, "Ad clicks", std::to_string(data.adClicks), "\"qe_ad_click\"");
    Row(out, "Ad load failures", std::to_string(data.loadFailures), "from the log");
    const auto revenuePerHour = data.RevenuePerHour();
    Row(out, "Revenue", Money(data.revenue),
        fmt::format("{}; the attribution SDK received {} ad revenue calls, {}",
                    revenuePerHour ? Money(*revenuePerHour) + " per hour of play"
                                   : std::string("no play time"),
                    data.attributionRevenueCalls, Money(data.attributionRevenue)));
    // Three cases: asked at a known play time, asked without one, and not asked. In the middle
    // case the note explains that the flag comes from the save record and no event gives the time.
    Row(out, "Store review",
        data.reviewAsked
            ? (data.reviewPlayTime ? "asked at " + Duration(*data.reviewPlayTime) : std::string("asked"))
            : std::string("not asked"),
        data.reviewAsked && !data.reviewPlayTime
            ? "the save record says so; no \"qe_store_review\" event is stored"
            : "");
    Row(out, "Errors (\"qe_error\")", std::to_string(data.ErrorEvents()));
    Row(out, "Exceptions (\"qe_exception\")", std::to_string(data.ExceptionEvents()));
    Row(out, "Events", std::to_string(data.events));
    Append(out, "</table>\n");

    for (const auto& [title, list] :
         {std::pair{"Errors", &data.errors}, std::pair{"Exceptions", &data.exceptions}}) {
        if (list->empty()) {
            continue;
        }
        fmt::format_to(std::back_inserter(out), "<h3>{}</h3>\n<table class=\"messages\">\n", title);
        for (const auto& [message, count] : *list) {
            fmt::format_to(std::back_inserter(out),
                           "<tr><td class=\"count\">{}</td><td><code>{}</code></td></tr>\n", count,
                           Escape(message));
        }
        Append(out, "</table>\n");
    }
}

std::string Seconds(const std::optional<double>& seconds) {
    return seconds ? fmt::format("{:.2f} s", *seconds) : std::string("–");
}

void LevelsSection(std::string& out, const ReportData& data) {
    const std::vector<LevelSummary> levels = SummariseLevels(data.passes);
    if (levels.empty()) {
        return;
    }
    Append(out, "<h2>Levels</h2>\n<table class=\"levels\" id=\"levels\">\n<tr><th>Level</th><th>Passes</th>"
                "<th>Completed</th><th>Failed</th><th>Mean</th><th>Best</th></tr>\n");
    for (const LevelSummary& level : levels) {
        // The failure count gets the extra class "failed" when it is above zero, which the style
        // shows in red; a zero stays plain.
        fmt::format_to(
            std::back_inserter(out),
            "<tr><th>{}</th><td class=\"count\">{}</td><td class=\"count\">{}</td>"
            "<td class=\"count{}\">{}</td><td class=\"count\">{}</td><td class=\"count\">{}</td></tr>\n",
            Escape(level.name), level.passes, level.completions, level.failures > 0 ? " failed" : "",
            level.failures, Seconds(level.meanTime), Seconds(level.bestTime));
    }
    Append(out, "</table>\n<p class=\"note\">Levels by the name the log gives each pass, in the order first "
                "played. Mean and best are the game seconds of the completed passes; a pass still "
                "open (reset, or cut short by the end of a run) counts as a pass only.</p>\n");
}

void ResolutionSection(std::string& out, const ReportData& data) {
    Append(out, "<h2>Resolution scaling</h2>\n<table class=\"summary\">\n");
    Row(out, "Changes applied", std::to_string(data.decisions.size()), "from the log");
    // The changes come from the log and the rows below from the save record, so either may be
    // there without the other. Without a record the note carries the settings store's message.
    if (data.saveRecord) {
        const ReportData::SaveRecord& record = *data.saveRecord;
        Row(out, "Configuration now",
            fmt::format("{:.1f} dpi, MSAA {}, cascades {}", record.resolution.dpi, record.resolution.msaa,
                        record.resolution.cascades ? "on" : "off"),
            "save record");
        Row(out, "Learned fps per dpi", fmt::format("{:.6g}", record.dFpsPerReso),
            "save record (dFpsPerReso)");
        Row(out, "Frame rate at the last decision", fmt::format("{:.2f} fps", record.prevFps),
            "save record (prevFps)");
    } else {
        Row(out, "Save record", "none", data.settings.message);
    }
    Append(out, "</table>\n<p class=\"note\">Not recorded: decisions that kept the configuration (the log "
                "has only the changes) and the course of the learned fps per dpi (the save record keeps its "
                "latest value only).</p>\n");
}

// Writes the empty chart element that the script fills. The id must be the one kScript passes to
// make, which returns quietly when no element has it, so a mismatch just leaves the plot out.
std::string PlotBlock(std::string_view id, std::string_view title, std::string_view note) {
    return fmt::format("<section class=\"plot\"><h3>{}</h3><div id=\"{}\" class=\"chart\"></div>"
                       "<p class=\"note\">{}</p></section>\n",
                       Escape(title), id, Escape(note));
}

/// Per pass: level time, fps, dpi, MSAA, cascades and the fps of a change applied in it.
Table PassTable(const ReportData& data) {
    // Indexed by the 1-based pass number, hence one slot more than there are passes; slot 0 stays
    // unused. A decision outside the known passes is dropped, and with several in one pass the
    // last one wins.
    std::vector<double> decisionFps(data.passes.size() + 1, kNone);
    for (const ReportData::Decision& decision : data.decisions) {
        if (decision.pass >= 1 && decision.pass <= static_cast<std::int64_t>(data.passes.size())) {
            decisionFps[static_cast<std::size_t>(decision.pass)] = decision.fps;
        }
    }
    // The script picks these columns by position: p[1] is the level time and p[7] the failed
    // passes, so inserting a column in between shifts what the plots show.
    Table table(7);
    for (std::size_t i = 0; i < data.passes.size(); ++i) {
        const ReportData::Pass& pass = data.passes[i];
        const auto& resolution = pass.resolution;
        const bool failed = pass.outcome == ReportData::Pass::Outcome::Failed;
        // The cascades flag becomes 1 or 0 so that it can share an axis with the MSAA samples. The
        // last column puts a failed pass's dot on its level time, or at 0 when the time is
        // unknown.
        table.Add(static_cast<double>(i + 1),
                  {pass.levelTime.value_or(kNone), pass.fps.value_or(kNone),
                   resolution ? resolution->dpi : kNone,
                   resolution ? static_cast<double>(resolution->msaa) : kNone,
                   resolution ? (resolution->cascades ? 1.0 : 0.0) : kNone, decisionFps[i + 1],
                   failed ? pass.levelTime.value_or(0.0) : kNone});
    }
    return table;
}

/// The numbers of the failed passes, for the marks every plot over the passes draws; at most `limit`
/// (evenly picked), so that a long run's page stays small.
std::vector<double> FailedPasses(const ReportData& data, std::size_t limit) {
    std::vector<double> failed;
    for (std::size_t i = 0; i < data.passes.size(); ++i) {
        if (data.passes[i].outcome == ReportData::Pass::Outcome::Failed) {
            failed.push_back(static_cast<double>(i + 1));
        }
    }
    if (failed.size() <= limit || limit == 0) {
        return failed;
    }
    std::vector<double> picked;
    // A limit of 0 has already returned the full list. Multiplying before dividing spreads the
    // picks: 10 failures with a limit of 4 give the positions 0, 2, 5 and 7. The first failure is
    // kept, the last one may not be.
    for (std::size_t k = 0; k < limit; ++k) {
        picked.push_back(failed[k * failed.size() / limit]);
    }
    return picked;
}

/// The ad timeline over play time in minutes: one row per mark, its kind's column set to the kind's
/// line number, and the revenue so far.
Table AdTable(const ReportData& data, std::size_t limit) {
    // Keep at most `limit` marks of one kind: the first of each slice of the play time.
    const double span =
        data.adMarks.empty() ? 0.0 : data.adMarks.back().playTime - data.adMarks.front().playTime;
    // Relies on the marks being ordered by play time. With a span of 3600 s and a limit of 1200
    // the slice is 3 s: after a click kept at 10 s, one at 12 s is dropped and one at 13 s is
    // kept. A span of zero switches dropping off.
    const double slice = span > 0.0 ? span / static_cast<double>(limit) : 0.0;
    // One entry per mark kind. Minus infinity lets the first mark of a kind through, whatever its
    // play time.
    std::vector<double> lastKept(6, -std::numeric_limits<double>::infinity());
    Table table(7);
    double revenue = 0.0;
    for (const ReportData::AdMark& mark : data.adMarks) {
        // Summed before the test below can skip the mark, so the curve includes the revenue of
        // marks that are not drawn. For a load failure the value is a delay in seconds and must
        // stay out.
        if (mark.kind != ReportData::AdMark::Kind::LoadFailed) {
            revenue += mark.value;
        }
        const auto kind = static_cast<std::size_t>(mark.kind);
        if (slice > 0.0 && mark.playTime - lastKept[kind] < slice) {
            continue;
        }
        lastKept[kind] = mark.playTime;
        std::vector<double> row(7, kNone);
        row[kind] = static_cast<double>(kind + 1);
        row[6] = revenue;
        table.x.push_back(mark.playTime / 60.0);
        for (std::size_t c = 0; c < 7; ++c) {
            table.columns[c].push_back(row[c]);
        }
    }
    return table;
}

// One row per load failure, with the retry delay in the interstitial or the rewarded column; a
// format other than "interstitial" counts as rewarded. Thinning keeps the smallest and largest
// delay of a bucket, so the peaks of the back-off remain.
Table FailureTable(const ReportData& data, std::size_t limit) {
    Table table(2);
    for (const ReportData::AdMark& mark : data.adMarks) {
        if (mark.kind == ReportData::AdMark::Kind::LoadFailed) {
            const bool interstitial = mark.format == "interstitial";
            table.Add(mark.playTime / 60.0,
                      {interstitial ? mark.value : kNone, interstitial ? kNone : mark.value});
        }
    }
    return table.Thinned(limit);
}

// Fills names with the labels in column order; it must come in empty, since its length sizes the
// table. As eventCounts is sorted by frequency, with 11 different names the eight most frequent
// have their own column and the other three are summed in a ninth.
Table EventTable(const ReportData& data, std::vector<std::string>& names) {
    const std::size_t shown = std::min(kEventSeries, data.eventCounts.size());
    const bool other = data.eventCounts.size() > shown;
    for (std::size_t i = 0; i < shown; ++i) {
        names.push_back(data.eventCounts[i].first);
    }
    if (other) {
        names.emplace_back("other");
    }
    Table table(names.size());
    // One more than the level passes, because row 0 holds the events before the first level start.
    const std::size_t passes = data.passes.size() + 1;
    for (std::size_t pass = 0; pass < passes; ++pass) {
        table.x.push_back(static_cast<double>(pass));
        double rest = 0.0;
        // eventsPerPass has its rows in the order of eventCounts, so the same index tells whether
        // a name has its own column or goes into the rest. Passes beyond the end of a row count as
        // zero.
        for (std::size_t n = 0; n < data.eventsPerPass.size(); ++n) {
            const auto& counts = data.eventsPerPass[n];
            const double count = pass < counts.size() ? counts[pass] : 0.0;
            if (n < shown) {
                table.columns[n].push_back(count);
            } else {
                rest += count;
            }
        }
        if (other) {
            table.columns[shown].push_back(rest);
        }
    }
    return table;
}

// The class names are those of the markup written by the sections. Render adds this after uPlot's
// style, so these rules win where both are equally specific. Tables scroll inside themselves, so a
// wide one does not widen the page. The report-status element is hidden, but its text stays in the
// document.
constexpr std::string_view kStyle = R"(
body { font: 14px/1.4 system-ui, sans-serif; margin: 24px auto; max-width: 1240px; color: #222; padding: 0 12px; }
table { display: block; max-width: 100%; overflow-x: auto; } code { overflow-wrap: anywhere; }
td.failed { color: #d62728; font-weight: 600; }

h1 { font-size: 22px; margin-bottom: 4px; } h2 { font-size: 18px; margin-top: 28px; border-bottom: 1px solid #ddd; }
h3 { font-size: 15px; margin: 18px 0 6px; }
table { border-collapse: collapse; margin: 6px 0; }
th, td { text-align: left; padding: 3px 12px 3px 0; vertical-align: top; }
table.summary th { font-weight: 600; white-space: nowrap; }
td.note, p.note, .sub { color: #666; } td.count { text-align: right; font-variant-numeric: tabular-nums; }
tr.damaged td, tr.damaged th { color: #b00020; } .notice { background: #fff4e5; border: 1px solid #f0c36d; padding: 10px 14px; }
.alert { background: #fdecea; border: 1px solid #e57373; padding: 10px 14px; }
section.plot { margin: 10px 0 24px; } .chart { width: 100%; min-height: 40px; }
#report-status { display: none; }
td.count { white-space: nowrap; } table.levels tr:first-child th:not(:first-child) { text-align: right; }
/* A phone's window: a summary row's note goes under its figure, the level table tightens. */
@media (max-width: 600px) {
  body { margin: 12px auto; padding: 0 8px; } th, td { padding-right: 8px; }
  table.summary tr { display: grid; grid-template-columns: minmax(0, 12em) 1fr; column-gap: 8px; }
  table.summary td.note { grid-column: 1 / -1; padding: 0 0 6px 0; }
  table.summary th { white-space: normal; }
  table.levels { font-size: 12px; } table.levels th, table.levels td { padding-right: 5px; }
  table.levels th { overflow-wrap: anywhere; }
}
)";

/// The page's own script: draws the plots from `D` and then writes what it drew into #report-status.
constexpr std::string_view kScript = R"(
(function () {
  const errors = window.reportErrors;
  const plots = [];
  // As wide as its column, down to a phone's: the page fits a 420 px window.
  const widthOf = (el) => Math.max(260, Math.min(1200, el.clientWidth || 900));
  function make(id, opts, data) {
    const el = document.getElementById(id);
    if (!el) return;
    try {
      // The legend lists every series with its colour at all times, not only the values under the cursor.
      plots.push(new uPlot(Object.assign({ width: widthOf(el), height: 300, legend: { live: false } }, opts),
        data, el));
    } catch (e) { errors.push(id + ': ' + e.message); }
  }
  window.addEventListener('resize', () => plots.forEach(u => {
    const el = u.root.parentNode;
    if (el) u.setSize({ width: widthOf(el), height: 300 });
  }));
  const line = (label, stroke, scale, extra) =>
    Object.assign({ label: label, stroke: stroke, width: 2, scale: scale, points: { show: false } }, extra || {});
  const dots = (label, color, scale, size) => ({ label: label, stroke: color, fill: color, scale: scale,
    paths: () => null, points: { show: true, size: size || 7, stroke: color, fill: color } });
  const stepped = { paths: uPlot.paths.stepped({ align: 1 }) };
  const x = (label) => ({ label: label });
  // Passes are counted: ticks only at whole numbers.
  const passAxis = (label) => ({ label: label, incrs: [1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 1e4, 2e4, 5e4, 1e5],
    values: (u, v) => v.map(n => Number.isInteger(n) ? String(n) : '') });
  const D = window.reportData;
  // Every plot over the passes marks the failed ones with a thin red line.
  const failureMarks = { hooks: { draw: [u => {
    const ctx = u.ctx;
    ctx.save();
    ctx.fillStyle = 'rgba(214, 39, 40, 0.45)';
    for (const pass of (D.failedPasses || [])) {
      const at = u.valToPos(pass, 'x', true);
      if (at >= u.bbox.left && at <= u.bbox.left + u.bbox.width) ctx.fillRect(Math.round(at) - 1, u.bbox.top, 2, u.bbox.height);
    }
    ctx.restore();
  }] } };

  if (D.passes) {
    const p = D.passes;
    make('plot-level-time', Object.assign({ scales: { x: { time: false } },
      axes: [passAxis('level pass'), { label: 'seconds' }],
      series: [{ label: 'pass' }, line('level time (s)', '#1f77b4', 'y'), dots('failed', '#d62728', 'y', 8)] },
      failureMarks), [p[0], p[1], p[7]]);
    make('plot-resolution', Object.assign({ scales: { x: { time: false }, aa: { range: [0, 4.5] },
        fps: { range: (u, lo, hi) => [0, Math.max(10, (hi || 0) * 1.15)] } },
      axes: [passAxis('level pass'), { label: 'dpi', scale: 'dpi' },
        { label: 'fps', scale: 'fps', side: 1, grid: { show: false } },
        { label: 'MSAA / cascades', scale: 'aa', side: 1, grid: { show: false } }],
      series: [{ label: 'pass' },
        line('fps (level)', '#2ca02c', 'fps', { width: 1 }),
        line('dpi', '#1f77b4', 'dpi', stepped),
        line('MSAA', '#ff7f0e', 'aa', stepped),
        line('cascades', '#9467bd', 'aa', stepped),
        dots('fps at a change', '#d62728', 'fps', 6)] }, failureMarks),
      [p[0], p[2], p[3], p[4], p[5], p[6]]);
  }
  if (D.ads) {
    const rows = ['', 'banner paid', 'interstitial shown', 'rewarded shown', 'not ready', 'click', 'load failed'];
    const colors = ['#7f7f7f', '#1f77b4', '#2ca02c', '#ff7f0e', '#9467bd', '#d62728'];
    const series = [{ label: 'play time (min)' }];
    for (let i = 1; i < rows.length; i++) series.push(dots(rows[i], colors[i - 1], 'row', 6));
    series.push(line('revenue so far (USD)', '#111', 'usd', { spanGaps: true }));
    make('plot-ads', { scales: { x: { time: false }, row: { range: [0.5, 6.5] } },
      axes: [x('total play time (minutes)'),
        { scale: 'row', size: 120, splits: () => [1, 2, 3, 4, 5, 6], values: (u, v) => v.map(n => rows[n] || '') },
        { label: 'USD', scale: 'usd', side: 1, grid: { show: false } }],
      series: series }, D.ads);
  }
  if (D.failures) {
    make('plot-failures', { scales: { x: { time: false } },
      axes: [x('total play time (minutes)'), { label: 'retry in (s)' }],
      series: [{ label: 'play time (min)' }, dots('interstitial', '#d62728', 'y'), dots('rewarded', '#ff7f0e', 'y')] },
      D.failures);
  }
  if (D.events) {
    const palette = ['#1f77b4', '#ff7f0e', '#2ca02c', '#d62728', '#9467bd', '#8c564b', '#e377c2', '#17becf', '#7f7f7f'];
    const series = [{ label: 'pass' }];
    D.eventNames.forEach((n, i) => series.push(line(n, palette[i % palette.length], 'y', { width: 1.5 })));
    make('plot-events', Object.assign({ scales: { x: { time: false } },
      axes: [passAxis('level pass (0: before the first level)'), { label: 'events' }], series: series }, failureMarks),
      D.events);
  }

  function check() {
    const pixels = plots.map(u => {
      try {
        const c = u.ctx.canvas;
        const d = u.ctx.getImageData(0, 0, c.width, c.height).data;
        let n = 0;
        // Coloured pixels: the series, not the grey axes and grid.
        for (let i = 0; i < d.length; i += 4) {
          if (d[i + 3] !== 0 && Math.max(d[i], d[i + 1], d[i + 2]) - Math.min(d[i], d[i + 1], d[i + 2]) > 40) n++;
        }
        return n;
      } catch (e) { errors.push('readback: ' + e.message); return -1; }
    });
    const status = document.getElementById('report-status');
    // What a person sees without hovering: the legend labels of each plot, and whether the page is wider
    // than its window.
    const legends = plots.map(u => u.root.querySelectorAll('.u-legend .u-series .u-label').length);
    const overflow = Math.max(0, document.documentElement.scrollWidth - window.innerWidth);
    // The level time plot's pass ticks and its red (failure) pixels.
    const first = plots.find(u => u.root.parentNode && u.root.parentNode.id === 'plot-level-time');
    const ticks = first ? (first.axes[0]._splits || []).join('|') : '';
    let red = 0;
    if (first) {
      const d = first.ctx.getImageData(0, 0, first.ctx.canvas.width, first.ctx.canvas.height).data;
      for (let i = 0; i < d.length; i += 4) if (d[i + 3] > 100 && d[i] > 150 && d[i + 1] < 110 && d[i + 2] < 110) red++;
    }
    status.textContent = 'plots=' + plots.length + ' expected=' + D.plotCount + ' pixels=' + pixels.join(',') +
      ' legends=' + legends.join(',') + ' overflow=' + overflow + ' width=' + window.innerWidth +
      ' passTicks=' + ticks + ' failureRed=' + red +
      ' errors=' + errors.length + (errors.length ? '\n' + errors.join('\n') : '');
    status.setAttribute('data-done', 'true');
  }
  setTimeout(check, 200);
})();
)";

} // namespace

std::string ReportPage::Render(const ReportData& data, const Settings& settings) {
    std::string out;
    // Room for the uPlot script plus an allowance for the rest, to save repeated regrowth; a
    // longer page still fits, as the string grows when needed.
    out.reserve(UplotScript().size() + 64 * 1024);
    Append(out, "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                "<title>Mosquito session report</title>\n");
    // Errors are collected from the first moment, so that the status names every one.
    Append(out, "<script>window.reportErrors = []; window.addEventListener('error', function (e) { "
                "window.reportErrors.push(String(e.message)); });</script>\n<style>");
    Append(out, UplotStyle());
    Append(out, kStyle);
    Append(out, "</style>\n</head>\n<body>\n<h1>Mosquito session report</h1>\n");
    fmt::format_to(std::back_inserter(out), "<p class=\"sub\">Data folder <code>{}</code>{}</p>\n",
                   Escape(data.dataDirectory),
                   settings.writtenAt.empty() ? "" : ", written " + Escape(settings.writtenAt));

    // Shown before the figures, as the sums alone do not tell that some of their input is absent.
    if (data.AnyDamaged()) {
        Append(out, "<p class=\"alert\" id=\"damaged\">A store could not be read completely; its figures are "
                    "missing or partial below. Nothing was repaired.</p>\n");
    }
    // Decides about the whole Plots part: without events no plot is drawn, even when the log
    // yields passes or ad marks. The tables are still written.
    const bool noEvents = data.events == 0;
    if (noEvents) {
        fmt::format_to(
            std::back_inserter(out),
            "<p class=\"notice\" id=\"no-events\">No analytics events are stored: {}. Run the game "
            "(for example <code>mosquito --headless --levels 100</code>) to fill the store.</p>\n",
            Escape(data.analytics.message.empty() ? "the store holds none" : data.analytics.message));
    }
    SummarySection(out, data);
    LevelsSection(out, data);

    // Each plot group adds its chart element, its key and its count together. A key left out is
    // undefined in the script, which then skips that plot. The pieces may end with a comma,
    // because plotCount follows in any case.
    std::string json = "{";
    int plotCount = 0;
    if (!noEvents) {
        Append(out, "<h2>Plots</h2>\n");
        if (!data.passes.empty()) {
            out += PlotBlock("plot-level-time", "Level time per pass",
                             "Game seconds of each level, from its end or fail event; failed passes are red "
                             "dots and red lines, here and in the other plots over the passes.");
            out += PlotBlock("plot-resolution", "Resolution over the passes",
                             "The configuration once each pass's decisions were taken (log), the frame rate "
                             "measured over each level (its average frame time) and the frame rate at each "
                             "applied change.");
            // One key feeds both plots over the passes, hence the count of 2 below. The failed
            // pass numbers travel apart from the table, because thinning moves rows to the ends of
            // their bucket while the red lines need the real pass number.
            json += "\"passes\":";
            PassTable(data).Thinned(settings.maxPlotPoints).AppendJson(json);
            json += ",\"failedPasses\":";
            AppendArray(json, FailedPasses(data, settings.maxPlotPoints));
            json += ',';
            plotCount += 2;
        }
        if (!data.adMarks.empty()) {
            out += PlotBlock("plot-ads", "Ad timeline over play time",
                             "Shows are counted from paid impressions and load failures come from the log, "
                             "placed at the start of their level pass. Ad loads, fills and closes are not "
                             "recorded by the game.");
            json += "\"ads\":";
            // AdTable limits the marks by itself. Thinned would merge marks of several kinds into
            // one row and shift them to the ends of their bucket.
            AdTable(data, settings.maxPlotPoints).AppendJson(json);
            json += ',';
            ++plotCount;
        }
        if (data.loadFailures > 0) {
            out += PlotBlock("plot-failures", "Ad load failures and their back-off",
                             "Each failure with the delay until the next load request (2, 4, 8, ... 64 s).");
            json += "\"failures\":";
            FailureTable(data, settings.maxPlotPoints).AppendJson(json);
            json += ',';
            ++plotCount;
        }
        // Filled by EventTable, so the table must be built before the names are written. Events
        // without any level pass still give a plot, with the single row of pass 0.
        std::vector<std::string> names;
        const Table events = EventTable(data, names).Thinned(settings.maxPlotPoints);
        out += PlotBlock("plot-events", "Events per type per level pass", "The most frequent event names.");
        json += "\"eventNames\":[";
        for (std::size_t i = 0; i < names.size(); ++i) {
            json += (i > 0 ? "," : "") + JsonString(names[i]);
        }
        json += "],\"events\":";
        events.AppendJson(json);
        json += ',';
        ++plotCount;
    }
    // The script reports this as expected next to the number of plots really drawn, so a failed
    // plot shows up as a difference. The doubled brace is the format's escape for the one that
    // closes the object; without events the result is {"plotCount":0}.
    fmt::format_to(std::back_inserter(json), "\"plotCount\":{}}}", plotCount);

    // From here on the tables no longer depend on the Plots part: changes and save record are
    // shown even when no events are stored.
    ResolutionSection(out, data);
    if (!data.eventCounts.empty()) {
        Append(out, "<h2>Events by name</h2>\n<table class=\"messages\">\n");
        for (const auto& [name, count] : data.eventCounts) {
            fmt::format_to(std::back_inserter(out),
                           "<tr><td class=\"count\">{}</td><td><code>{}</code></td></tr>\n", count,
                           Escape(name));
        }
        Append(out, "</table>\n");
    }
    StoresSection(out, data);

    // The order matters: the page's script runs as soon as it is parsed and then needs the status
    // element, the uPlot library and window.reportData. After 200 ms it writes plot counts,
    // coloured pixels and the collected errors into the status element and sets data-done, which
    // tells that the text is complete.
    Append(out, "<pre id=\"report-status\"></pre>\n<script>");
    Append(out, UplotScript());
    Append(out, "</script>\n<script>window.reportData = ");
    Append(out, json);
    Append(out, ";</script>\n<script>");
    // A plot whose construction throws is caught and noted in the errors, so the remaining plots
    // are still drawn.
    Append(out, kScript);
    Append(out, "</script>\n</body>\n</html>\n");
    return out;
}

} // namespace App
