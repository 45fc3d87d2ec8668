/*
 * Makes sure the scene has a CpiTestKit, creating one from the registered template if the search
 * finds none. The new kit then starts itself through its own Start or the first call to a hook.
 */
#include "ads/CpiTestKitLauncher.h"

#include "ads/CpiTestKit.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Runtime.h"

namespace Quelt::HyperCasual {

void CpiTestKitLauncher::Start() {
    Engine::Runtime& runtime = Runtime();
    if (runtime.Scene().FindObjectOfType<CpiTestKit>() != nullptr) {
        return;
    }
    const Engine::ObjectTemplate* kitTemplate = runtime.Resources().FindTemplate(TemplatePath);
    if (kitTemplate == nullptr) {
        runtime.Log().Error("CpiTestKitLauncher: no template under " + std::string(TemplatePath) +
                            "; the CPI test kit is not started");
        return;
    }
    Engine::SceneObject& kit = runtime.Instantiate(*kitTemplate);
    // This check only reports: an incomplete object stays in the scene with the components it does
    // have.
    if (kit.GetComponent<AdjustWrapper>() == nullptr || kit.GetComponent<CpiTestKit>() == nullptr) {
        runtime.Log().Error("CpiTestKitLauncher: the template " + std::string(TemplatePath) +
                            " lacks its AdjustWrapper or its CpiTestKit");
    }
}

} // namespace Quelt::HyperCasual
