#pragma once

#include <cstdint>

namespace Bench {

/// Heap allocations (operator new calls) made by this process so far, on any thread. Linked into
/// every benchmark program, so a benchmark can report allocations per frame or per call.
std::uint64_t AllocationCount();

/// Counts the allocations made between its construction and Count().
class AllocationScope {
public:
    AllocationScope()
        : start(AllocationCount()) {}
    std::uint64_t Count() const { return AllocationCount() - start; }

private:
    std::uint64_t start;
};

} // namespace Bench
