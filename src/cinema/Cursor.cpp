/*
 * Draws a hand image on an overlay canvas that trails the finger or the mouse, swaps its sprite on
 * a tap and can fade or show a growing tap effect. Init loads the settings and builds or adopts
 * the overlay; until it succeeds, Update does nothing. Each Update reads the pointer, places the
 * hand, starts the routines for a press or release, and then applies the display type. The
 * routines run on across frames and share state with Update: the two fades work on one `_alpha`,
 * and `_changing` keeps a quick release behind its delayed press.
 */
#include "cinema/Cursor.h"

#include "cinema/ImageExt.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Runtime.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>

namespace Cinema {

// May run again: it first drops the old settings and the ready flag, so each early return below
// leaves Update switched off.
void Cursor::Init() {
    _initialized = false;
    _settingData.reset();
    Engine::Resources& resources = Runtime().Resources();
    const auto asset = resources.LoadSettings(SettingData::kResourcePath);
    if (!asset) {
        return; // no settings: the overlay stays off
    }
    auto read = SettingData::FromAsset(*asset, resources);
    if (!read) {
        Runtime().Log().Error("Cursor: " + read.ErrorMessage());
        return;
    }
    _settingData = std::move(read.Value());
    const SettingData& settings = *_settingData;
    Engine::SceneObject& self = SceneObject();

    if (self.GetComponent<Engine::Canvas>()) {
        // Built before (or by hand): child 0 is the cursor, child 1 the centre marker.
        if (self.ChildCount() < 2) {
            Runtime().Log().Error("Cursor: the overlay's canvas has no cursor and centre marker children");
            return;
        }
        Engine::SceneObject& cursor = self.Child(0);
        _cursorObject = &cursor;
        _centerObject = &self.Child(1);
        _cursorImage = cursor.GetComponent<Engine::Image>();
        _cursorRect = cursor.GetComponent<Engine::RectTransform>();
        // Only the number of children was checked. A cursor child without an Image or
        // RectTransform leaves that reference null, and the code using it tests for this.
        _initialized = true;
        return;
    }

    auto& canvas = self.AddComponent<Engine::Canvas>();
    canvas.SetRenderMode(Engine::CanvasRenderMode::ScreenSpaceOverlay);
    canvas.SetSortingOrder(1000);
    self.AddComponent<Engine::CanvasScaler>();

    // The order of these two calls matters: a later Init finds the canvas already there and tells
    // the children apart by index.
    Engine::SceneObject& cursor = self.CreateChild("Cusor");
    Engine::SceneObject& center = self.CreateChild("CenterImage");
    _cursorObject = &cursor;
    _centerObject = &center;

    auto& marker = center.AddComponent<Engine::Image>();
    if (auto circle = resources.LoadSprite("CenterCircle")) {
        marker.SetSprite(std::move(circle));
    } else {
        Runtime().Log().Warning("Cursor: the sprite CenterCircle is missing; the centre marker is a square");
    }
    marker.SetColor({1.f, 0.f, 0.f, 1.f});
    // Neither overlay image takes raycasts, or the hand, lying right under the pointer, would
    // catch the taps meant for the UI below it.
    marker.SetRaycastTarget(false);
    center.Transform().SetLocalScale({0.1f, 0.1f, 0.1f});
    center.Transform().SetLocalPosition({0.f, 0.f, 0.f});

    if (settings.normalHand) {
        auto& image = cursor.AddComponent<Engine::Image>();
        image.SetSprite(settings.normalHand);
        image.SetNativeSize();
        image.SetRaycastTarget(false);
        _cursorImage = &image;
        _cursorRect = &image.RectTransform();
    } else {
        Runtime().Log().Error("カーソル画像が設定されていないよ！");
    }
    // Reached without a hand sprite too: the centre marker still follows its setting, while the
    // steps that need the cursor image skip themselves.
    _initialized = true;
}

void Cursor::Update() {
    if (!_initialized || !_settingData) {
        return;
    }
    const SettingData& settings = *_settingData;
    Engine::Input& input = Engine::Input::Of(Runtime());
    const Engine::Screen& screen = Runtime().Screen();
    Engine::SceneObject* cursor = _cursorObject.Get();
    if (!cursor) {
        return;
    }
    const PointerReading pointer = ReadPointer();

    Engine::Transform& pose = cursor->Transform();
    pose.SetLocalEulerAngles({0.f, 0.f, settings.angle});
    if (Engine::RectTransform* rect = _cursorRect.Get()) {
        // The pivot is the point of the image that sits on the pointer position, and rotation and
        // scaling turn about it, so `center` decides which part of the hand points.
        rect->SetPivot(settings.center);
    }
    // A negative x scale alone mirrors the hand left to right: scale 2 with `flip` gives (-2, 2,
    // 2).
    pose.SetLocalScale({settings.flip ? -settings.scale : settings.scale, settings.scale, settings.scale});

    const int width = screen.Width();
    const int height = screen.Height();
    if (!_placedOutOfSight) {
        // Before any pointer the cursor has no place to show; it waits beyond the screen's lower-left
        // corner by more than its own size, and the first pointer it sees brings it in at once.
        _placedOutOfSight = true;
        // On a 1920x1080 screen this is -7680 on both axes, well past the limit of the
        // `outOfSight` test below, so the first target is reached in one step.
        const float away = -4.f * static_cast<float>(std::max(width, height));
        pose.SetPosition({away, away, 0.f});
    }
    // An unknown position counts as off screen, while a pointer exactly on an edge still counts as
    // on it.
    const bool offScreen = !pointer.position || pointer.position->x < 0.f || pointer.position->y < 0.f ||
                           pointer.position->x > static_cast<float>(width) ||
                           pointer.position->y > static_cast<float>(height);
    // Stays empty when the pointer is off screen and `backToCenter` is off; the hand then rests
    // where it was.
    std::optional<Engine::Vector3> target;
    if (!offScreen) {
        target = Engine::Vector3{pointer.position->x, pointer.position->y, 0.f};
    } else if (settings.backToCenter) {
        target = Engine::Vector3{static_cast<float>(width / 2), static_cast<float>(height / 2), 0.f};
    }
    if (target) {
        const Engine::Vector3 position = pose.Position();
        const bool outOfSight =
            position.x < -static_cast<float>(width) || position.y < -static_cast<float>(height);
        // The share of the remaining distance covered by one Update: with 0.25, a hand at 100
        // heading for 200 moves to 125, then to 143.75. At 1 it lands at once, at 0 it stays put,
        // and the clamp prevents overshooting.
        const float smooth = outOfSight ? 1.f : std::clamp(settings.smooth, 0.f, 1.f);
        pose.SetPosition(position + (*target - position) * smooth);
    }

    const bool pressed = pointer.pressed;
    const bool released = pointer.released;
    // The tap effect depends on `tapedHand` as well: without that sprite a press starts neither
    // routine.
    if (pressed && settings.tapedHand) {
        StartRoutine(ChangeCursorImage(true));
        if (settings.tapedEffect) {
            // Both runs would scale the same effect object, so the earlier one has to end before
            // the new one starts it from zero.
            StopRoutine(tapEffect);
            tapEffect = StartRoutine(CoPlayTapEffect());
        }
    }
    if (released) {
        StartRoutine(ChangeCursorImage(false));
    }

    // Types 0 to 2 react to the pointer; 3 and 4 behave like 1 and 2 but are driven by the C key.
    switch (settings.DisplayType) {
    case 0:
    case 1:
    case 2:
        ApplyDisplayType(pressed, released, pointer.held);
        break;
    case 3:
    case 4:
        ApplyDisplayType(input.GetKeyDown(kKeyC), input.GetKeyUp(kKeyC), input.GetKey(kKeyC));
        break;
    default:
        break;
    }
    // Types 2 and 4 leave the alpha to the fades. The others set it back to opaque each frame, so
    // a level left by a fade does not linger after a change of type.
    if (settings.DisplayType != 2 && settings.DisplayType != 4) {
        if (Engine::Image* image = _cursorImage.Get()) {
            ImageExt::SetAlpha(*image, 1.f);
        }
    }
    if (Engine::SceneObject* center = _centerObject.Get()) {
        center->SetActive(settings.centerAdjustment);
    }
}

// Direct touches win over the mouse, which is read only when there are none. `followedFinger` and
// `followingMouse` carry over between calls, so this should run once per frame.
Cursor::PointerReading Cursor::ReadPointer() {
    Engine::Input& input = Engine::Input::Of(Runtime());
    const Engine::Touch* finger = nullptr;
    for (int i = 0; i < input.TouchCount(); ++i) {
        const Engine::Touch& touch = input.GetTouch(i);
        if (touch.type == Engine::TouchType::Indirect) {
            continue; // a touch pad's touch points at nothing on the screen
        }
        // The finger already followed keeps the cursor when others land. Once it is gone, the
        // first direct touch in the list takes over; if that one was already down, it reads as
        // held but not as pressed.
        if (followedFinger && touch.fingerId == *followedFinger) {
            finger = &touch;
            break;
        }
        if (!finger) {
            finger = &touch; // touches are listed in the order they went down
        }
    }
    PointerReading reading;
    if (finger) {
        const bool ended =
            finger->phase == Engine::TouchPhase::Ended || finger->phase == Engine::TouchPhase::Canceled;
        // A touch that ends still gives its position and the release in this frame, but is no
        // longer looked for in the next.
        followedFinger = ended ? std::nullopt : std::optional<int>(finger->fingerId);
        // Keeps the hand from leaping to an old mouse position when the finger lifts: the mouse
        // must move or use its button to be followed again.
        followingMouse = false;
        reading.position = finger->position;
        reading.pressed = finger->phase == Engine::TouchPhase::Began;
        reading.released = ended;
        reading.held = !ended;
        return reading;
    }
    followedFinger.reset();
    const Engine::MouseButton primary = Engine::MouseButton::Left;
    reading.pressed = input.GetMouseButtonDown(primary);
    reading.released = input.GetMouseButtonUp(primary);
    reading.held = input.GetMouseButton(primary);
    if (input.MousePositionKnown()) {
        const Engine::Vector2 moved = input.MouseDelta();
        // Once set, this stays set while the mouse rests, until a touch clears it. Before that the
        // position is left empty, which Update treats as off screen.
        followingMouse = followingMouse || moved.x != 0.f || moved.y != 0.f || reading.pressed ||
                         reading.released || reading.held;
        if (followingMouse) {
            reading.position = input.MousePosition();
        }
    }
    return reading;
}

// Shows, hides or fades the hand by the display type; the caller picks whether the three flags
// come from the pointer or from a key. `_settingData` must be set, as Update has checked.
void Cursor::ApplyDisplayType(bool pressed, bool released, bool held) {
    Engine::Image* image = _cursorImage.Get();
    if (!image) {
        return;
    }
    Engine::SceneObject& shown = image->SceneObject();
    switch (_settingData->DisplayType) {
    case 0:
        shown.SetActive(true);
        break;
    case 1:
    case 3:
        shown.SetActive(held);
        break;
    case 2:
    case 4:
        // A fade stops the opposite one: running together at equal speeds they would hold the level
        // where it was, and a quick tap would leave the cursor half shown.
        if (pressed) {
            shown.SetActive(true);
            ImageExt::SetAlpha(*image, -0.1f);
            StopRoutine(fadeOut);
            fadeIn = StartRoutine(FadeIn());
        }
        // Tested after the press rather than instead of it: when both fall in one frame, the
        // fade-in just started is stopped and the fade-out wins.
        if (released) {
            ImageExt::SetAlpha(*image, 1.1f);
            StopRoutine(fadeIn);
            fadeOut = StartRoutine(FadeOut());
        }
        break;
    default:
        break;
    }
}

// Continues from the shared `_alpha`, so a fade-out interrupted at 0.4 rises again from 0.4. The
// speed is per second: 2 adds 0.04 for a frame of 0.02 s. It must be positive for the loop to
// reach its end above 1.
Engine::Routine Cursor::FadeIn() {
    for (;;) {
        _alpha += Runtime().Time().DeltaTime() * _settingData->fadeInSpeed;
        if (Engine::Image* image = _cursorImage.Get()) {
            ImageExt::SetAlpha(*image, _alpha);
        }
        if (_alpha > 1.f) {
            co_return;
        }
        co_await Engine::WaitForSeconds{0.01};
    }
}

// The counterpart of FadeIn, ending once `_alpha` is below 0. The object stays active and is
// merely transparent.
Engine::Routine Cursor::FadeOut() {
    for (;;) {
        _alpha -= Runtime().Time().DeltaTime() * _settingData->fadeOutSpeed;
        if (Engine::Image* image = _cursorImage.Get()) {
            ImageExt::SetAlpha(*image, _alpha);
        }
        if (_alpha < 0.f) {
            co_return;
        }
        co_await Engine::WaitForSeconds{0.01};
    }
}

Engine::Routine Cursor::ChangeCursorImage(bool ontaped) {
    // Copied, not referenced: the routine outlives this frame, and Init may reset `_settingData`
    // during a wait.
    const SettingData settings = *_settingData;
    if (ontaped) {
        if (settings.delayInSpeed != 0.f) {
            _changing = true;
            co_await Engine::WaitForSeconds{settings.delayInSpeed};
            _changing = false;
        }
        if (Engine::Image* image = _cursorImage.Get()) {
            image->SetSprite(settings.tapedHand);
        }
    } else {
        // The press has not swapped the sprite yet, so its delay is waited out first. With delays
        // of 0.2 in and 0.1 out, a tap of 0.05 s shows the tapped hand at 0.2 and the normal one
        // at about 0.35; without this wait the normal hand would come at 0.15 and then be replaced
        // for good.
        if (_changing) {
            co_await Engine::WaitForSeconds{settings.delayInSpeed};
        }
        if (settings.delayOutSpeed != 0.f) {
            co_await Engine::WaitForSeconds{settings.delayOutSpeed};
        }
        if (Engine::Image* image = _cursorImage.Get()) {
            image->SetSprite(settings.normalHand);
        }
    }
}

Engine::Routine Cursor::CoPlayTapEffect() {
    const SettingData settings = *_settingData;
    Engine::SceneObject* cursor = _cursorObject.Get();
    if (!cursor) {
        co_return;
    }
    // One effect object serves all taps; a new one is made only when the reference is empty.
    Engine::SceneObject* effect = _tappedEffectObject.Get();
    if (!effect) {
        effect = &cursor->CreateChild("TappedEffect");
        auto& image = effect->AddComponent<Engine::Image>();
        image.SetSprite(settings.tapedEffect);
        image.SetRaycastTarget(false);
        _tappedEffectObject = effect;
    } else if (auto* image = effect->GetComponent<Engine::Image>()) {
        image->SetSprite(settings.tapedEffect);
        image->SetColor(settings.tapedEffectColor);
        image->SetNativeSize();
    }
    // An earlier run left the object under this component's own object, so it goes back under the
    // cursor, where a local position of zero is the cursor's place.
    effect->SetParent(cursor, true);
    effect->Transform().SetLocalPosition({0.f, 0.f, 0.f});
    effect->Transform().SetLocalScale({0.f, 0.f, 0.f});
    effect->SetActive(true);

    co_await Engine::WaitForEndOfFrame{};

    // Left where the tap happened while the cursor moves on.
    Engine::Ref<Engine::SceneObject> placed = effect;
    if (!placed) {
        co_return;
    }
    placed->SetParent(&SceneObject(), true);
    for (;;) {
        // Fetched anew after each wait, since the object may have been destroyed meanwhile.
        Engine::SceneObject* grown = placed.Get();
        if (!grown) {
            co_return;
        }
        Engine::Transform& transform = grown->Transform();
        // Growth runs from 0 to 2: an `effectSpeed` of 5 gives steps of 0.5, so after four of them
        // the effect is hidden, ready for the next tap.
        if (transform.LocalScale().x >= 2.f) {
            grown->SetActive(false);
            co_return;
        }
        const float step = settings.effectSpeed * 0.1f;
        transform.SetLocalScale(transform.LocalScale() + Engine::Vector3{step, step, step});
        co_await Engine::WaitForSeconds{0.01};
    }
}

} // namespace Cinema
