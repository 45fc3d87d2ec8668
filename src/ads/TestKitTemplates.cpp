/*
 * Describes in code the objects that the launchers create, and registers them under the launchers'
 * own TemplatePath constants, so that the lookup and the registration cannot drift apart.
 */
#include "ads/TestKitTemplates.h"

#include "ads/CpiTestKit.h"
#include "ads/CpiTestKitLauncher.h"
#include "ads/ScalabilityAdWrapper.h"
#include "ads/ScalabilityAdWrapperLauncher.h"
#include "analytics/AdjustWrapper.h"
#include "platform/core/Resources.h"
#include "platform/core/SceneObject.h"

namespace Quelt::HyperCasual {

bool RegisterTestKitTemplates(Engine::Resources& resources) {
    const bool kit =
        resources.RegisterTemplate(std::string(CpiTestKitLauncher::TemplatePath),
                                   Engine::ObjectTemplate("CpiKit", [](Engine::SceneObject& root) {
                                       // The wrapper is added first because the kit's `adjust` has
                                       // to refer to the one on the same object.
                                       auto& wrapper = root.AddComponent<AdjustWrapper>();
                                       auto& cpiKit = root.AddComponent<CpiTestKit>();
                                       cpiKit.adjust = Engine::Ref<AdjustWrapper>(wrapper);
                                   }));
    // Both registrations run before the results are combined, so a failure of the first does not
    // keep the second from being tried.
    const bool scalability = resources.RegisterTemplate(
        std::string(ScalabilityAdWrapperLauncher::TemplatePath),
        Engine::ObjectTemplate("ScalabilityAdWrapper", [](Engine::SceneObject& root) {
            root.AddComponent<Quelt::ScalabilityAdWrapper>();
        }));
    return kit && scalability;
}

} // namespace Quelt::HyperCasual
