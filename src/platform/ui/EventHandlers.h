#pragma once

namespace Engine {

class BaseEventData;
class PointerEventData;

// The handler interfaces of the UI event system. A component implements the ones it wants; the event
// system sends an event to the running components (active and enabled) of the target object that
// implement its interface, or, for events sent "up the hierarchy", to the first object from the
// target upwards that has such a component.

/// Base of all handler interfaces.
class IEventSystemHandler {
public:
    virtual ~IEventSystemHandler() = default;

protected:
    IEventSystemHandler() = default;
    IEventSystemHandler(const IEventSystemHandler&) = default;
    IEventSystemHandler& operator=(const IEventSystemHandler&) = default;
};

class IPointerEnterHandler : public IEventSystemHandler {
public:
    virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};

class IPointerExitHandler : public IEventSystemHandler {
public:
    virtual void OnPointerExit(PointerEventData& eventData) = 0;
};

class IPointerDownHandler : public IEventSystemHandler {
public:
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};

class IPointerUpHandler : public IEventSystemHandler {
public:
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};

class IPointerClickHandler : public IEventSystemHandler {
public:
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};

/// Told when a press finds it as the drag handler, before any drag has started.
class IInitializePotentialDragHandler : public IEventSystemHandler {
public:
    virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};

class IBeginDragHandler : public IEventSystemHandler {
public:
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};

/// The drag handler: the object a press finds with this interface is the one that is dragged.
class IDragHandler : public IEventSystemHandler {
public:
    virtual void OnDrag(PointerEventData& eventData) = 0;
};

class IEndDragHandler : public IEventSystemHandler {
public:
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};

/// Told when a drag is released over it.
class IDropHandler : public IEventSystemHandler {
public:
    virtual void OnDrop(PointerEventData& eventData) = 0;
};

class IScrollHandler : public IEventSystemHandler {
public:
    virtual void OnScroll(PointerEventData& eventData) = 0;
};

/// Told every frame while it is the selected object.
class IUpdateSelectedHandler : public IEventSystemHandler {
public:
    virtual void OnUpdateSelected(BaseEventData& eventData) = 0;
};

class ISelectHandler : public IEventSystemHandler {
public:
    virtual void OnSelect(BaseEventData& eventData) = 0;
};

class IDeselectHandler : public IEventSystemHandler {
public:
    virtual void OnDeselect(BaseEventData& eventData) = 0;
};

} // namespace Engine
