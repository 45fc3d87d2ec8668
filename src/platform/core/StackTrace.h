#pragma once

#include <exception>
#include <string>

namespace Engine::StackTrace {

/// The current call stack as text, one frame a line (function, file and line where known),
/// starting `skip` frames above the caller.
std::string Current(int skip = 0);

/// The stack at the point where `exception` was thrown, when the engine saw that throw (every
/// throw of a C++ exception on this thread is recorded); otherwise the current stack.
std::string Of(const std::exception_ptr& exception);

} // namespace Engine::StackTrace
