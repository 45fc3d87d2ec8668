/*
 * Holds the process-wide provider list and its mutex, both built on first use, so a class can
 * register even during static initialisation.
 */
#include "analytics/AdKeys.h"

#include "platform/core/Log.h"

namespace Quelt {

std::unique_ptr<AdKeys> AdKeys::Instantiate(Engine::Log& log) {
    return InstantiateDerivative<AdKeys>(log);
}

void AdKeys::ReportMissingDerivative(Engine::Log& log, std::string_view className) {
    log.Error(std::string(className) + " の派生クラスが見当たりません。");
}

// The caller must hold RegistryMutex while using the list.
std::vector<AdKeys::Derivative>& AdKeys::Registry() {
    static std::vector<Derivative> registry;
    return registry;
}

std::mutex& AdKeys::RegistryMutex() {
    static std::mutex mutex;
    return mutex;
}

} // namespace Quelt
