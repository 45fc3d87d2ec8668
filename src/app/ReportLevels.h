#pragma once

#include "app/ReportData.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace App {

/// The report's figures of one level, over every pass that played it.
struct LevelSummary {
    /// The level's name; kUnnamed for the passes whose level the log does not name.
    std::string name;
    std::int64_t passes = 0;
    std::int64_t completions = 0;
    std::int64_t failures = 0;
    /// Over the completed passes (a failure's time is the time it was given, not a time it took); none
    /// without a completion that has its time.
    std::optional<double> meanTime = {};
    std::optional<double> bestTime = {};

    static constexpr const char* kUnnamed = "(level not named in the log)";
};

/// One summary per level name, in the order the names were first played. Passes still open (cut short
/// by the end of a run, or reset) count as passes only.
std::vector<LevelSummary> SummariseLevels(const std::vector<ReportData::Pass>& passes);

} // namespace App
