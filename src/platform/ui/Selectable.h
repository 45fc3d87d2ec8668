#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Color.h"
#include "platform/ui/EventHandlers.h"

namespace Engine {

class Graphic;

/// The base of the UI controls that take input (buttons, toggles). A control answers input only while
/// it is interactable and running, that is its object is active in the hierarchy and it is enabled.
/// It follows the pointers of the event system (inside, pressed, selected) and shows that state on an
/// optional target graphic by colour: the pressed look while a pointer holds it. Owned by its object.
class Selectable : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

    /// The colours the target graphic takes in each state.
    struct ColorBlock {
        Engine::Color normalColor = Engine::Color::White();
        Engine::Color highlightedColor{0.96f, 0.96f, 0.96f, 1.f};
        Engine::Color pressedColor{0.78f, 0.78f, 0.78f, 1.f};
        Engine::Color selectedColor{0.96f, 0.96f, 0.96f, 1.f};
        Engine::Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    };
    ColorBlock colors;

    /// The control's own switch. Default true.
    bool Interactable() const { return interactable; }
    void SetInteractable(bool value) {
        interactable = value;
        ShowState();
    }

    /// Interactable, active and enabled: whether a click would act now.
    bool IsInteractable() const { return interactable && IsActiveAndEnabled(); }

    /// The graphic that shows the state, held weakly; null for none.
    Engine::Graphic* TargetGraphic() const;
    void SetTargetGraphic(Engine::Graphic* value);

    /// What the control shows now: Disabled when not interactable, Pressed while a pointer that went
    /// down on it is held over it, then Selected, Highlighted (a pointer over it), Normal.
    SelectionState CurrentSelectionState() const;
    /// A pointer that went down on the control is held over it.
    bool IsPressed() const;

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;
    void OnSelect(BaseEventData& eventData) override;
    void OnDeselect(BaseEventData& eventData) override;
    void OnDisable() override;

protected:
    Selectable() = default;

private:
    void ShowState();

    Ref<Engine::Graphic> targetGraphic;
    bool interactable = true;
    bool isPointerInside = false;
    bool isPointerDown = false;
    bool hasSelection = false;
};

} // namespace Engine
