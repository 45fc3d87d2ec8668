// A/B group drawing of the hub: one value per test, stored in the record as "prefix_value" at the
// test's index.
#include "platform/core/Runtime.h"
#include "service/SystemService.h"

namespace Quelt::HyperCasual {

void SystemService::InitializeAbTests(const std::optional<std::vector<std::optional<AbTestEntry>>>& entries) {
    if (entries) {
        for (const auto& entry : *entries) {
            InitializeAbTest(entry);
        }
    }
    saveData.testGroupAssigned = true;
    Save();
}

void SystemService::InitializeAbTest(const std::optional<AbTestEntry>& entry) {
    if (!entry) {
        return;
    }
    if (entry->values.empty()) {
        Runtime().Log().Error("SystemService.InitializeAbTest(): Entry has no value. index=" +
                              std::to_string(entry->index) + " prefix=" + entry->prefix);
        return;
    }
    auto& list = saveData.testGroupValues;
    while (list.size() < static_cast<std::size_t>(std::max(entry->index, 0))) {
        list.emplace_back();
    }
    const int choice = Runtime().Random().Range(0, static_cast<int>(entry->values.size()));
    list.push_back(entry->prefix + "_" + entry->values[static_cast<std::size_t>(choice)]);
}

} // namespace Quelt::HyperCasual
