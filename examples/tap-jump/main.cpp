// Tap Jump: a ball that jumps at every tap; five jumps complete a level, and levels follow one another.
// The smallest game on the service layer: the hub's start-up and level hooks, the save record, the
// analytics queue with a game event, interstitials on the local ad network, a sound effect per jump,
// and the hidden debug menu. It runs headless here, tapping by itself (--frames N, --data-dir DIR).

#include "ads/AdService.h"
#include "ads/CpiTestKit.h"
#include "ads/TestKitTemplates.h"
#include "analytics/AdKeys.h"
#include "analytics/Analytics.h"
#include "input/MultiPointerInputModule.h"
#include "platform/audio/AudioDeviceChoice.h"
#include "platform/core/Resources.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/core/SettingsStore.h"
#include "platform/host/HeadlessHost.h"
#include "platform/input/Input.h"
#include "platform/render/NullRenderer.h"
#include "platform/sdk/LocalAdNetwork.h"
#include "platform/sdk/LocalAnalyticsSdk.h"
#include "platform/sdk/LocalAttributionSdk.h"
#include "platform/sdk/LocalReviewService.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "service/DebugTemplates.h"
#include "service/HiddenCommand.h"
#include "service/SystemService.h"
#include "sound/SoundManager.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using Quelt::HyperCasual::SystemService;

/// The game's identifiers of the outside services; a feature whose key is empty stays off.
class TapJumpKeys : public Quelt::AdKeys {
public:
    std::optional<std::string> MaxInterstitialAdUnitId() const override { return "tapjump-interstitial"; }
    std::optional<std::string> AdjustAppToken() const override { return "tapjumptoken"; }
};

/// The ball: a tap (a finger or the mouse) makes it jump; gravity brings it back to the ground.
class Ball : public Engine::Behaviour {
public:
    int jumps = 0;

    void Update() override {
        Engine::Input& input = Engine::Input::Of(Runtime());
        bool tapped = input.GetMouseButtonDown(Engine::MouseButton::Left);
        for (int i = 0; i < input.TouchCount(); ++i) {
            tapped = tapped || input.GetTouch(i).phase == Engine::TouchPhase::Began;
        }
        const float dt = Runtime().Time().DeltaTime();
        if (tapped && height <= 0.f) {
            speed = 6.f;
            ++jumps;
            if (Quelt::SoundManager* sound = Quelt::SoundManager::Instance()) {
                sound->PlaySe("ButtonTap");
            }
        }
        speed -= 9.81f * dt;
        height = std::max(0.f, height + speed * dt);
        Transform().SetLocalPosition({0.f, height, 0.f});
    }

private:
    float height = 0.f;
    float speed = 0.f;
};

/// The level loop: each level is five jumps, reported through the hub's level hooks, with an
/// interstitial chance after it; the number of levels completed is stored.
class TapJumpGame : public Engine::Behaviour {
public:
    static constexpr const char* levelKey = "tapJump.levelIndex";
    static constexpr int jumpsPerLevel = 5;

    Engine::Ref<SystemService> hub;
    Engine::Ref<Quelt::HyperCasual::CpiTestKit> kit;
    int levelsThisRun = 0;

    void Start() override {
        hub->ManualStart(*kit, std::nullopt, {});
        level = Runtime().SettingsStore().GetInt(levelKey, 0);
        StartRoutine(CoLevels());
    }

private:
    Engine::Routine CoLevels() {
        while (!Runtime().Application().QuitRequested()) {
            Engine::SceneObject& ballObject = SceneObject().CreateChild("Ball");
            Ball& ball = ballObject.AddComponent<Ball>();
            hub->OnLevelStart(true);
            while (ball.jumps < jumpsPerLevel) {
                co_await Engine::NextFrame{};
            }
            hub->OnLevelEnd(true);
            if (Quelt::HyperCasual::Analytics* analytics = hub->GetAnalytics()) {
                analytics->AddEvent(std::optional<std::string>("tj_level_jumps"), {{"jumps", ball.jumps}});
            }
            Runtime().Scene().Destroy(ballObject);
            ++level;
            ++levelsThisRun;
            Runtime().SettingsStore().SetInt(levelKey, level);
            std::printf("tap-jump level %d completed, total play %.1f s\n", level,
                        hub->GetSaveData().totalPlayTime);
            co_await hub->CoTryShowInterstitial(60.f, std::nullopt);
        }
    }

    int level = 0;
};

/// The scene: the hub with its sound manager, ad service, hidden debug command and service canvas,
/// an event system for the pointers, the CPI test kit and the game.
TapJumpGame& BuildScene(Engine::Runtime& runtime) {
    Quelt::AdKeys::RegisterDerivative<TapJumpKeys>();
    Engine::Resources& resources = runtime.Resources();
    if (!Quelt::HyperCasual::RegisterTestKitTemplates(resources) ||
        !Quelt::RegisterFpsViewTemplate(resources)) {
        throw std::runtime_error("the service layer's templates could not be registered");
    }
    Engine::SceneObject& root = runtime.Scene().CreateObject("TapJump");
    root.SetActive(false);
    Engine::SceneObject& kitObject =
        runtime.Scene().Instantiate(*resources.FindTemplate("Quelt/HyperCasual/Prefabs/CpiKit"), &root);

    Engine::SceneObject& canvasObject = root.CreateChild("ServiceCanvas");
    auto& canvas = canvasObject.AddComponent<Engine::Canvas>();
    auto& hidden = canvasObject.AddComponent<Quelt::HiddenCommand>();
    hidden.password = "791379135"; // the debug menu's tap code on a 3 x 3 grid
    root.CreateChild("EventSystem").AddComponent<Engine::EventSystem>();
    root.Child(root.ChildCount() - 1).AddComponent<Quelt::HyperCasual::MultiPointerInputModule>();

    auto& sound = root.CreateChild("SoundManager").AddComponent<Quelt::SoundManager>();
    sound.assetRootPath = "Sounds";
    auto& ads = root.CreateChild("AdService").AddComponent<Quelt::HyperCasual::AdService>();

    auto& hub = root.CreateChild("SystemService").AddComponent<SystemService>();
    Engine::RenderProfile profile;
    profile.name = "Default";
    hub.resolutionSettings.urpAssets = {profile};
    hub.hiddenCommand = &hidden;
    hub.soundManager = &sound;
    hub.adService = &ads;
    hub.canvasTransform = &canvasObject;
    hub.canvas = &canvas;
    hub.debugMenuTemplate = Quelt::MakeDebugMenuTemplate();

    auto& game = root.CreateChild("Game").AddComponent<TapJumpGame>();
    game.hub = &hub;
    game.kit = kitObject.GetComponentInChildren<Quelt::HyperCasual::CpiTestKit>(true);
    root.SetActive(true);
    return game;
}

} // namespace

int main(int argc, char** argv) {
    long long frames = 600;
    std::string data = "tap-jump-data";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--frames") {
            frames = std::atoll(argv[i + 1]);
        } else if (option == "--data-dir") {
            data = argv[i + 1];
        } else {
            std::fprintf(stderr, "usage: tap-jump [--frames N] [--data-dir DIR]\n");
            return 2;
        }
    }
    std::filesystem::create_directories(data);
    Engine::RuntimeSettings settings;
    settings.dataDirectory = data;
    const char* assets = std::getenv("MOSQUITO_ASSETS");
    settings.resourceDirectory = std::string(assets && *assets ? assets : TAP_JUMP_ASSETS) + "/Resources";
    settings.logFile = data + "/tap-jump.log";
    settings.display = {1080, 2400, 400.f, {60, 1}};
    Engine::Runtime runtime(settings);
    runtime.AddSystem<Engine::NullRenderer>(runtime);
    Engine::InstallAudioDevice(runtime, Engine::AudioDeviceChoice::Loopback);
    runtime.AddSystem<Sdk::LocalAnalyticsSdk>(runtime.Log(), runtime.Dispatcher(), runtime.Time(),
                                              Sdk::LocalAnalyticsSettings{data + "/analytics.sqlite"});
    runtime.AddSystem<Sdk::LocalAttributionSdk>(runtime.Log(), runtime.Dispatcher(), runtime.Time(),
                                                Sdk::LocalAttributionSettings{data + "/attribution.sqlite"});
    runtime.AddSystem<Sdk::LocalAdNetwork>(runtime, Sdk::LocalAdNetworkSettings{});
    runtime.AddSystem<Sdk::LocalReviewService>(runtime, Sdk::LocalReviewSettings{});
    TapJumpGame& game = BuildScene(runtime);

    // Nobody plays a headless run: a finger taps by itself twice a second.
    Engine::HeadlessRunSettings run;
    run.frames = frames;
    run.beforeFrame = [](Engine::Runtime& r, long long frame) {
        Engine::Input& input = Engine::Input::Of(r);
        if (frame % 30 == 5) {
            input.TouchDown(0, {540.f, 600.f});
        } else if (frame % 30 == 8) {
            input.TouchUp(0);
        }
    };
    Engine::HeadlessHost::Run(runtime, run);
    std::printf("tap-jump: %d levels in %lld frames; levels stored: %d; data in %s\n", game.levelsThisRun,
                frames, runtime.SettingsStore().GetInt(TapJumpGame::levelKey, 0), data.c_str());
    return game.levelsThisRun > 0 ? 0 : 1;
}
