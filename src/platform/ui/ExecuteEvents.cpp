/*
 * Logs the exception being handled, so it must be called from within a catch block.
 */
#include "platform/ui/ExecuteEvents.h"

#include "platform/core/Runtime.h"

#include <exception>

namespace Engine::Detail {

void LogHandlerException(const SceneObject& target) {
    target.Runtime().Log().Exception(std::current_exception());
}

} // namespace Engine::Detail
