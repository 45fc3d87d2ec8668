#pragma once

#include "platform/core/Ref.h"
#include "platform/core/RuntimeSystem.h"

#include <vector>

namespace Engine {

class BaseRaycaster;
class EventSystem;
class Runtime;

/// The frame-loop side of the UI event system: it knows the runtime's running raycasters and event
/// systems, and in the event-system phase of every frame lets the current event system (the first
/// enabled one) process input. Reach it with EventSystemRunner::Of(runtime); the runtime owns it.
class EventSystemRunner final : public RuntimeSystem {
public:
    explicit EventSystemRunner(Engine::Runtime& runtime);

    /// The runtime's runner, added to its systems on first use.
    static EventSystemRunner& Of(Engine::Runtime& runtime);

    void AddRaycaster(BaseRaycaster& raycaster);
    void RemoveRaycaster(BaseRaycaster& raycaster);
    /// The running raycasters in the order they started; entries may read empty while a raycaster is
    /// destroyed during a frame.
    const std::vector<Ref<BaseRaycaster>>& Raycasters() const { return raycasters; }

    void AddEventSystem(Engine::EventSystem& eventSystem);
    void RemoveEventSystem(Engine::EventSystem& eventSystem);
    /// The event system that processes input, or null when none runs.
    Engine::EventSystem* Current() const;

    void EventSystem() override;

private:
    Engine::Runtime& runtime;
    std::vector<Ref<BaseRaycaster>> raycasters;
    std::vector<Ref<Engine::EventSystem>> eventSystems;
};

} // namespace Engine
