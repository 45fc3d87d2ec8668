#include "platform/sdk/Reachability.h"

#include <emscripten/emscripten.h>

// In the browser the page cannot see the device's interfaces; the browser's own online flag
// (navigator.onLine) answers the same question.
namespace Sdk {

namespace {
// The body is JavaScript, which clang-format would mangle.
// clang-format off
EM_JS(int, BrowserOnline, (), { return (typeof navigator === "undefined" || navigator.onLine) ? 1 : 0; })
// clang-format on
} // namespace

Engine::Result<bool> Reachability::MachineHasNetwork() {
    return BrowserOnline() != 0;
}

} // namespace Sdk
