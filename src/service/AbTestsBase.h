#pragma once

#include "service/AbTestEntry.h"
#include "service/AbTestValueList.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {
class Log;
}

namespace Quelt::HyperCasual {

/// The names of an enumeration's members, which a game's test table provides for its enumeration of
/// tests: C++ cannot list an enumeration's members, so the table is written next to the enumeration.
///
///     enum class GameTests { speed = 0, colors = 2 };
///     template <> struct AbTestNames<GameTests> {
///         static constexpr std::pair<std::string_view, GameTests> entries[] = {
///             {"speed", GameTests::speed}, {"colors", GameTests::colors}};
///     };
template <class T> struct AbTestNames;

/// Base of a game's table of A/B tests: the game calls Set for each test in OnCreateEntries, and
/// reads its assigned groups in FetchAssigned.
class AbTestsBase {
public:
    explicit AbTestsBase(Engine::Log& log)
        : log(log) {}
    virtual ~AbTestsBase() = default;

    virtual void FetchAssigned(const AbTestValueList& values) = 0;

    /// Fresh entries from OnCreateEntries, laid out by index (see ExtractActiveEntries).
    std::vector<std::optional<AbTestEntry>> CreateEntries();

    /// The entries in an array indexed by test index; empty slots where no test has that index.
    /// An index of 100 or more anywhere makes the result empty, and two entries with two or more
    /// values on one index keep the first; both are logged as exceptions.
    std::vector<std::optional<AbTestEntry>> ExtractActiveEntries();

protected:
    virtual void OnCreateEntries() = 0;

    /// Adds the test named `prefix`, whose index is the value of the member of T with that name. A
    /// prefix that names no member of T, or one already added, is logged as an error and left out.
    template <class T> void Set(const std::string& prefix, std::vector<std::string> values) {
        for (const auto& [name, member] : AbTestNames<T>::entries) {
            if (name == prefix) {
                Add(static_cast<int>(member), prefix, std::move(values));
                return;
            }
        }
        UnknownPrefix(prefix);
    }

private:
    void Add(int index, const std::string& prefix, std::vector<std::string> values);
    void UnknownPrefix(const std::string& prefix);

    Engine::Log& log;
    /// Insertion order matters, and a game has few tests: a vector of (prefix, entry) pairs.
    std::vector<std::pair<std::string, AbTestEntry>> entries;
};

} // namespace Quelt::HyperCasual
