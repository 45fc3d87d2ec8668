/*
 * Builds the window's object tree in its hidden state and registers that recipe under the path
 * NoConnectionWindow::Instantiate looks up. The builder also fills the component's element
 * references, through which the window later animates its parts. Its starting values match an
 * animation value of 0, so the first Show begins without a jump.
 */
#include "ads/NoConnectionWindowTemplate.h"

#include "ads/NoConnectionWindow.h"
#include "platform/core/Resources.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <string>

namespace Quelt {

namespace {

// Anchors on the parent's opposite corners with no size difference make the rectangle follow the
// parent at any size.
Engine::RectTransform& Stretch(Engine::SceneObject& object) {
    auto& rect = object.AddComponent<Engine::RectTransform>();
    rect.SetAnchorMin({0.f, 0.f});
    rect.SetAnchorMax({1.f, 1.f});
    rect.SetSizeDelta({0.f, 0.f});
    return rect;
}

Engine::RectTransform& Fixed(Engine::SceneObject& object, const Engine::Vector2& size,
                             const Engine::Vector2& position) {
    auto& rect = object.AddComponent<Engine::RectTransform>();
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition(position);
    return rect;
}

} // namespace

void BuildNoConnectionWindow(Engine::SceneObject& root) {
    Stretch(root);
    auto& window = root.AddComponent<NoConnectionWindow>();

    Engine::SceneObject& screenObject = root.CreateChild("BlackScreen");
    Stretch(screenObject);
    auto& screen = screenObject.AddComponent<Engine::Image>();
    screen.SetColor(Engine::Color::Clear());
    // Show enables the image again; its alpha then rises from 0 with the animation.
    screen.SetEnabled(false);
    window.blackScreen = screen;

    Engine::SceneObject& frameObject = root.CreateChild("Frame");
    auto& frame = Fixed(frameObject, {800.f, 520.f}, {0.f, 0.f});
    // Zero width and height let the frame grow from nothing; ApplyAnimation takes it up to a scale
    // of 0.75.
    frame.Transform().SetLocalScale({0.f, 0.f, 1.f});
    frameObject.AddComponent<Engine::Image>().SetColor({0.95f, 0.95f, 0.95f, 1.f});
    window.frameTransform = frame;

    Engine::SceneObject& iconObject = frameObject.CreateChild("Icon");
    // With centred anchors and pivots the icon spans 50 to 190 above the frame's middle and the
    // text 220 below up to the middle, leaving a gap of 50.
    Fixed(iconObject, {140.f, 140.f}, {0.f, 120.f});
    auto& icon = iconObject.AddComponent<Engine::Image>();
    // A white mark, so that the window's pulsing red tint colours it.
    icon.SetSprite(root.Runtime().Resources().LoadSprite("Quelt/NoConnectionIcon"));
    // The low point of the pulse in ApplyAnimation.
    icon.SetColor({0.5f, 0.25f, 0.25f, 1.f});
    icon.SetRaycastTarget(false);
    window.icon = icon;

    Engine::SceneObject& textObject = frameObject.CreateChild("Text");
    Fixed(textObject, {720.f, 220.f}, {0.f, -110.f});
    auto& text = textObject.AddComponent<Engine::Text>();
    text.SetFontSize(40);
    text.SetAlignment(Engine::TextAnchor::MiddleCenter);
    text.SetColor(Engine::Color::Black());
    text.SetRaycastTarget(false);
    window.text = text;

    // Visible reads this state, so a new window counts as hidden and CoTryShow does not wait on
    // it.
    frameObject.SetActive(false);
}

bool RegisterNoConnectionWindowTemplate(Engine::Resources& resources) {
    return resources.RegisterTemplate(std::string(NoConnectionWindow::kTemplatePath),
                                      Engine::ObjectTemplate("NoConnectionWindow", BuildNoConnectionWindow));
}

} // namespace Quelt
