#pragma once

#include "platform/core/Ref.h"
#include "platform/sdk/AdSdk.h"
#include "platform/ui/Color.h"

#include <functional>
#include <map>
#include <string>

namespace Engine {
class Button;
class Image;
class Runtime;
class SceneObject;
class Text;
} // namespace Engine

namespace Sdk {

/// The screens of the local ad network, built from the engine's UI model on a canvas of their own
/// drawn over everything else: the full-screen ad card (the serving network's name, a headline, a
/// countdown, a close button; the creative itself is a button that counts as a click), one banner
/// strip per banner unit, and the debugger panel. Canvas units are density-independent points (the
/// screen's dpi / 160 pixels each).
///
/// The objects are made on first use and reused; if the scene destroys them (the runtime's shutdown,
/// a test), they are made again when next needed. Owned by the LocalAdNetwork; the callbacks it
/// passes must stay valid while the views live. Main thread only.
class LocalAdNetworkViews {
public:
    /// What the card shows.
    struct Card {
        std::string networkName;
        std::string headline;
        Engine::Color creativeColor = Engine::Color::White();
    };

    LocalAdNetworkViews(Engine::Runtime& runtime, int sortingOrder);
    LocalAdNetworkViews(const LocalAdNetworkViews&) = delete;
    LocalAdNetworkViews& operator=(const LocalAdNetworkViews&) = delete;

    /// Puts the card on the screen; `onClick` runs when the creative is clicked, `onClose` when the
    /// close button is.
    void ShowCard(const Card& card, std::function<void()> onClick, std::function<void()> onClose);
    void SetCountdown(std::string text);
    void HideCard();
    bool CardVisible() const;
    /// The creative's and the close button's controls while the card exists, else null.
    Engine::Button* CardButton() const;
    Engine::Button* CloseButton() const;
    /// The countdown's text element while the card exists, else null.
    Engine::Text* CountdownText() const;

    /// Shows (or updates) the strip of a banner unit.
    void ShowBanner(const std::string& adUnitId, BannerPosition position, const Engine::Color& background,
                    std::string text, std::function<void()> onClick);
    void HideBanner(const std::string& adUnitId);
    bool BannerVisible(const std::string& adUnitId) const;
    /// The banner's control while its strip exists, else null.
    Engine::Button* BannerButton(const std::string& adUnitId) const;

    /// Opens the debugger panel with a title and a body text; its close button hides it.
    void ShowDebugger(std::string title, std::string body);
    bool DebuggerVisible() const;
    Engine::Text* DebuggerText() const;

private:
    struct Banner {
        Engine::Ref<Engine::SceneObject> root;
        Engine::Ref<Engine::Image> background;
        Engine::Ref<Engine::Text> text;
        Engine::Ref<Engine::Button> button;
        std::function<void()> onClick;
    };

    Engine::SceneObject& CanvasRoot();
    void BuildCard();
    void BuildDebugger();
    Banner& BuildBanner(const std::string& adUnitId);

    Engine::Runtime& runtime;
    int sortingOrder;
    Engine::Ref<Engine::SceneObject> canvasRoot;

    Engine::Ref<Engine::SceneObject> card;
    Engine::Ref<Engine::Image> creative;
    Engine::Ref<Engine::Text> networkName;
    Engine::Ref<Engine::Text> headline;
    Engine::Ref<Engine::Text> countdown;
    Engine::Ref<Engine::Button> cardButton;
    Engine::Ref<Engine::Button> closeButton;
    std::function<void()> onCardClick;
    std::function<void()> onCardClose;

    std::map<std::string, Banner> banners;

    Engine::Ref<Engine::SceneObject> debugger;
    Engine::Ref<Engine::Text> debuggerTitle;
    Engine::Ref<Engine::Text> debuggerBody;
};

} // namespace Sdk
