#include "app/GameScene.h"

#include "ads/AdKeysRegistration.h"
#include "ads/AdService.h"
#include "ads/CpiTestKit.h"
#include "ads/NoConnectionWindow.h"
#include "ads/NoConnectionWindowTemplate.h"
#include "ads/TestKitTemplates.h"
#include "app/LevelFileReloader.h"
#include "app/LevelFolder.h"
#include "app/LevelUiComforts.h"
#include "cinema/Cursor.h"
#include "game/CommonUIManager.h"
#include "game/DebugKit.h"
#include "game/GameStrings.h"
#include "game/Instruction.h"
#include "game/Level.h"
#include "game/LevelComplete.h"
#include "game/LevelDataLoader.h"
#include "game/LevelRecipe.h"
#include "game/LevelTitle.h"
#include "game/Main.h"
#include "game/PausePanel.h"
#include "game/StandInLevelTimer.h"
#include "game/SwipeHintDriver.h"
#include "input/MultiPointerInputModule.h"
#include "platform/core/Resources.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/CameraBrain.h"
#include "platform/render/Renderer.h"
#include "platform/render/VirtualCamera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/VirtualJoystick.h"
#include "service/DebugTemplates.h"
#include "service/HiddenCommand.h"
#include "service/SystemService.h"
#include "sound/SoundManager.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace App {
namespace {

// The tap code of the hidden debug menu: screen cells of a 3 × 3 grid, 1 2 3 along the bottom row,
// 7 8 9 along the top.
constexpr const char* kDebugMenuCode = "791379135";

Engine::RenderProfile Profile(const char* name, int shadowMap, float shadowDistance) {
    Engine::RenderProfile profile;
    profile.name = name;
    profile.shadowMapResolution = shadowMap;
    profile.shadowDistance = shadowDistance;
    return profile;
}

Engine::Button& AddButton(Engine::SceneObject& parent, std::string name) {
    Engine::SceneObject& object = parent.CreateChild(std::move(name));
    object.AddComponent<Engine::Image>();
    return object.AddComponent<Engine::Button>();
}

// A button of the service canvas, which has no scaler and works in pixels of whatever render
// resolution the scaling chose: its rectangle spans anchors (fractions of the screen) so that it keeps
// its share of any screen, and the sprite keeps its shape inside it.
Engine::Button& AddServiceButton(Engine::SceneObject& parent, std::string name, Engine::Resources& resources,
                                 const char* sprite, Engine::Vector2 anchorMin, Engine::Vector2 anchorMax) {
    Engine::Button& button = AddButton(parent, std::move(name));
    auto& image = *button.SceneObject().GetComponent<Engine::Image>();
    image.SetSprite(resources.LoadSprite(sprite));
    image.SetPreserveAspect(true);
    auto& rect = image.RectTransform();
    rect.SetAnchorMin(anchorMin);
    rect.SetAnchorMax(anchorMax);
    rect.SetSizeDelta({0.f, 0.f});
    rect.SetAnchoredPosition({0.f, 0.f});
    return button;
}

// A stand-in level: a Level completed by a timer after some game seconds, until the playable
// levels replace it.
Engine::ObjectTemplate StandInLevel(int number, float seconds) {
    return Engine::ObjectTemplate("StandInLevel" + std::to_string(number),
                                  [seconds](Engine::SceneObject& root) {
                                      root.AddComponent<Level>();
                                      root.AddComponent<StandInLevelTimer>().seconds = seconds;
                                  });
}

// The floating stick over the lower half of the level UI: a finger that goes down there steers. The
// area is a transparent raycast target, so that the event system finds the stick under a press; the
// ring and knob only show it.
Engine::VirtualJoystick& AddJoystick(Engine::SceneObject& levelUi, Engine::Resources& resources) {
    Engine::SceneObject& object = levelUi.CreateChild("Joystick");
    auto& area = object.AddComponent<Engine::RectTransform>();
    area.SetAnchorMin({0.f, 0.f});
    area.SetAnchorMax({1.f, 0.5f});
    area.SetSizeDelta({0.f, 0.f});
    object.AddComponent<Engine::Image>().SetColor({1.f, 1.f, 1.f, 0.f});
    auto& joystick = object.AddComponent<Engine::VirtualJoystick>();
    Engine::SceneObject& ring = object.CreateChild("Background");
    auto& ringRect = ring.AddComponent<Engine::RectTransform>();
    ringRect.SetSizeDelta({300.f, 300.f});
    auto& ringImage = ring.AddComponent<Engine::Image>();
    ringImage.SetSprite(resources.LoadSprite("Quelt/JoystickRing"));
    ringImage.SetRaycastTarget(false);
    Engine::SceneObject& knob = ring.CreateChild("Handle");
    auto& knobRect = knob.AddComponent<Engine::RectTransform>();
    knobRect.SetSizeDelta({120.f, 120.f});
    auto& knobImage = knob.AddComponent<Engine::Image>();
    knobImage.SetSprite(resources.LoadSprite("Quelt/JoystickKnob"));
    knobImage.SetRaycastTarget(false);
    joystick.background = &ringRect;
    joystick.handle = &knobRect;
    joystick.handleRange = 100.f;
    return joystick;
}

// The swipe hint over the joystick's area: a finger that slides across it, stroke after stroke, until
// the player first steers. The finger's pivot is its fingertip, so the strokes are where it touches.
SwipeHintDriver& AddSwipeHint(Engine::SceneObject& levelUi, Engine::Resources& resources, Main& main,
                              Engine::VirtualJoystick& joystick) {
    Engine::SceneObject& object = levelUi.CreateChild("SwipeHint");
    auto& area = object.AddComponent<Engine::RectTransform>();
    area.SetAnchorMin({0.f, 0.f});
    area.SetAnchorMax({1.f, 0.5f});
    area.SetSizeDelta({0.f, 0.f});
    Engine::SceneObject& hintRoot = object.CreateChild("Hint");
    auto& rootRect = hintRoot.AddComponent<Engine::RectTransform>();
    rootRect.SetAnchorMin({0.f, 0.f});
    rootRect.SetAnchorMax({1.f, 1.f});
    rootRect.SetSizeDelta({0.f, 0.f});
    Engine::SceneObject& finger = hintRoot.CreateChild("Finger");
    auto& fingerRect = finger.AddComponent<Engine::RectTransform>();
    fingerRect.SetPivot({0.412f, 1.f - 0.2036f}); // the tip in the finger's picture
    fingerRect.SetSizeDelta({260.f, 260.f});
    auto& fingerImage = finger.AddComponent<Engine::Image>();
    fingerImage.SetSprite(resources.LoadSprite("Quelt/SwipeFinger"));
    fingerImage.SetRaycastTarget(false); // presses go through to the stick
    auto& instruction = object.AddComponent<Quelt::HyperCasual::Instruction>();
    instruction.start = {-230.f, -70.f};
    instruction.end = {230.f, 70.f};
    instruction.moveDuration = 1.4f;
    instruction.root = &hintRoot;
    instruction.fingerImage = &fingerImage;
    auto& driver = object.AddComponent<SwipeHintDriver>();
    driver.instruction = &instruction;
    driver.joystick = &joystick;
    driver.main = &main;
    return driver;
}

// An image of the level UI with its sprite, centred on an anchor point at a size in canvas units.
Engine::Image& AddSpriteImage(Engine::SceneObject& parent, std::string name, Engine::Resources& resources,
                              const char* sprite, Engine::Vector2 anchor, Engine::Vector2 size) {
    Engine::SceneObject& object = parent.CreateChild(std::move(name));
    auto& rect = object.AddComponent<Engine::RectTransform>();
    rect.SetAnchorMin(anchor);
    rect.SetAnchorMax(anchor);
    rect.SetSizeDelta(size);
    auto& image = object.AddComponent<Engine::Image>();
    image.SetSprite(resources.LoadSprite(sprite));
    return image;
}

// True when `level` is the one a player asked for by `name`: its name, or its file's name with or
// without ".json".
bool IsNamed(const LevelData& level, const std::string& name) {
    const std::size_t slash = level.file.rfind('/');
    const std::string file = slash == std::string::npos ? level.file : level.file.substr(slash + 1);
    return level.name == name || file == name || file == name + ".json";
}

// The levels of the level files, in the list's order (only the one asked for, when one is). A refused
// file is a level-data error: it is logged with its file and field and left out, so that the good
// levels still play. `files` receives each template's file.
std::vector<Engine::ObjectTemplate> RealLevels(Engine::Runtime& runtime, const GameSceneSettings& settings,
                                               const LevelRecipeSettings& recipe, LevelFolder& folder,
                                               std::vector<std::string>& files, int& errors) {
    std::vector<Engine::ObjectTemplate> levels;
    auto loaded = folder.LoadAll();
    if (!loaded) {
        ++errors;
        runtime.Log().Error("Level data error: " + loaded.ErrorMessage());
        return levels;
    }
    for (const std::string& error : loaded->errors) {
        ++errors;
        runtime.Log().Error("Level data error, level left out: " + error);
    }
    std::string names;
    for (LevelData& data : loaded->levels) {
        if (!settings.onlyLevel.empty() && !IsNamed(data, settings.onlyLevel)) {
            names += (names.empty() ? "" : ", ") + data.name;
            continue;
        }
        files.push_back(data.file);
        levels.push_back(LevelRecipe::Make(std::move(data), recipe));
    }
    if (!settings.onlyLevel.empty() && levels.empty()) {
        throw std::runtime_error("no level named '" + settings.onlyLevel +
                                 "' among the levels that loaded (" + names + ")");
    }
    return levels;
}

// The panel near the top of the level UI where F5's reload says what it did: the text on a dark
// backing, so that it reads over any room; hidden until then.
void AddReloadMessage(Engine::SceneObject& levelUi, LevelFileReloader& reloader) {
    Engine::SceneObject& panel = levelUi.CreateChild("LevelReloadMessage");
    auto& area = panel.AddComponent<Engine::RectTransform>();
    // Below the retry button at the top right.
    area.SetAnchorMin({0.03f, 0.71f});
    area.SetAnchorMax({0.97f, 0.86f});
    area.SetSizeDelta({0.f, 0.f});
    auto& backing = panel.AddComponent<Engine::Image>();
    backing.SetColor({0.f, 0.f, 0.f, 0.65f});
    backing.SetRaycastTarget(false);
    Engine::SceneObject& line = panel.CreateChild("Text");
    auto& rect = line.AddComponent<Engine::RectTransform>();
    rect.SetAnchorMin({0.f, 0.f});
    rect.SetAnchorMax({1.f, 1.f});
    rect.SetSizeDelta({-40.f, -30.f});
    auto& text = line.AddComponent<Engine::Text>();
    text.SetFontSize(36);
    text.SetAlignment(Engine::TextAnchor::UpperLeft);
    text.SetRaycastTarget(false);
    panel.SetActive(false);
    reloader.message = &text;
    reloader.panel = &backing;
}

} // namespace

void RegisterGameTemplates(Engine::Runtime& runtime) {
    RegisterAdKeysPrototype();
    Engine::Resources& resources = runtime.Resources();
    if (!Quelt::HyperCasual::RegisterTestKitTemplates(resources)) {
        throw std::runtime_error("the test kits' templates could not be registered");
    }
    if (!Quelt::RegisterNoConnectionWindowTemplate(resources)) {
        throw std::runtime_error("the no-connection window's template could not be registered");
    }
    if (!Quelt::RegisterFpsViewTemplate(resources)) {
        throw std::runtime_error("the FPS overlay's template could not be registered");
    }
}

GameScene BuildGameScene(Engine::Runtime& runtime, const GameSceneSettings& settings) {
    Engine::Scene& scene = runtime.Scene();
    Engine::SceneObject& root = scene.CreateObject("GameScene");
    root.SetActive(false);
    // The scene carries debugging aids: the hidden debug menu, the level buttons, F5's level reload.
    root.AddComponent<DebugKit>();

    // The CPI kit from its template: it brings the analytics queue and the attribution wrapper.
    const Engine::ObjectTemplate* kitTemplate =
        runtime.Resources().FindTemplate("Quelt/HyperCasual/Prefabs/CpiKit");
    if (!kitTemplate) {
        throw std::runtime_error("the template Quelt/HyperCasual/Prefabs/CpiKit is not registered");
    }
    Engine::SceneObject& kitObject = scene.Instantiate(*kitTemplate, &root);
    auto* kit = kitObject.GetComponentInChildren<Quelt::HyperCasual::CpiTestKit>(true);
    if (!kit) {
        throw std::runtime_error("the CpiKit template has no CpiTestKit");
    }

    // The service canvas: level buttons, the ad service's emergency button, the hidden command.
    Engine::SceneObject& serviceCanvasObject = root.CreateChild("ServiceCanvas");
    auto& serviceCanvas = serviceCanvasObject.AddComponent<Engine::Canvas>();
    serviceCanvasObject.AddComponent<Engine::GraphicRaycaster>();
    serviceCanvas.SetSortingOrder(100);
    // The level buttons sit at the screen's edges just above the joystick's half and below the
    // banner; the skip button low on the right, above a bottom banner ad. Sized for a 9:20 phone:
    // squares 13 % of the width across, the skip button's 2:1 pill 32 %.
    Engine::Resources& resources = runtime.Resources();
    Engine::SceneObject& levelButtons = serviceCanvasObject.CreateChild("LevelButtons");
    auto& levelButtonsArea = levelButtons.AddComponent<Engine::RectTransform>();
    levelButtonsArea.SetAnchorMin({0.f, 0.f});
    levelButtonsArea.SetAnchorMax({1.f, 1.f});
    levelButtonsArea.SetSizeDelta({0.f, 0.f});
    Engine::Button& prevLevel = AddServiceButton(levelButtons, "PrevLevelButton", resources,
                                                 "Quelt/PrevLevelButton", {0.03f, 0.51f}, {0.16f, 0.5685f});
    Engine::Button& nextLevel = AddServiceButton(levelButtons, "NextLevelButton", resources,
                                                 "Quelt/NextLevelButton", {0.84f, 0.51f}, {0.97f, 0.5685f});
    Engine::Button& emergency =
        AddServiceButton(serviceCanvasObject, "EmergencyNextButton", resources, "Quelt/EmergencyNextButton",
                         {0.64f, 0.08f}, {0.96f, 0.152f});
    auto& hiddenCommand = serviceCanvasObject.AddComponent<Quelt::HiddenCommand>();
    hiddenCommand.password = kDebugMenuCode;

    // Every pointer event of the game goes through this event system.
    Engine::SceneObject& eventSystemObject = root.CreateChild("EventSystem");
    eventSystemObject.AddComponent<Engine::EventSystem>();
    eventSystemObject.AddComponent<Quelt::HyperCasual::MultiPointerInputModule>();

    Engine::SceneObject& adObject = root.CreateChild("AdService");
    auto& adService = adObject.AddComponent<Quelt::HyperCasual::AdService>();
    adService.emergencyNextButton = &emergency;

    Engine::SceneObject& soundObject = root.CreateChild("SoundManager");
    auto& soundManager = soundObject.AddComponent<Quelt::SoundManager>();
    soundManager.assetRootPath = "Sounds";

    Engine::SceneObject& hubObject = root.CreateChild("SystemService");
    auto& hub = hubObject.AddComponent<Quelt::HyperCasual::SystemService>();
    hub.resolutionSettings.urpAssets = {Profile("Low", 1024, 64.f), Profile("Medium", 2048, 64.f),
                                        Profile("High", 4096, 64.f)};
    hub.hiddenCommand = &hiddenCommand;
    hub.soundManager = &soundManager;
    hub.canvasTransform = &serviceCanvasObject;
    hub.canvas = &serviceCanvas;
    hub.adService = &adService;
    hub.levelButtonsRoot = &levelButtons;
    hub.prevLevelButton = &prevLevel;
    hub.nextLevelButton = &nextLevel;
    hub.debugMenuTemplate = Quelt::MakeDebugMenuTemplate();

    // The level UI with the level-complete banner.
    Engine::SceneObject& levelUi = root.CreateChild("LevelUI");
    levelUi.AddComponent<Engine::Canvas>().SetSortingOrder(10);
    // Laid out for the phone's 1080 pixels across, whatever render resolution the scaling chose.
    auto& levelUiScaler = levelUi.AddComponent<Engine::CanvasScaler>();
    levelUiScaler.SetUiScaleMode(Engine::CanvasScaleMode::ScaleWithScreenSize);
    levelUiScaler.SetReferenceResolution({1080.f, 2400.f});
    levelUi.AddComponent<Engine::GraphicRaycaster>();
    auto& commonUi = levelUi.AddComponent<CommonUIManager>();
    Engine::SceneObject& bannerObject = levelUi.CreateChild("LevelComplete");
    auto& bannerArea = bannerObject.AddComponent<Engine::RectTransform>();
    bannerArea.SetAnchorMin({0.f, 0.f});
    bannerArea.SetAnchorMax({1.f, 1.f});
    bannerArea.SetSizeDelta({0.f, 0.f});
    auto& banner = bannerObject.AddComponent<Quelt::HyperCasual::LevelComplete>();
    banner.back = &AddSpriteImage(bannerObject, "Back", resources, "Quelt/LevelCompleteBurst", {0.5f, 0.68f},
                                  {950.f, 950.f});
    banner.main = &AddSpriteImage(bannerObject, "Main", resources, "Quelt/LevelCompleteBanner", {0.5f, 0.68f},
                                  {820.f, 410.f});
    banner.back->SetRaycastTarget(false);
    banner.main->SetRaycastTarget(false);
    const GameStrings strings =
        GameStrings::Load(resources, runtime.Log(), runtime.Application().systemLanguage);
    AddBannerLabel(banner, strings);
    commonUi.levelComplete = &banner;
    Engine::Button& retry = AddButton(levelUi, "RetryButton");
    auto& retryImage = *retry.SceneObject().GetComponent<Engine::Image>();
    auto& retryRect = retryImage.RectTransform();
    retryRect.SetAnchorMin({1.f, 1.f});
    retryRect.SetAnchorMax({1.f, 1.f});
    retryRect.SetPivot({1.f, 1.f});
    retryRect.SetSizeDelta({150.f, 150.f});
    retryRect.SetAnchoredPosition({-40.f, -140.f});
    retryImage.SetSprite(resources.LoadSprite("Quelt/RetryButton"));
    commonUi._retryButton = &retry;
    Engine::VirtualJoystick& joystick = AddJoystick(levelUi, resources);

    // The camera the scene is drawn from; its brain follows the levels' virtual cameras. Without a
    // window's renderer the null renderer walks the scene model.
    Engine::SceneObject& cameraObject = root.CreateChild("MainCamera");
    cameraObject.SetTag("MainCamera");
    auto& camera = cameraObject.AddComponent<Engine::Camera>();
    cameraObject.AddComponent<Engine::CameraBrain>();
    Engine::Renderer::Of(runtime);

    Engine::SceneObject& mainObject = root.CreateChild("Main");
    auto& main = mainObject.AddComponent<Main>();
    main.commonUIManager = &commonUi;
    main.systemService = &hub;
    main.cpiTestKit = kit;
    int levelDataErrors = 0;
    LevelFileReloader* levelReloader = nullptr;
    if (settings.useStandInLevels) {
        for (int i = 0; i < settings.standInLevels; ++i) {
            main.levelList.push_back(StandInLevel(i + 1, settings.levelSeconds));
        }
    } else {
        if (std::error_code error; !settings.levelsDirectory.empty() &&
                                   !std::filesystem::is_directory(settings.levelsDirectory, error)) {
            throw std::runtime_error("the levels folder " + settings.levelsDirectory + " is not a folder" +
                                     (error ? " (" + error.message() + ")" : std::string()));
        }
        auto folder = settings.levelsDirectory.empty()
                          ? std::make_unique<LevelFolder>(runtime.Resources(), settings.levelListFile)
                          : std::make_unique<LevelFolder>(settings.levelsDirectory, runtime.Log());
        LevelRecipeSettings recipe;
        recipe.joystick = &joystick;
        recipe.autopilot = settings.autopilot;
        recipe.levelTimeLimit = settings.levelTimeLimit;
        auto& reloader = root.CreateChild("LevelFileReloader").AddComponent<LevelFileReloader>();
        main.levelList = RealLevels(runtime, settings, recipe, *folder, reloader.files, levelDataErrors);
        reloader.main = &main;
        reloader.recipe = std::move(recipe);
        AddReloadMessage(levelUi, reloader);
        reloader.folder = std::move(folder);
        levelReloader = &reloader;
    }
    hub.SetOnPrevLevelButton([&main] { main.LevelReset(); });
    hub.SetOnNextLevelButton([&main] { main.LevelComplete(); });
    SwipeHintDriver& swipeHint = AddSwipeHint(levelUi, resources, main, joystick);
    LevelTitle& levelTitle = AddLevelTitle(levelUi, main, strings);
    PausePanel& pausePanel = AddPausePanel(levelUi, resources, hub, strings);

    // The hand cursor over everything, for recordings of play.
    if (settings.tapCursor) {
        root.CreateChild("TapCursor").AddComponent<Cinema::Cursor>();
    }

    root.SetActive(true);
    GameScene made{&main,   &hub,       &adService,  &joystick,   &camera,      levelDataErrors,
                   nullptr, &swipeHint, &pausePanel, &levelTitle, levelReloader};
    if (settings.noConnectionToleranceSeconds) {
        hub.InitNoConnectionWindow(*settings.noConnectionToleranceSeconds);
        made.noConnectionWindow = serviceCanvasObject.GetComponentInChildren<Quelt::NoConnectionWindow>(true);
    }
    return made;
}

} // namespace App
