/*
 * Reports that worker threads exist, so FileSystem starts one by default.
 */
#include "platform/core/WorkerThreads.h"

namespace Engine::WorkerThreads {

bool Available() {
    return true;
}

} // namespace Engine::WorkerThreads
