#pragma once

#include "platform/core/Random.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace Utilities {

namespace Detail {

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

/// Element types whose values can be empty references: raw pointers, and handle types that test
/// as false when empty and compare with nullptr (smart pointers, Engine::Ref, std::function).
/// Everything else is a value type, which is never empty.
template <class T>
concept NullableReference = std::is_pointer_v<T> || std::is_member_pointer_v<T> ||
    (!IsOptional<T>::value && !std::is_arithmetic_v<T> && std::is_constructible_v<bool, const T&> &&
     requires(const T& value) {
         { value == nullptr } -> std::convertible_to<bool>;
     });

} // namespace Detail

/// Stateless list operations over std::vector: functional-style queries, random sampling, queue and
/// set helpers. Callbacks are any callables. The walks from index 0 upward read the list's length
/// again before every step, so a callback that appends to or removes from the list it walks changes
/// how far the walk goes (the element reference it was handed is invalid after such a change, as
/// with any vector). "The default value" returned for an empty list is T{}: null for pointers and
/// handles, zero for numbers.
class ListUtilities {
public:
    ListUtilities() = delete;

    /// The result of DifferenceList: the elements that passed and those that did not, in order.
    template <class T> struct DifferenceListPair {
        std::vector<T> TrueList;
        std::vector<T> FalseList;
    };

    /// Removes and returns element 0; an empty list is left as it is and T{} is returned.
    template <class T> static T TryShiftQueue(std::vector<T>& list) {
        if (list.empty()) {
            return T{};
        }
        T first = std::move(list.front());
        list.erase(list.begin());
        return first;
    }

    /// Element 0, or T{} for an empty list.
    template <class T> static T First(const std::vector<T>& list) {
        return list.empty() ? T{} : list.front();
    }

    /// The last element, or T{} for an empty list.
    template <class T> static T Last(const std::vector<T>& list) { return list.empty() ? T{} : list.back(); }

    /// True at the first element that passes (the rest are not visited); false for an empty list.
    template <class T, class Func> static bool Some(const std::vector<T>& list, Func&& validateFunc) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (std::invoke(validateFunc, list[i])) {
                return true;
            }
        }
        return false;
    }

    /// False at the first element that fails (the rest are not visited); true for an empty list.
    template <class T, class Func> static bool All(const std::vector<T>& list, Func&& validateFunc) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!std::invoke(validateFunc, list[i])) {
                return false;
            }
        }
        return true;
    }

    /// The same as All.
    template <class T, class Func> static bool Every(const std::vector<T>& list, Func&& mapFunc) {
        return All(list, std::forward<Func>(mapFunc));
    }

    /// Calls func(element), or func(element, index) when func takes an index, from index 0 upward.
    template <class T, class Func> static void EachExec(const std::vector<T>& list, Func&& func) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if constexpr (std::is_invocable_v<Func&, const T&, int>) {
                std::invoke(func, list[i], static_cast<int>(i));
            } else {
                std::invoke(func, list[i]);
            }
        }
    }

    /// Calls func(element) from the last index down to 0. The length is read once at the start, so
    /// a func that shrinks the list makes a later step throw std::out_of_range.
    template <class T, class Func> static void EachExecLast(const std::vector<T>& list, Func&& func) {
        for (std::size_t i = list.size(); i > 0; --i) {
            std::invoke(func, list.at(i - 1));
        }
    }

    /// The first element (lowest index) that passes, or T{}.
    template <class T, class Func> static T Find(const std::vector<T>& list, Func&& validateFunc) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (std::invoke(validateFunc, list[i])) {
                return list[i];
            }
        }
        return T{};
    }

    /// Picks one element by pairwise comparison from the back: best starts as the last element and
    /// list[i] replaces it, for i from length − 2 down to 0, when conditionFunc(list[i], best) holds.
    /// With a strict "greater than" this is the maximum with the highest index among equals; with a
    /// non-strict comparison, the one with the lowest index. T{} for an empty list.
    template <class T, class Func> static T FindWith(const std::vector<T>& list, Func&& conditionFunc) {
        if (list.empty()) {
            return T{};
        }
        const std::size_t length = list.size();
        T best = list.at(length - 1);
        for (std::size_t i = length - 1; i > 0; --i) {
            if (std::invoke(conditionFunc, list.at(i - 1), std::as_const(best))) {
                best = list.at(i - 1);
            }
        }
        return best;
    }

    /// A new list of the elements that pass, in order.
    template <class T, class Func>
    static std::vector<T> Filter(const std::vector<T>& list, Func&& validateFunc) {
        std::vector<T> passed;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (std::invoke(validateFunc, list[i])) {
                passed.push_back(list[i]);
            }
        }
        return passed;
    }

    /// A new list of mapFunc(element), or mapFunc(element, index) when it takes an index, in order.
    template <class T, class Func> static auto Map(const std::vector<T>& list, Func&& mapFunc) {
        constexpr bool kWithIndex = std::is_invocable_v<Func&, const T&, int>;
        using Mapped = std::conditional_t<kWithIndex, std::invoke_result<Func&, const T&, int>,
                                          std::invoke_result<Func&, const T&>>;
        std::vector<std::decay_t<typename Mapped::type>> mapped;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if constexpr (kWithIndex) {
                mapped.push_back(std::invoke(mapFunc, list[i], static_cast<int>(i)));
            } else {
                mapped.push_back(std::invoke(mapFunc, list[i]));
            }
        }
        return mapped;
    }

    /// The element at a uniformly random index in [0, length), drawn from `random`.
    /// Throws std::out_of_range (index out of range) for an empty list.
    template <class T> static T Sample(Engine::Random& random, const std::vector<T>& list) {
        if (list.empty()) {
            throw std::out_of_range("ListUtilities::Sample: index out of range, the list is empty");
        }
        const int index = random.Range(0, static_cast<int>(list.size()));
        return list[static_cast<std::size_t>(index)];
    }

    /// A random element whose index is not in excludeIndices, chosen uniformly among the others.
    /// Throws std::out_of_range (index out of range) when every index is excluded or the list is
    /// empty.
    template <class T>
    static T Sample(Engine::Random& random, const std::vector<T>& list,
                    const std::vector<int>& excludeIndices) {
        const std::vector<int> candidates = Difference(Range(static_cast<int>(list.size())), excludeIndices);
        if (candidates.empty()) {
            throw std::out_of_range("ListUtilities::Sample: index out of range, no index is left to draw "
                                    "(the list is empty or every index is excluded)");
        }
        return list[static_cast<std::size_t>(Sample(random, candidates))];
    }

    /// The list 0, 1, …, num − 1; empty when num <= 0.
    static std::vector<int> Range(int num) {
        std::vector<int> indices;
        if (num <= 0) {
            return indices;
        }
        indices.reserve(static_cast<std::size_t>(num));
        for (int i = 0; i < num; ++i) {
            indices.push_back(i);
        }
        return indices;
    }

    /// The same as Range.
    static std::vector<int> CreateIndicesList(int num) { return Range(num); }

    /// A new list of the elements of `list` that excludeList does not contain (by ==), in order,
    /// duplicates kept.
    template <class T>
    static std::vector<T> Difference(const std::vector<T>& list, const std::vector<T>& excludeList) {
        std::vector<T> kept;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (std::find(excludeList.begin(), excludeList.end(), list[i]) == excludeList.end()) {
                kept.push_back(list[i]);
            }
        }
        return kept;
    }

    /// Splits the list: elements for which iterateFunc holds go to TrueList, the others to
    /// FalseList, each in order.
    template <class T, class Func>
    static DifferenceListPair<T> DifferenceList(const std::vector<T>& list, Func&& iterateFunc) {
        DifferenceListPair<T> pair;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (std::invoke(iterateFunc, list[i])) {
                pair.TrueList.push_back(list[i]);
            } else {
                pair.FalseList.push_back(list[i]);
            }
        }
        return pair;
    }

    template <class T> static bool IsEmpty(const std::vector<T>& list) { return list.empty(); }

    /// The index of the first element that passes, or −1.
    template <class T, class Func> static int FindIndex(const std::vector<T>& list, Func&& validateFunc) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (std::invoke(validateFunc, list[i])) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    /// The 32-bit float sum of accumulateFunc(element), starting at 0, in index order.
    template <class T, class Func>
    static float Accumulate(const std::vector<T>& list, Func&& accumulateFunc) {
        float sum = 0.f;
        for (std::size_t i = 0; i < list.size(); ++i) {
            sum += static_cast<float>(std::invoke(accumulateFunc, list[i]));
        }
        return sum;
    }

    /// Accumulate ÷ length; 0 for an empty list.
    template <class T, class Func> static float Average(const std::vector<T>& list, Func&& accumulateFunc) {
        if (list.empty()) {
            return 0.f;
        }
        const float sum = Accumulate(list, std::forward<Func>(accumulateFunc));
        return sum / static_cast<float>(list.size());
    }

    /// A new list with the elements in random order, drawn from `random`; the input is unchanged.
    /// Every element gets a random non-negative 31-bit key and the list is sorted stably by key, so
    /// the same generator state gives the same order.
    template <class T> static std::vector<T> Shuffle(Engine::Random& random, const std::vector<T>& list) {
        std::vector<std::pair<std::int32_t, std::size_t>> keyed;
        keyed.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            keyed.emplace_back(static_cast<std::int32_t>(random.NextUInt() >> 1), i);
        }
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<T> shuffled;
        shuffled.reserve(list.size());
        for (const auto& entry : keyed) {
            shuffled.push_back(list[entry.second]);
        }
        return shuffled;
    }

    /// acc = initialValue, then acc = reduceFunc(element, acc) for each element in index order.
    template <class T, class Func, class Acc>
    static Acc Reduce(const std::vector<T>& list, Func&& reduceFunc, Acc initialValue) {
        Acc acc = std::move(initialValue);
        for (std::size_t i = 0; i < list.size(); ++i) {
            acc = std::invoke(reduceFunc, list[i], std::move(acc));
        }
        return acc;
    }

    /// The smallest func(element) by <: the first element's value starts and a later one replaces
    /// it only when strictly smaller. The result type's default (0) for an empty list.
    template <class T, class Func> static auto Min(const std::vector<T>& list, Func&& func) {
        using Value = std::decay_t<std::invoke_result_t<Func&, const T&>>;
        if (list.empty()) {
            return Value{};
        }
        Value smallest = std::invoke(func, list[0]);
        for (std::size_t i = 1; i < list.size(); ++i) {
            Value value = std::invoke(func, list[i]);
            if (value < smallest) {
                smallest = std::move(value);
            }
        }
        return smallest;
    }

    /// A new list without the empty references (null pointers, empty handles, Refs whose object is
    /// gone). Lists of value types come back whole.
    template <class T> static std::vector<T> Trim(const std::vector<T>& list) {
        if constexpr (Detail::NullableReference<T>) {
            std::vector<T> kept;
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (static_cast<bool>(list[i])) {
                    kept.push_back(list[i]);
                }
            }
            return kept;
        } else {
            return list;
        }
    }

    /// The lists returned by func(element), concatenated in order.
    template <class T, class Func> static auto Flat(const std::vector<T>& list, Func&& func) {
        std::decay_t<std::invoke_result_t<Func&, const T&>> flat;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const auto& part = std::invoke(func, list[i]);
            flat.insert(flat.end(), part.begin(), part.end());
        }
        return flat;
    }

    /// Appends elem and returns true when the list does not contain it yet; false otherwise.
    template <class T>
    static bool TryAddIfNotExists(std::vector<T>& list, const std::type_identity_t<T>& elem) {
        if (std::find(list.begin(), list.end(), elem) != list.end()) {
            return false;
        }
        list.push_back(elem);
        return true;
    }

    /// Removes the first occurrence of elem and returns true when the list contains it; false
    /// otherwise.
    template <class T>
    static bool TryRemoveIfNotExists(std::vector<T>& list, const std::type_identity_t<T>& elem) {
        const auto found = std::find(list.begin(), list.end(), elem);
        if (found == list.end()) {
            return false;
        }
        list.erase(found);
        return true;
    }
};

} // namespace Utilities
