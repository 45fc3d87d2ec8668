#pragma once

#include "platform/core/Component.h"

#include <string_view>

namespace Quelt::HyperCasual {

/// Placed in a scene: when it starts and no active CpiTestKit exists yet, it instantiates the kit's
/// template at the scene root, where the kit stays for the whole run; otherwise it does nothing. A
/// missing template (RegisterTestKitTemplates not called) is logged as an error.
class CpiTestKitLauncher : public Engine::Component {
public:
    static constexpr std::string_view TemplatePath = "Quelt/HyperCasual/Prefabs/CpiKit";

    void Start() override;
};

} // namespace Quelt::HyperCasual
