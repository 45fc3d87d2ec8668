/*
 * Shared support for the pointer tests: recorders that turn pointer events into lines of text, and
 * a scene that runs the event system with the multi-pointer module. A test adds a canvas, puts
 * images on it and attaches a recorder or a control to them. It then sets touches or mouse state
 * through Input and calls Step, since the module looks at the input only when a frame runs.
 */
#pragma once

#include "input/MultiPointerInputModule.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventHandlers.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/RectTransform.h"

#include <memory>
#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace PointerTest {

/// Writes "<object>:<event>" for every pointer event it receives into a shared log.
class Recorder : public Engine::Behaviour,
                 public Engine::IPointerEnterHandler,
                 public Engine::IPointerExitHandler,
                 public Engine::IPointerDownHandler,
                 public Engine::IPointerUpHandler,
                 public Engine::IPointerClickHandler {
public:
    // Each recorder starts with a log of its own. Assigning one recorder's log to another makes
    // both write to the same list, which shows the order between objects. Do this before the first
    // event, because earlier lines stay in the old log.
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    // Stays 0 until the first click arrives, then holds the count sent with the latest one.
    int lastClickCount = 0;

    void OnPointerEnter(Engine::PointerEventData&) override { Write("enter"); }
    void OnPointerExit(Engine::PointerEventData&) override { Write("exit"); }
    void OnPointerDown(Engine::PointerEventData&) override { Write("down"); }
    void OnPointerUp(Engine::PointerEventData&) override { Write("up"); }
    void OnPointerClick(Engine::PointerEventData& data) override {
        lastClickCount = data.clickCount;
        Write("click");
    }

protected:
    // Lines carry the object's name, as in "panel:down", so objects that share a log need
    // different names.
    void Write(const std::string& event) { log->push_back(SceneObject().Name() + ":" + event); }
};

/// A Recorder that is also a drag handler (begin, drag, end, drop).
class DragRecorder : public Recorder,
                     public Engine::IBeginDragHandler,
                     public Engine::IDragHandler,
                     public Engine::IEndDragHandler,
                     public Engine::IDropHandler {
public:
    // Since the panel is drop handler as well as drag handler, a drag that ends over itself logs a
    // drop before its end-drag.
    void OnBeginDrag(Engine::PointerEventData&) override { Write("begin-drag"); }
    void OnDrag(Engine::PointerEventData&) override { Write("drag"); }
    void OnEndDrag(Engine::PointerEventData&) override { Write("end-drag"); }
    void OnDrop(Engine::PointerEventData&) override { Write("drop"); }
};

/// A 1080 × 2400 phone at 400 dpi with an event system and the multi-pointer module; one frame has
/// run so that the module is active.
class PointerScene {
public:
    explicit PointerScene(Engine::PlatformFamily family = Engine::PlatformFamily::Android)
        : runtime(Settings()) {
        // Set before the module exists, so that its first frame already runs on the chosen
        // platform.
        runtime->Application().platform = family;
        Engine::SceneObject& object = runtime.Create("EventSystem");
        eventSystem = &object.AddComponent<Engine::EventSystem>();
        module = &object.AddComponent<Quelt::HyperCasual::MultiPointerInputModule>();
        runtime.Step();
    }

    // Static, so the constructor can call it before any member exists, and tests that build only a
    // runtime can use the same phone.
    static Engine::RuntimeSettings Settings() {
        Engine::RuntimeSettings settings;
        settings.display.width = 1080;
        settings.display.height = 2400;
        settings.display.dpi = 400.f;
        return settings;
    }

    // Changes made through this reference reach the UI elements at the next Step.
    Engine::Input& Input() { return Engine::Input::Of(runtime.Runtime()); }

    /// A root screen-space canvas with its raycaster.
    Engine::Canvas& AddCanvas(const std::string& name, int sortingOrder) {
        Engine::SceneObject& object = runtime.Create(name);
        auto& canvas = object.AddComponent<Engine::Canvas>();
        canvas.SetSortingOrder(sortingOrder);
        // Presses find the images of this canvas through the raycaster.
        object.AddComponent<Engine::GraphicRaycaster>();
        return canvas;
    }

    /// An image covering the screen rectangle (x, y, width, height) in pixels under `parent`.
    static Engine::Image& AddImage(Engine::SceneObject& parent, const std::string& name, float x, float y,
                                   float width, float height) {
        Engine::SceneObject& object = parent.CreateChild(name);
        auto& image = object.AddComponent<Engine::Image>();
        auto& rect = image.RectTransform();
        // With both anchors and the pivot in the lower-left corner, the anchored position is the
        // image's own lower-left corner and the size delta its plain size. For example, (100, 100,
        // 300, 300) covers 100 to 400 on both axes.
        rect.SetAnchorMin({0.f, 0.f});
        rect.SetAnchorMax({0.f, 0.f});
        rect.SetPivot({0.f, 0.f});
        rect.SetSizeDelta({width, height});
        rect.SetAnchoredPosition({x, y});
        return image;
    }

    /// A child of `parent` placed like AddImage but relative to the parent's lower-left corner.
    static Engine::Image& AddChildImage(Engine::Image& parent, const std::string& name, float x, float y,
                                        float width, float height) {
        // Anchors refer to the parent's rectangle, so the same code places the child relative to
        // it. Under a panel at (0, 0) the numbers are also screen pixels.
        return AddImage(parent.SceneObject(), name, x, y, width, height);
    }

    // One frame of the given length; tests that measure time between clicks pass their own.
    void Step(double seconds = 1.0 / 60.0) { runtime.Step(seconds); }

    // Declared first, since the constructor creates the objects behind the two pointers below in
    // this runtime.
    Testing::TestRuntime runtime;
    Engine::EventSystem* eventSystem = nullptr;
    Quelt::HyperCasual::MultiPointerInputModule* module = nullptr;
};

} // namespace PointerTest
