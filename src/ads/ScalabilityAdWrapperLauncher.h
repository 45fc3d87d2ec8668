#pragma once

#include "platform/core/Component.h"

#include <string_view>

namespace Quelt::HyperCasual {

/// Placed in a scene: when it starts and no active ScalabilityAdWrapper exists yet, it instantiates
/// the wrapper's template at the scene root, where it stays for the whole run; otherwise it does
/// nothing. A missing template is logged as an error.
class ScalabilityAdWrapperLauncher : public Engine::Component {
public:
    static constexpr std::string_view TemplatePath = "Quelt/HyperCasual/Prefabs/ScalabilityAdWrapper";

    void Start() override;
};

} // namespace Quelt::HyperCasual
