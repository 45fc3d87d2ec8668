#pragma once

#include "app/GameScene.h"
#include "game/Level.h"
#include "game/LevelDataLoader.h"
#include "game/Main.h"
#include "game/Player.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/gles/GlesRenderer.h"
#include "platform/render/gles/PixelImage.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render_gles/GlesTestSupport.h"
#include "support/TestRuntime.h"

namespace GameScenePictures {

inline constexpr int kWidth = 216;
inline constexpr int kHeight = 480;

/// The shipped levels, in play order.
inline std::vector<LevelData> ShippedLevels() {
    Engine::Log log;
    Engine::Resources resources(std::string(MOSQUITO_ASSETS_DIR) + "/Resources", log);
    auto loaded = LevelDataLoader::LoadAll(resources);
    return loaded ? loaded->levels : std::vector<LevelData>{};
}

inline std::vector<std::string> ShippedLevelNames() {
    std::vector<std::string> names;
    for (const LevelData& level : ShippedLevels()) {
        names.push_back(level.name);
    }
    return names;
}

/// A level's name as a test's name ("Behind the Neck" → "BehindtheNeck").
inline std::string TestName(const std::string& name) {
    std::string out;
    for (const char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            out += c;
        }
    }
    return out;
}

/// A pixel rectangle of the window picture (rows counted from the top).
struct PixelRect {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    int Area() const { return std::max(0, x1 - x0) * std::max(0, y1 - y0); }
};

/// The game scene drawn by the GL renderer at a small phone size (216 × 480 at 160 dpi) into the test
/// program's offscreen context, with the game's assets: the set-up the picture tests share. A test
/// class derives from it and from its gtest base, skips when `GlesTest::OffscreenContext` is not
/// ready, then calls OpenRenderer and BuildScene (other systems may be added between the two).
class Fixture {
protected:
    /// Settings of the picture runtime; a test may change them before OpenRenderer.
    static Engine::RuntimeSettings PictureSettings() {
        Engine::RuntimeSettings settings;
        settings.display = {kWidth, kHeight, 160.f, {60, 1}};
        settings.resourceDirectory = std::string(MOSQUITO_ASSETS_DIR) + "/Resources";
        return settings;
    }

    void OpenRenderer(const Engine::RuntimeSettings& settings) {
        runtime = std::make_unique<Testing::TestRuntime>(settings);
        auto created = Engine::Gles::GlesRenderer::Create(runtime->Runtime());
        ASSERT_TRUE(created) << created.ErrorMessage();
        renderer = &runtime->Runtime().AddSystem<Engine::Gles::GlesRenderer>(std::move(created.Value()));
        renderer->SetDrawableSize(kWidth, kHeight);
    }

    void BuildScene(const App::GameSceneSettings& scene) {
        App::RegisterGameTemplates(runtime->Runtime());
        game = App::BuildGameScene(runtime->Runtime(), scene);
    }

    /// Where a canvas element lies in the window picture: the canvas works in pixels of the render
    /// resolution, the picture is the window's.
    PixelRect OnPicture(Engine::RectTransform& element) const {
        const auto corners = element.WorldCorners();
        const Engine::Screen& screen = runtime->Runtime().Screen();
        const float sx = static_cast<float>(kWidth) / static_cast<float>(screen.Width());
        const float sy = static_cast<float>(kHeight) / static_cast<float>(screen.Height());
        float left = corners[0].x;
        float right = corners[0].x;
        float bottom = corners[0].y;
        float top = corners[0].y;
        for (const Engine::Vector3& corner : corners) {
            left = std::min(left, corner.x);
            right = std::max(right, corner.x);
            bottom = std::min(bottom, corner.y);
            top = std::max(top, corner.y);
        }
        const auto clampX = [&](float x) { return std::clamp(static_cast<int>(x * sx), 0, kWidth); };
        const auto clampY = [&](float y) {
            return std::clamp(kHeight - static_cast<int>(y * sy), 0, kHeight);
        };
        return {clampX(left), clampY(top), clampX(right), clampY(bottom)};
    }

    /// The pixels of `rect` that `match` accepts.
    template <class Match>
    static int Count(const Engine::Gles::PixelImage& image, const PixelRect& rect, Match match) {
        int found = 0;
        for (int y = rect.y0; y < rect.y1; ++y) {
            for (int x = rect.x0; x < rect.x1; ++x) {
                found += match(image.At(x, y)) ? 1 : 0;
            }
        }
        return found;
    }

    /// Writes the picture to the test programs' pictures folder, to be looked at.
    static void Save(const Engine::Gles::PixelImage& image, const std::string& name) {
        const std::filesystem::path folder = std::filesystem::path(MOSQUITO_TEST_PROGRAM_DIR) / "pictures";
        std::filesystem::create_directories(folder);
        (void)image.WritePng((folder / (name + ".png")).string());
    }

    /// Steps frames until `done` holds (true) or the frame budget is spent (false).
    bool StepUntil(const std::function<bool()>& done, int budget = 3000) {
        for (int i = 0; i < budget; ++i) {
            runtime->Step(1.0 / 60.0);
            if (done()) {
                return true;
            }
        }
        return false;
    }

    /// The share of the picture that shows a surface of `materials`, whatever their colour: the pixels
    /// that come out red when they are drawn opaque red and blue when they are drawn opaque blue (the
    /// frame drawn again each time, then as it was). A surface seen through a tinted pane (water, glass)
    /// fails the test as well as one hidden. `drawn` is the frame as the game drew it.
    float ShareOf(const std::vector<std::shared_ptr<Engine::Material>>& materials,
                  const Engine::Gles::PixelImage& drawn) {
        std::vector<Engine::Color> kept;
        for (const auto& material : materials) {
            kept.push_back(material->Color());
        }
        const auto drawnWith = [&](Engine::Color colour) {
            for (const auto& material : materials) {
                material->SetColor(colour);
            }
            renderer->Render();
            return renderer->ReadScenePixels();
        };
        const Engine::Gles::PixelImage red = drawnWith({1.f, 0.f, 0.f, 1.f});
        const Engine::Gles::PixelImage blue = drawnWith({0.f, 0.f, 1.f, 1.f});
        for (std::size_t i = 0; i < kept.size(); ++i) {
            materials[i]->SetColor(kept[i]);
        }
        renderer->Render();

        int found = 0;
        for (int y = 0; y < drawn.height; ++y) {
            for (int x = 0; x < drawn.width; ++x) {
                const auto r = red.At(x, y);
                const auto b = blue.At(x, y);
                found += r.r > r.b + 30 && b.b > b.r + 30 ? 1 : 0;
            }
        }
        return static_cast<float>(found) / static_cast<float>(drawn.width * drawn.height);
    }

    /// The share of the picture that shows skin, whatever its tint.
    float SkinShare(const Engine::Gles::PixelImage& drawn) {
        Player* player = runtime->Scene().FindObjectOfType<Player>();
        return player ? ShareOf(player->enemyMaterials, drawn) : 0.f;
    }

    /// The share of the picture that shows the mosquito's opaque pieces (its translucent wings let
    /// what lies behind them through, so they are left out).
    float MosquitoShare(const Engine::Gles::PixelImage& drawn) {
        Player* player = runtime->Scene().FindObjectOfType<Player>();
        if (!player) {
            return 0.f;
        }
        std::vector<std::shared_ptr<Engine::Material>> opaque;
        for (const Engine::MeshRenderer* piece :
             player->SceneObject().GetComponentsInChildren<Engine::MeshRenderer>()) {
            const std::shared_ptr<Engine::Material>& material = piece->SharedMaterial();
            if (piece->IsDrawable() && material->Color().a >= 1.f &&
                std::find(opaque.begin(), opaque.end(), material) == opaque.end()) {
                opaque.push_back(material);
            }
        }
        return ShareOf(opaque, drawn);
    }

    /// `measure` taken with the current level's room not drawn (every piece of its "Surroundings"
    /// switched off), then the room drawn again as it was: what the room hides, measured against it.
    float WithoutTheRoom(const std::function<float()>& measure) {
        const Level* level = game.main->CurrentLevel();
        const Engine::SceneObject* room = level ? level->SceneObject().Find("Surroundings") : nullptr;
        std::vector<Engine::MeshRenderer*> hidden;
        if (room) {
            for (Engine::MeshRenderer* piece : room->GetComponentsInChildren<Engine::MeshRenderer>()) {
                if (piece->Enabled()) {
                    piece->SetEnabled(false);
                    hidden.push_back(piece);
                }
            }
        }
        const float measured = measure();
        for (Engine::MeshRenderer* piece : hidden) {
            piece->SetEnabled(true);
        }
        renderer->Render();
        return measured;
    }

    /// The share of the picture where nothing was drawn: the camera's clear colour.
    float BackgroundShare(const Engine::Gles::PixelImage& drawn) const {
        const Engine::Color clear = game.camera->clearColor;
        const auto channel = [](float value) { return static_cast<int>(std::lround(value * 255.f)); };
        int background = 0;
        for (int y = 0; y < drawn.height; ++y) {
            for (int x = 0; x < drawn.width; ++x) {
                const auto p = drawn.At(x, y);
                const bool same = std::abs(p.r - channel(clear.r)) <= 2 &&
                                  std::abs(p.g - channel(clear.g)) <= 2 &&
                                  std::abs(p.b - channel(clear.b)) <= 2;
                background += same ? 1 : 0;
            }
        }
        return static_cast<float>(background) / static_cast<float>(drawn.width * drawn.height);
    }

    /// Leaves in the game's level list only the levels named `names`, in this order; false when one
    /// of them is not there.
    bool PlayOnly(const std::vector<std::string>& names) {
        std::vector<Engine::ObjectTemplate> played;
        for (const std::string& name : names) {
            for (const Engine::ObjectTemplate& level : game.main->levelList) {
                if (level.Name() == name) {
                    played.push_back(level);
                }
            }
        }
        if (played.size() != names.size()) {
            return false;
        }
        game.main->levelList = std::move(played);
        return true;
    }

    std::unique_ptr<Testing::TestRuntime> runtime;
    Engine::Gles::GlesRenderer* renderer = nullptr;
    App::GameScene game;
};

} // namespace GameScenePictures
