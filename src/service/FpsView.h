#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace Quelt::HyperCasual {

class DebugText;
class SystemService;

/// The frame-rate overlay, instantiated from "Quelt/Prefabs/FpsView" under the hub's canvas and drawn
/// with the bitmap-font DebugText. Its visibility is its text's enabled state; the averages run on
/// every frame once it exists, shown or not.
class FpsView : public Engine::Behaviour {
public:
    Engine::Ref<DebugText> text;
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
