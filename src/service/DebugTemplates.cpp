/*
 * Builds the object trees of the debug menu and the FPS overlay in code and wraps the builders as
 * templates. BuildDebugMenu puts the menu component on the root and lets a Column stack the rows
 * on a child panel, storing each returned control in the menu's fields. The order of the Column
 * calls is therefore the order on screen. BuildFpsView makes a single text of fixed size and
 * leaves it disabled until the overlay is shown.
 */
#include "service/DebugTemplates.h"

#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "service/DebugMenuBase.h"
#include "service/DebugText.h"
#include "service/FpsView.h"
#include "service/VibrationToggleButton.h"

#include <algorithm>
#include <string>

namespace Quelt {
namespace {

constexpr Engine::Color kPanel{0.05f, 0.05f, 0.08f, 0.9f};
constexpr Engine::Color kControl{0.22f, 0.24f, 0.3f, 1.f};
constexpr Engine::Color kDanger{0.55f, 0.16f, 0.16f, 1.f};
constexpr Engine::Color kBox{0.1f, 0.1f, 0.12f, 1.f};
constexpr Engine::Color kCheck{0.3f, 0.85f, 0.4f, 1.f};

// Makes the object fill the part of its parent between the two anchors, given as fractions from
// the bottom left. The zero size delta adds nothing to that area; callers that need a fixed width
// override it through the returned transform.
Engine::RectTransform& Stretch(Engine::SceneObject& object, Engine::Vector2 min, Engine::Vector2 max) {
    // An existing transform is reused, so the function also works on an object that already has
    // one.
    auto* rect = object.GetComponent<Engine::RectTransform>();
    if (!rect) {
        rect = &object.AddComponent<Engine::RectTransform>();
    }
    rect->SetAnchorMin(min);
    rect->SetAnchorMax(max);
    rect->SetSizeDelta({0.f, 0.f});
    rect->SetAnchoredPosition({0.f, 0.f});
    return *rect;
}

/// Lays the menu out in rows from the top of the panel, in fractions of its height.
class Column {
public:
    // Keeps a reference to the panel, so a Column must not outlive it; BuildDebugMenu uses it as a
    // local.
    Column(Engine::SceneObject& panel, int fontSize, float line)
        : panel(panel)
        , fontSize(fontSize)
        , line(line) {}

    /// A new row `lines` text lines high, with a small gap below it.
    Engine::SceneObject& Row(const std::string& name, float lines) {
        Engine::SceneObject& row = panel.CreateChild(name);
        // With line = 0.94 / 27 ≈ 0.0348, the three-line first row spans 0.97 down to about 0.866,
        // and the next one starts 3.25 lines below 0.97, at about 0.857.
        Stretch(row, {0.06f, top - lines * line}, {0.94f, top});
        top -= lines * line + 0.25f * line;
        return row;
    }

    // Puts the text on a child of its own, placed by fractions of the parent, so it can lie over a
    // row that already carries an Image.
    Engine::Text& Label(Engine::SceneObject& parent, const std::string& text, Engine::Vector2 min,
                        Engine::Vector2 max, Engine::TextAnchor alignment) {
        Engine::SceneObject& object = parent.CreateChild("Label");
        Stretch(object, min, max);
        auto& label = object.AddComponent<Engine::Text>();
        label.SetText(text);
        label.SetFontSize(fontSize);
        label.SetAlignment(alignment);
        label.SetColor(Engine::Color::White());
        // Captions take no presses, which leaves them to the control on the row beneath.
        label.SetRaycastTarget(false);
        return label;
    }

    // Starts empty; the menu's ManualStart, Show and Update fill these texts.
    Engine::Text& TextRow(const std::string& name, float lines) {
        return Label(Row(name, lines), "", {0.f, 0.f}, {1.f, 1.f}, Engine::TextAnchor::UpperLeft);
    }

    Engine::Button& ButtonRow(const std::string& name, const std::string& caption,
                              const Engine::Color& color = kControl) {
        Engine::SceneObject& row = Row(name, 1.5f);
        // The image colours the row and gives presses a surface to hit, as the label on top lets
        // them through.
        row.AddComponent<Engine::Image>().SetColor(color);
        Label(row, caption, {0.f, 0.f}, {1.f, 1.f}, Engine::TextAnchor::MiddleCenter);
        return row.AddComponent<Engine::Button>();
    }

    Engine::Toggle& ToggleRow(const std::string& name, const std::string& caption) {
        Engine::SceneObject& row = Row(name, 1.5f);
        row.AddComponent<Engine::Image>().SetColor(kControl);
        auto& toggle = row.AddComponent<Engine::Toggle>();
        Engine::SceneObject& box = row.CreateChild("Box");
        // Both anchors share x = 0.03, so the width comes from the size delta alone, while the
        // height is 0.82 - 0.18 = 0.64 of the row. BoxSide uses the same 0.64, which makes the box
        // square; change them together.
        Stretch(box, {0.03f, 0.18f}, {0.03f, 0.82f}).SetSizeDelta({BoxSide(), 0.f});
        // A pivot on the left edge makes the box grow rightwards from its anchor instead of
        // spreading to both sides of it.
        box.GetComponent<Engine::RectTransform>()->SetPivot({0.f, 0.5f});
        auto& boxImage = box.AddComponent<Engine::Image>();
        boxImage.SetColor(kBox);
        boxImage.SetRaycastTarget(false);
        Engine::SceneObject& check = box.CreateChild("Checkmark");
        Stretch(check, {0.18f, 0.18f}, {0.82f, 0.82f});
        auto& checkImage = check.AddComponent<Engine::Image>();
        checkImage.SetColor(kCheck);
        checkImage.SetRaycastTarget(false);
        // The toggle shows its state through this image, so the box behind it stays visible when
        // the switch is off.
        toggle.SetGraphic(&checkImage);
        Label(row, caption, {0.16f, 0.f}, {1.f, 1.f}, Engine::TextAnchor::MiddleLeft);
        return toggle;
    }

    // Built on a plain Button, not a Toggle: the VibrationToggleButton beside it gets the button,
    // the icon and both sprites, and the menu polls it for clicks.
    HyperCasual::VibrationToggleButton& VibrationRow(Engine::Resources& resources) {
        Engine::SceneObject& row = Row("VibrationButton", 1.5f);
        row.AddComponent<Engine::Image>().SetColor(kControl);
        auto& button = row.AddComponent<Engine::Button>();
        auto& vibration = row.AddComponent<HyperCasual::VibrationToggleButton>();
        Engine::SceneObject& iconObject = row.CreateChild("Icon");
        // The icon area is 0.84 of the row high and 0.64 × 1.4 ≈ 0.9 row heights wide; the
        // preserved aspect then fits the sprite inside it.
        Stretch(iconObject, {0.03f, 0.08f}, {0.03f, 0.92f}).SetSizeDelta({BoxSide() * 1.4f, 0.f});
        iconObject.GetComponent<Engine::RectTransform>()->SetPivot({0.f, 0.5f});
        auto& icon = iconObject.AddComponent<Engine::Image>();
        icon.SetRaycastTarget(false);
        icon.SetPreserveAspect(true);
        vibration.button = &button;
        vibration.icon = &icon;
        vibration.onSprite = resources.LoadSprite("Quelt/VibrationOn");
        vibration.offSprite = resources.LoadSprite("Quelt/VibrationOff");
        Label(row, "Vibration", {0.16f, 0.f}, {1.f, 1.f}, Engine::TextAnchor::MiddleLeft);
        return vibration;
    }

private:
    /// The side of a toggle's box in canvas units: most of a control row's height.
    float BoxSide() const {
        // Takes the screen height as the panel's height in canvas units. At 1920 a control row is
        // about 100 units high and the box about 64.
        const float height = static_cast<float>(panel.Runtime().Screen().Height());
        return 1.5f * line * height * 0.64f;
    }

    Engine::SceneObject& panel;
    int fontSize;
    float line;
    float top = 0.97f;
};

void BuildDebugMenu(Engine::SceneObject& root) {
    Engine::Runtime& runtime = root.Runtime();
    auto& menu = root.AddComponent<DebugMenuBase>();
    Stretch(root, {0.f, 0.f}, {1.f, 1.f});

    // The component sits on the root and only this child is switched, so hiding the menu does not
    // deactivate the object whose Update polls the vibration switch.
    Engine::SceneObject& panel = root.CreateChild("Visible");
    Stretch(panel, {0.f, 0.f}, {1.f, 1.f});
    panel.AddComponent<Engine::Image>().SetColor(kPanel);
    menu.visibleRoot = &panel;

    // Every row is a number of text lines high; 27 lines fill the panel.
    const float line = 0.94f / 27.f;
    // Text takes 0.6 of a line, which leaves room between lines: a height of 1920 gives 40. The
    // lower bound of 10 keeps it legible on small screens, such as 320, which would give 6.
    const int fontSize =
        std::max(10, static_cast<int>(static_cast<float>(runtime.Screen().Height()) * line * 0.6f));
    Column column(panel, fontSize, line);
    // The eleven rows with their gaps use 24.75 of the 27 lines, so one more control row of 1.5 +
    // 0.25 lines still fits.
    menu.versionsText = &column.TextRow("Versions", 3.f);
    menu.resolutionText = &column.TextRow("Resolution", 1.f);
    menu.testGroupText = &column.TextRow("TestGroups", 6.f);
    menu.fpsToggle = &column.ToggleRow("FpsToggle", "FPS overlay");
    menu.lvMoveToggle = &column.ToggleRow("LvMoveToggle", "Level buttons");
    menu.vibrationButton = &column.VibrationRow(runtime.Resources());
    menu.mediationDebuggerButton = &column.ButtonRow("MediationDebuggerButton", "Mediation debugger");
    menu.creativeDebuggerButton = &column.ButtonRow("CreativeDebuggerButton", "Creative debugger");
    menu.inAppReviewButton = &column.ButtonRow("InAppReviewButton", "Store review");
    menu.resetSaveDataButton = &column.ButtonRow("ResetSaveDataButton", "Reset save data", kDanger);
    menu.closeButton = &column.ButtonRow("CloseButton", "Close");
}

} // namespace

bool RegisterFpsViewTemplate(Engine::Resources& resources) {
    return resources.RegisterTemplate("Quelt/Prefabs/FpsView",
                                      Engine::ObjectTemplate("FpsView", BuildFpsView));
}

void BuildFpsView(Engine::SceneObject& root) {
    auto& view = root.AddComponent<HyperCasual::FpsView>();
    Stretch(root, {0.f, 0.f}, {1.f, 1.f});
    Engine::SceneObject& textObject = root.CreateChild("Text");
    auto& rect = textObject.AddComponent<Engine::RectTransform>();
    // Five lines of up to 14 glyphs in the top-left corner, pivot at the centre.
    const Engine::Vector2 size{270.f, 196.f};
    rect.SetAnchorMin({0.f, 1.f});
    rect.SetAnchorMax({0.f, 1.f});
    rect.SetSizeDelta(size);
    // Half the size moves the centre so that the edges lie 12 units from the left and top of the
    // parent: (147, -110).
    rect.SetAnchoredPosition({size.x * 0.5f + 12.f, -size.y * 0.5f - 12.f});
    auto& text = textObject.AddComponent<HyperCasual::DebugText>();
    text.SetBackGroundColor({0.f, 0.f, 0.f, 0.55f});
    text.SetColor({0.55f, 1.f, 0.55f, 1.f});
    // The overlay lies over the game and must not catch its presses.
    text.SetRaycastTarget(false);
    if (auto atlas = root.Runtime().Resources().LoadTexture(kDebugFontPath)) {
        text.SetFontTexture(std::move(atlas));
    } else {
        root.Runtime().Log().Error(std::string("FpsView: the glyph atlas ") + kDebugFontPath + " is missing");
    }
    // Only the text is disabled, not the object, so FpsView goes on averaging while hidden.
    text.SetEnabled(false);
    view.text = &text;
}

Engine::ObjectTemplate MakeDebugMenuTemplate() {
    return Engine::ObjectTemplate("DebugMenu", BuildDebugMenu);
}

} // namespace Quelt
