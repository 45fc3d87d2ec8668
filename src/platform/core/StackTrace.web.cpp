#include "platform/core/StackTrace.h"

#include <emscripten/emscripten.h>
#include <vector>

// Stack traces in the browser build come from the browser's own call stack, which names the wasm
// functions (Boost.Stacktrace has no back end there). A throw's own stack is not recorded: the
// stack at the point of the report stands in for it.
namespace Engine::StackTrace {

std::string Current(int skip) {
    const int flags = EM_LOG_C_STACK;
    const int size = emscripten_get_callstack(flags, nullptr, 0);
    if (size <= 0) {
        return {};
    }
    std::vector<char> text(static_cast<std::size_t>(size));
    emscripten_get_callstack(flags, text.data(), size);
    std::string trace(text.data());
    // The first lines are this function and the browser's own helpers; the caller asks to skip more.
    for (int line = 0; line < skip + 1; ++line) {
        const std::size_t end = trace.find('\n');
        if (end == std::string::npos) {
            break;
        }
        trace.erase(0, end + 1);
    }
    return trace;
}

std::string Of(const std::exception_ptr&) {
    return Current(1);
}

} // namespace Engine::StackTrace
