/*
 * Checks a material's colour tween halfway and after its end, and that a null material yields an
 * inactive tween and one logged error.
 */
#include "game/MaterialColorTween.h"

#include "platform/core/Log.h"
#include "platform/render/Material.h"

#include <gtest/gtest.h>

#include "support/TestRuntime.h"

namespace {

TEST(MaterialColorTween, BlendsTheMaterialsColourFromWhereItIsAtTheStart) {
    Testing::TestRuntime runtime;
    auto material = Engine::Material::Create("Skin");
    material->SetColor({1.f, 0.5f, 0.f, 1.f});
    const Engine::Tween tween = MaterialColorTween(runtime.Runtime(), material, {0.f, 0.5f, 1.f, 1.f}, 1.f)
                                    .SetEase(Engine::Ease::Linear);
    runtime.StepFrames(30, 1.0 / 60.0);
    // Thirty frames make 0.5 s of 1 s; with linear easing, red falling from 1 and blue rising from
    // 0 meet at 0.5.
    EXPECT_NEAR(material->Color().r, 0.5f, 1e-4f);
    EXPECT_NEAR(material->Color().b, 0.5f, 1e-4f);
    // Seventy frames in total pass the one-second end, so the colour must equal the target
    // exactly.
    runtime.StepFrames(40, 1.0 / 60.0);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_EQ(material->Color(), (Engine::Color{0.f, 0.5f, 1.f, 1.f}));
}

TEST(MaterialColorTween, WithoutAMaterialNoTweenIsMade) {
    Testing::TestRuntime runtime;
    const Engine::Tween tween = MaterialColorTween(runtime.Runtime(), nullptr, Engine::Color::Blue(), 1.f);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Error, "no material"), 1);
}

} // namespace
