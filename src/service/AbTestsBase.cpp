/*
 * Builds the table of A/B tests by index. CreateEntries empties the list, lets the derived class
 * fill it through Set, which ends in Add or UnknownPrefix, and then lays the entries out in slots
 * and logs the result.
 */
#include "service/AbTestsBase.h"

#include "platform/core/Log.h"
#include "platform/core/StackTrace.h"

#include <fmt/format.h>

#include <algorithm>

namespace Quelt::HyperCasual {

std::vector<std::optional<AbTestEntry>> AbTestsBase::CreateEntries() {
    // Without this, a second call would find every prefix already present and log each as a
    // duplicate.
    entries.clear();
    OnCreateEntries();
    return ExtractActiveEntries();
}

void AbTestsBase::Add(int index, const std::string& prefix, std::vector<std::string> values) {
    const bool present =
        std::any_of(entries.begin(), entries.end(), [&](const auto& entry) { return entry.first == prefix; });
    if (present) {
        log.Error("AbTestsBase.Set: the test \"" + prefix + "\" is already set; the second one is left out");
        return;
    }
    entries.emplace_back(prefix, AbTestEntry(index, prefix, std::move(values)));
}

void AbTestsBase::UnknownPrefix(const std::string& prefix) {
    log.Error("AbTestsBase.Set: \"" + prefix + "\" names no test of the table's enumeration; it is left out");
}

std::vector<std::optional<AbTestEntry>> AbTestsBase::ExtractActiveEntries() {
    int maxIndex = -1;
    for (const auto& [prefix, entry] : entries) {
        maxIndex = std::max(maxIndex, entry.index);
    }
    if (maxIndex >= 100) {
        log.Write(Engine::LogType::Exception, "AB Test index over 100. BUG!", Engine::StackTrace::Current());
        // Gives zero slots below, so the loop skips every entry.
        maxIndex = -1;
    }
    // Indices 0 and 2 give three slots, with slot 1 empty; no entries give none.
    std::vector<std::optional<AbTestEntry>> slots(static_cast<std::size_t>(maxIndex + 1));
    for (const auto& [prefix, entry] : entries) {
        if (entry.index < 0 || entry.index >= static_cast<int>(slots.size())) {
            continue;
        }
        auto& slot = slots[static_cast<std::size_t>(entry.index)];
        // A test with fewer than two values offers no choice, so it yields its slot to any later
        // entry with that index. Once a holder has two or more, it stays.
        if (!slot || slot->values.size() < 2) {
            slot = entry;
        } else if (entry.values.size() < 2) {
            continue;
        } else {
            log.Write(Engine::LogType::Exception,
                      fmt::format("AB Test Index Duplication: {0}: {1} and {2} values:{3}", entry.index,
                                  slot->prefix, entry.prefix, entry.values.size()),
                      Engine::StackTrace::Current());
        }
    }
    std::string text = "[Active AB Tests]";
    for (std::size_t i = 0; i < slots.size(); ++i) {
        text += fmt::format("\n{0}\t{1}", i, slots[i] ? slots[i]->prefix : std::string());
    }
    log.Info(text);
    return slots;
}

} // namespace Quelt::HyperCasual
