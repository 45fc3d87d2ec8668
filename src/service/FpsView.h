#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace Engine {
class Text;
}

namespace Quelt::HyperCasual {

class SystemService;

/// The frame-rate overlay, instantiated from "Quelt/Prefabs/FpsView" under the hub's canvas. Its
/// visibility is its text's enabled state; the averages run on every frame once it exists.
class FpsView : public Engine::Behaviour {
public:
    Engine::Ref<Engine::Text> text;
    float spikePower = 8.f;
    float interpolation = 0.05f;
    float frameTime = 0.f;
    float frameTimePowered = 0.f;

    bool Visible() const;
    void Show(SystemService& systemService);
    void Hide();
    void Update() override;

private:
    Engine::Ref<SystemService> systemService;
};

} // namespace Quelt::HyperCasual
