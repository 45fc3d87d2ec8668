/*
 * Gives each object a heap anchor and a unique number, and aborts with a stack trace when an empty
 * reference is dereferenced.
 */
#include "platform/core/Object.h"

#include "platform/core/Ref.h"
#include "platform/core/StackTrace.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace Engine {
namespace {
std::atomic<std::uint64_t> nextInstanceId{1};
}

namespace Detail {
void FailEmptyRef() {
    std::fprintf(stderr, "Engine::Ref: dereferenced an empty or destroyed reference\n%s",
                 StackTrace::Current(1).c_str());
    std::abort();
}
} // namespace Detail

// The anchor starts at 1 because the object itself counts as a holder.
Object::Object()
    : anchor(new Detail::Anchor{this, 1})
    , instanceId(nextInstanceId.fetch_add(1, std::memory_order_relaxed)) {}

Object::~Object() {
    // With two Refs left, holders drops from 3 to 2 and the anchor stays, now reading null.
    anchor->target = nullptr;
    if (--anchor->holders == 0) {
        delete anchor;
    }
}

} // namespace Engine
