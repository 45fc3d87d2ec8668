#pragma once

#include "cinema/SettingData.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <cstdint>
#include <optional>

namespace Cinema {

/// A hand cursor drawn over the game for recordings of play: it follows the pointer, shows the pressed
/// hand while the pointer is down and plays an expanding tap effect at each press. The pointer is the
/// first finger on a touch screen (the one that went down first and is still down) and otherwise the
/// mouse with its primary button, as the engine reports them. Until a pointer has been seen the cursor
/// waits out of sight (or at the screen's centre with backToCenter), never at the screen's origin. It builds
/// its own screen-space canvas (drawn over everything) on its object from the "CursorSetting" settings asset;
/// without the asset it does nothing. Owned by its object; the cursor, the centre marker and the tap effect
/// are child objects it creates.
class Cursor : public Engine::Behaviour {
public:
    /// The key that shows the cursor with DisplayType 3 and 4: C, as the hosts write it (SDL key codes).
    static constexpr std::int32_t kKeyC = 'c';

    /// Loads the settings and builds the overlay, or re-binds the one built before; runs each time
    /// the component becomes enabled.
    void Init();
    void OnEnable() override { Init(); }
    void Update() override;

    /// Fade routines: each step moves the fade level by frame time × speed and sets the cursor
    /// image's alpha to it, every 0.01 s, until it passes 1 (in) or 0 (out). Starting one on a press
    /// or release stops the other, so that a quick tap still fades out.
    Engine::Routine FadeIn();
    Engine::Routine FadeOut();
    /// The switch to the pressed image (after delayInSpeed) or back to the rest image (after any
    /// pending press delay, then delayOutSpeed).
    Engine::Routine ChangeCursorImage(bool ontaped);
    /// Places the tap effect at the cursor, leaves it there and grows it from 0 to 2, then hides it.
    Engine::Routine CoPlayTapEffect();

    bool Initialized() const { return _initialized; }
    /// The fade level; starts at 0 and is never reset.
    float Alpha() const { return _alpha; }
    bool Changing() const { return _changing; }
    /// The settings read at the last Init, if any.
    const std::optional<SettingData>& Settings() const { return _settingData; }
    Engine::SceneObject* CursorObject() const { return _cursorObject.Get(); }
    Engine::SceneObject* CenterObject() const { return _centerObject.Get(); }
    Engine::SceneObject* TappedEffectObject() const { return _tappedEffectObject.Get(); }
    Engine::Image* CursorImage() const { return _cursorImage.Get(); }

private:
    /// The pointer as this frame sees it: where it is (none while no pointer has been seen or the last
    /// one gave no place), and its press edges and hold.
    struct PointerReading {
        std::optional<Engine::Vector2> position;
        bool pressed = false;
        bool released = false;
        bool held = false;
    };
    PointerReading ReadPointer();
    void ApplyDisplayType(bool pressed, bool released, bool held);

    Engine::Ref<Engine::SceneObject> _cursorObject;
    Engine::Ref<Engine::SceneObject> _centerObject;
    Engine::Ref<Engine::SceneObject> _tappedEffectObject;
    Engine::Ref<Engine::Image> _cursorImage;
    std::optional<SettingData> _settingData;
    Engine::Ref<Engine::RectTransform> _cursorRect;
    bool _initialized = false;
    float _alpha = 0.f;
    bool _changing = false;
    /// Where the cursor rests before any pointer: far outside the screen.
    bool _placedOutOfSight = false;
    /// The finger the cursor follows while it stays down.
    std::optional<int> followedFinger;
    /// Which pointer moved last: the cursor keeps to it while the other stays still.
    bool followingMouse = false;
    /// The running tap effect, stopped when the next tap restarts the effect.
    Engine::RoutineHandle tapEffect;
    /// The running fades; each stops the other.
    Engine::RoutineHandle fadeIn;
    Engine::RoutineHandle fadeOut;
};

} // namespace Cinema
