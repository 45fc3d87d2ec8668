#include "platform/core/WorkerThreads.h"

// The browser build is compiled without threads: a std::thread could not start there.
namespace Engine::WorkerThreads {

bool Available() {
    return false;
}

} // namespace Engine::WorkerThreads
