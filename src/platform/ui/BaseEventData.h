#pragma once

namespace Engine {

class EventSystem;

/// What every UI event carries: the event system that sends it and whether a handler used it.
class BaseEventData {
public:
    explicit BaseEventData(Engine::EventSystem* eventSystem = nullptr)
        : eventSystem(eventSystem) {}
    virtual ~BaseEventData() = default;
    BaseEventData(const BaseEventData&) = default;
    BaseEventData& operator=(const BaseEventData&) = default;

    /// The sending event system; it outlives the dispatch of the event.
    Engine::EventSystem* EventSystem() const { return eventSystem; }
    bool Used() const { return used; }
    void Use() { used = true; }
    /// Marks the record unused before it is sent again.
    void Reset() { used = false; }

private:
    Engine::EventSystem* eventSystem;
    bool used = false;
};

} // namespace Engine
