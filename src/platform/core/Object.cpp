#include "platform/core/Object.h"

#include <atomic>

namespace Engine {
namespace {
std::atomic<std::uint64_t> nextInstanceId{1};
}

Object::Object()
    : anchor(new Detail::Anchor{this, 1})
    , instanceId(nextInstanceId.fetch_add(1, std::memory_order_relaxed)) {}

Object::~Object() {
    anchor->target = nullptr;
    if (--anchor->holders == 0) {
        delete anchor;
    }
}

} // namespace Engine
