/*
 * Builds the banner's words, the level title and the pause panel as scene objects, with sizes and
 * offsets in canvas units. The public functions create child objects, give them a rectangle
 * through Place or Stretch, then add images, texts and buttons. Pointers to the parts go into the
 * LevelComplete, LevelTitle or PausePanel component, which is how those reach them afterwards. No
 * press handler is attached here.
 */
#include "app/LevelUiComforts.h"

#include "game/LevelComplete.h"
#include "game/LevelTitle.h"
#include "game/Main.h"
#include "game/PausePanel.h"
#include "platform/core/Resources.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "service/SystemService.h"

#include <string>
#include <utility>

namespace App {
namespace {

// A rectangle of `size` canvas units placed at `position` from an anchor point of its parent.
Engine::RectTransform& Place(Engine::SceneObject& object, Engine::Vector2 anchor, Engine::Vector2 size,
                             Engine::Vector2 position) {
    auto& rect = object.AddComponent<Engine::RectTransform>();
    rect.SetAnchorMin(anchor);
    rect.SetAnchorMax(anchor);
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition(position);
    return rect;
}

// Anchors on opposite corners with a zero size delta make the rectangle match its parent, so it
// follows the parent's size.
Engine::RectTransform& Stretch(Engine::SceneObject& object) {
    auto& rect = object.AddComponent<Engine::RectTransform>();
    rect.SetAnchorMin({0.f, 0.f});
    rect.SetAnchorMax({1.f, 1.f});
    rect.SetSizeDelta({0.f, 0.f});
    return rect;
}

Engine::Text& AddLabel(Engine::SceneObject& parent, std::string name, const std::string& words, int fontSize,
                       Engine::Vector2 size, Engine::Vector2 position) {
    Engine::SceneObject& object = parent.CreateChild(std::move(name));
    Place(object, {0.5f, 0.5f}, size, position);
    auto& text = object.AddComponent<Engine::Text>();
    text.SetText(words);
    text.SetFontSize(fontSize);
    text.SetAlignment(Engine::TextAnchor::MiddleCenter);
    text.SetColor(Engine::Color::White());
    text.SetRaycastTarget(false); // a press on a label goes to the button under it
    return text;
}

// A button of the pause panel: a rounded plate with an icon and its word under it.
Engine::Button& AddSwitch(Engine::SceneObject& frame, std::string name, Engine::Vector2 position,
                          const std::string& words, Engine::Ref<Engine::Image>& icon) {
    Engine::SceneObject& object = frame.CreateChild(std::move(name));
    Place(object, {0.5f, 0.5f}, {260.f, 300.f}, position);
    object.AddComponent<Engine::Image>().SetColor({1.f, 1.f, 1.f, 0.12f});
    auto& button = object.AddComponent<Engine::Button>();
    Engine::SceneObject& iconObject = object.CreateChild("Icon");
    // On the plate, which reaches from -150 to 150, the icon covers -45 to 125 and the word -135
    // to -65, which leaves 20 units between them.
    Place(iconObject, {0.5f, 0.5f}, {170.f, 170.f}, {0.f, 40.f});
    auto& iconImage = iconObject.AddComponent<Engine::Image>();
    iconImage.SetPreserveAspect(true);
    iconImage.SetRaycastTarget(false);
    icon = &iconImage;
    AddLabel(object, "Label", words, 44, {250.f, 70.f}, {0.f, -100.f});
    return button;
}

} // namespace

// The offset of -57 comes from the picture's height: 0.64 × 410 is 262 down from the top, and the
// middle is at 205. The 620-unit width stays inside the band of 0.78 × 820, about 640.
void AddBannerLabel(Quelt::HyperCasual::LevelComplete& banner, const GameStrings& strings) {
    Engine::Image* main = banner.main.Get();
    // Without a main image there is no parent for the words, and banner.label stays as it was.
    if (!main) {
        return;
    }
    // The ribbon's band: 0.78 of the 820 × 410 picture's width, its middle 0.64 down.
    Engine::Text& label =
        AddLabel(main->SceneObject(), "Label", strings.levelComplete, 60, {620.f, 130.f}, {0.f, -57.f});
    label.SetEnabled(false);
    banner.label = &label;
}

LevelTitle& AddLevelTitle(Engine::SceneObject& levelUi, Main& main, const GameStrings& strings) {
    Engine::SceneObject& object = levelUi.CreateChild("LevelTitle");
    Place(object, {0.5f, 1.f}, {600.f, 180.f}, {0.f, -215.f});
    // A faint dark plate keeps white words readable over a pale wall.
    auto& plate = object.AddComponent<Engine::Image>();
    plate.SetColor({0.f, 0.f, 0.f, 0.3f});
    plate.SetRaycastTarget(false);
    auto& title = object.AddComponent<LevelTitle>();
    title.main = &main;
    title.strings = strings;
    // Both texts start empty. On the 180-unit plate the number covers -10 to 80 and the name -80
    // to -10, so they meet without overlapping; enlarging one means moving the other.
    title.numberText = &AddLabel(object, "Number", "", 64, {580.f, 90.f}, {0.f, 35.f});
    title.nameText = &AddLabel(object, "Name", "", 44, {580.f, 70.f}, {0.f, -45.f});
    return title;
}

PausePanel& AddPausePanel(Engine::SceneObject& levelUi, Engine::Resources& resources,
                          Quelt::HyperCasual::SystemService& hub, const GameStrings& strings) {
    Engine::SceneObject& root = levelUi.CreateChild("Pause");
    Stretch(root);
    // The component sits on the root rather than on the panel, so hiding the panel object leaves
    // it and the pause button in place.
    auto& pause = root.AddComponent<PausePanel>();
    pause.systemService = &hub;

    // Top left, where the retry button's mirror image would be.
    Engine::SceneObject& buttonObject = root.CreateChild("PauseButton");
    auto& buttonRect = Place(buttonObject, {0.f, 1.f}, {150.f, 150.f}, {40.f, -140.f});
    // With the pivot in the top left corner the position places that corner: the button covers 40
    // to 190 from the left and 140 to 290 from the top.
    buttonRect.SetPivot({0.f, 1.f});
    buttonObject.AddComponent<Engine::Image>().SetSprite(resources.LoadSprite("Quelt/PauseButton"));
    pause.pauseButton = &buttonObject.AddComponent<Engine::Button>();

    // The panel: a dimmed screen that takes every press (nothing steers while paused), and a frame.
    Engine::SceneObject& panel = root.CreateChild("Panel");
    Stretch(panel);
    // This image keeps its raycast target, unlike the labels and icons, which is how the panel
    // catches presses.
    panel.AddComponent<Engine::Image>().SetColor({0.f, 0.f, 0.f, 0.55f});
    pause.panel = &panel;
    Engine::SceneObject& frame = panel.CreateChild("Frame");
    // The rows share the frame's height of -440 to 440: title 270 to 390, switches -90 to 210,
    // resume button -365 to -195.
    Place(frame, {0.5f, 0.5f}, {760.f, 880.f}, {0.f, 60.f});
    frame.AddComponent<Engine::Image>().SetColor({0.11f, 0.13f, 0.2f, 0.94f});
    AddLabel(frame, "Title", strings.paused, 80, {700.f, 120.f}, {0.f, 330.f});
    pause.soundButton = &AddSwitch(frame, "SoundButton", {-160.f, 60.f}, strings.sound, pause.soundIcon);
    pause.soundOnSprite = resources.LoadSprite("Quelt/SoundOn");
    pause.soundOffSprite = resources.LoadSprite("Quelt/SoundOff");
    pause.vibrationButton =
        &AddSwitch(frame, "VibrationButton", {160.f, 60.f}, strings.vibration, pause.vibrationIcon);
    pause.vibrationOnSprite = resources.LoadSprite("Quelt/VibrationOn");
    pause.vibrationOffSprite = resources.LoadSprite("Quelt/VibrationOff");

    Engine::SceneObject& resumeObject = frame.CreateChild("ResumeButton");
    // Half the pill is 255, so its left quarter ends at -127.5; the word's box covers -115 to 215
    // and starts clear of it.
    Place(resumeObject, {0.5f, 0.5f}, {510.f, 170.f}, {0.f, -280.f});
    auto& resumeImage = resumeObject.AddComponent<Engine::Image>();
    resumeImage.SetSprite(resources.LoadSprite("Quelt/ResumeButton"));
    resumeImage.SetPreserveAspect(true);
    pause.resumeButton = &resumeObject.AddComponent<Engine::Button>();
    // Right of the play mark, which fills the pill's left quarter.
    AddLabel(resumeObject, "Label", strings.resume, 60, {330.f, 120.f}, {50.f, 0.f});
    return pause;
}

} // namespace App
