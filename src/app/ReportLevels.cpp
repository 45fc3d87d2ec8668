/*
 * Folds the level passes into one summary per level name in a single walk, keeping time sums and
 * counts in side vectors that share each summary's position, and turns them into means at the end.
 */
#include "app/ReportLevels.h"

#include <algorithm>
#include <unordered_map>

namespace App {

std::vector<LevelSummary> SummariseLevels(const std::vector<ReportData::Pass>& passes) {
    std::vector<LevelSummary> levels;
    std::vector<double> timeSums;
    std::vector<std::int64_t> timed;
    std::unordered_map<std::string, std::size_t> index;
    for (const ReportData::Pass& pass : passes) {
        const std::string& name = pass.level.empty() ? std::string(LevelSummary::kUnnamed) : pass.level;
        // The candidate position is the current size, so a new name gets the slot pushed next; all
        // three vectors must grow together.
        const auto [found, added] = index.try_emplace(name, levels.size());
        if (added) {
            levels.push_back(LevelSummary{.name = name});
            timeSums.push_back(0.0);
            timed.push_back(0);
        }
        const std::size_t i = found->second;
        LevelSummary& level = levels[i];
        ++level.passes;
        if (pass.outcome == ReportData::Pass::Outcome::Failed) {
            ++level.failures;
        } else if (pass.outcome == ReportData::Pass::Outcome::Completed) {
            ++level.completions;
            if (pass.levelTime) {
                timeSums[i] += *pass.levelTime;
                ++timed[i];
                level.bestTime =
                    level.bestTime ? std::min(*level.bestTime, *pass.levelTime) : *pass.levelTime;
            }
        }
    }
    // A level without a timed completion keeps no mean, which also avoids dividing by zero.
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (timed[i] > 0) {
            levels[i].meanTime = timeSums[i] / static_cast<double>(timed[i]);
        }
    }
    return levels;
}

} // namespace App
