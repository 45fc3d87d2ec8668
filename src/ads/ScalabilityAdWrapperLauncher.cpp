/*
 * Makes sure the scene has an attribution wrapper, creating one from its registered template if
 * the search finds none. The template has to be registered under TemplatePath before Start runs.
 */
#include "ads/ScalabilityAdWrapperLauncher.h"

#include "ads/ScalabilityAdWrapper.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Runtime.h"

namespace Quelt::HyperCasual {

void ScalabilityAdWrapperLauncher::Start() {
    Engine::Runtime& runtime = Runtime();
    // Lets several launchers share one wrapper, so the session event is not sent twice.
    if (runtime.Scene().FindObjectOfType<Quelt::ScalabilityAdWrapper>() != nullptr) {
        return;
    }
    const Engine::ObjectTemplate* wrapperTemplate = runtime.Resources().FindTemplate(TemplatePath);
    if (wrapperTemplate == nullptr) {
        runtime.Log().Error("ScalabilityAdWrapperLauncher: no template under " + std::string(TemplatePath) +
                            "; the attribution kit is not started");
        return;
    }
    Engine::SceneObject& instance = runtime.Instantiate(*wrapperTemplate);
    // The new object stays in the scene even when this check fails; the failure is only logged.
    if (instance.GetComponent<Quelt::ScalabilityAdWrapper>() == nullptr) {
        runtime.Log().Error("ScalabilityAdWrapperLauncher: the template " + std::string(TemplatePath) +
                            " lacks its ScalabilityAdWrapper");
    }
}

} // namespace Quelt::HyperCasual
