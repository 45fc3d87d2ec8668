/*
 * Renders small canvases through the real GLES renderer and judges the result by the pixels read
 * back from the window and by the renderer's counters. Tests build a canvas, hang elements on it,
 * call Frame and only then read pixels or counters, since both describe the frame just drawn. The
 * fixture's base supplies the runtime, the renderer and the screen size. The last test needs none
 * of this and calls the UTF-8 decoder directly.
 */
#include "platform/render/gles/UiPass.h"

#include "platform/core/Sprite.h"
#include "platform/core/Texture.h"
#include "platform/render/gles/GlesRenderer.h"
#include "platform/render/gles/GlyphAtlas.h"
#include "platform/render/gles/TextLayout.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <string>
#include <vector>

#include "GlesTestSupport.h"
#include "RenderScenes.h"

namespace {

using Engine::Gles::PixelImage;
using GlesTest::GlesFixture;

class UiPassTest : public GlesFixture {
protected:
    Engine::Canvas& MakeCanvas() {
        auto& object = runtime->Create("Canvas");
        return object.AddComponent<Engine::Canvas>();
    }

    /// An element centred on the canvas of `size` canvas units.
    template <class T> T& AddElement(Engine::Canvas& canvas, const std::string& name, Engine::Vector2 size) {
        // The element becomes a child of the canvas's object. Only its size is set, so it stays
        // centred until a test moves it, which is what lets BrightPixels look at a centred box.
        auto& object = runtime->Create(name, &canvas.SceneObject());
        T& element = object.AddComponent<T>();
        element.RectTransform().SetSizeDelta(size);
        return element;
    }

    /// Pixels of the window image whose red, green and blue are all above 128, in a centred box.
    static int BrightPixels(const PixelImage& image, int boxWidth, int boxHeight) {
        // The ranges are half-open: in an image 400 wide, a box of 200 covers columns 100 to 299.
        // The box must fit inside the image, otherwise the loops start at negative coordinates.
        int count = 0;
        for (int y = (image.height - boxHeight) / 2; y < (image.height + boxHeight) / 2; ++y) {
            for (int x = (image.width - boxWidth) / 2; x < (image.width + boxWidth) / 2; ++x) {
                const auto p = image.At(x, y);
                // All three channels must pass, so white text counts while a saturated colour or a
                // dark background does not. A channel of exactly 128 does not count.
                count += (p.r > 128 && p.g > 128 && p.b > 128) ? 1 : 0;
            }
        }
        return count;
    }
};

// The name becomes part of the test's name, so it may hold only characters GoogleTest accepts
// there, with no spaces.
struct TextCase {
    const char* name;
    const char* text;
    bool visible;
};

// WithParamInterface adds the parameter to a fixture that already derives from a test class, so
// the helpers above can be used by plain and parameterised tests alike.
class UiPassTextTest : public UiPassTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(UiPassTextTest, TextRendersGlyphPixelsWhereAFontHasTheCharacters) {
    Engine::Canvas& canvas = MakeCanvas();
    auto& text = AddElement<Engine::Text>(canvas, "Message", {200.f, 120.f});
    text.SetText(GetParam().text);
    text.SetFontSize(28);
    text.SetAlignment(Engine::TextAnchor::MiddleCenter);
    Frame();
    const int bright = BrightPixels(renderer->ReadWindowPixels(), 200, 120);
    if (GetParam().visible) {
        // The bounds are loose on purpose of the check: glyph shapes depend on the font found, so
        // only a clear amount of ink is asked for, not an exact count.
        EXPECT_GT(bright, 150) << GetParam().name;
        EXPECT_GT(renderer->Ui().GlyphsDrawn(), 3);
    } else {
        EXPECT_EQ(bright, 0) << GetParam().name;
        EXPECT_EQ(renderer->Ui().GlyphsDrawn(), 0);
    }
    // All glyphs of one text go out in a single draw, and a text without a drawable glyph costs no
    // draw at all.
    EXPECT_EQ(renderer->FrameStats().uiDrawCalls, GetParam().visible ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, UiPassTextTest,
    ::testing::Values(TextCase{"Latin", "Can't load data\nCheck your connection", true},
                      TextCase{"Japanese", "データを読み込めません\n接続を確認してください", true},
                      TextCase{"Chinese", "读取数据失败\n请检查您的网络连接状态", true},
                      TextCase{"NoFontHasIt", "\xee\x80\x80\xee\x80\x81", false}), // U+E000, U+E001
    [](const ::testing::TestParamInfo<TextCase>& param) { return std::string(param.param.name); });

TEST_F(UiPassTest, AnUnchangedTextIsLaidOutOnceAndAChangedOneAgain) {
    auto& text = AddElement<Engine::Text>(MakeCanvas(), "Label", {200.f, 60.f});
    text.SetText("Level 1");
    Frame();
    // The counter covers one frame, not the whole run: the second frame reads 0 although a layout
    // was made in the first.
    EXPECT_EQ(renderer->Ui().TextLayouts(), 1);
    Frame();
    EXPECT_EQ(renderer->Ui().TextLayouts(), 0);
    text.SetText("Level 2");
    Frame();
    EXPECT_EQ(renderer->Ui().TextLayouts(), 1);
}

TEST_F(UiPassTest, CanvasIsDrawnOverTheSceneAndSpritesKeepTheirOrientation) {
    // The cube sits at the middle of the view, right behind the green panel, so a canvas drawn
    // under the scene would show red there.
    RenderScenes::BuildCubeOnPlane(runtime->Runtime());
    Engine::Canvas& canvas = MakeCanvas();
    auto& panel = AddElement<Engine::Image>(canvas, "Panel", {60.f, 60.f});
    panel.SetColor(Engine::Color::Green());
    // A sprite whose top half is blue and bottom half yellow, over the lower part of the screen.
    std::vector<std::uint8_t> pixels;
    // Rows are written top first, four bytes per texel: rows 0 and 1 are blue, rows 2 and 3
    // yellow.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool top = y < 2;
            pixels.insert(pixels.end(),
                          {static_cast<std::uint8_t>(top ? 0 : 255), static_cast<std::uint8_t>(top ? 0 : 255),
                           static_cast<std::uint8_t>(top ? 255 : 0), 255});
        }
    }
    auto texture = std::make_shared<Engine::Texture>("Halves", 4, 4, std::move(pixels));
    auto& picture = AddElement<Engine::Image>(canvas, "Picture", {100.f, 100.f});
    picture.SetSprite(std::make_shared<Engine::Sprite>("Halves", texture));
    // Canvas Y grows upwards, so -150 moves the picture down. It then covers 100 to 200 units
    // below the centre and stays clear of the panel, which ends at 30.
    picture.RectTransform().SetAnchoredPosition({0.f, -150.f});
    Frame();

    const PixelImage window = renderer->ReadWindowPixels();
    const auto middle = window.At(screenWidth / 2, screenHeight / 2);
    EXPECT_GT(middle.g, 200);
    EXPECT_LT(middle.r, 60); // the red cube behind is covered
    // The picture's centre is 150 pixels below the screen's centre; rows count from the top.
    const auto upper = window.At(screenWidth / 2, screenHeight / 2 + 150 - 30);
    // Both probes lie 30 pixels from the picture's centre, well inside its 50-pixel halves and
    // away from the filtered border between the colours. A picture drawn upside down would swap
    // them.
    const auto lower = window.At(screenWidth / 2, screenHeight / 2 + 150 + 30);
    EXPECT_GT(upper.b, 200);
    EXPECT_LT(upper.r, 60);
    EXPECT_GT(lower.r, 200);
    EXPECT_LT(lower.b, 60);
    // The plain panel and the sprite use different textures: two UI draws.
    EXPECT_EQ(renderer->FrameStats().uiDrawCalls, 2);
}

TEST_F(UiPassTest, UiStaysSharpAtALowerRenderResolution) {
    auto& text = AddElement<Engine::Text>(MakeCanvas(), "Label", {200.f, 60.f});
    text.SetText("Sharp");
    text.SetFontSize(30);
    text.SetAlignment(Engine::TextAnchor::MiddleCenter);
    Frame();
    const int full = BrightPixels(renderer->ReadWindowPixels(), 200, 60);
    // Half the render resolution: the canvas shrinks with the screen, the window shows it at the same
    // size, and the glyphs are rasterised for the window's pixels.
    runtime->Runtime().Screen().SetResolution(screenWidth / 2, screenHeight / 2, true);
    Frame();
    const int half = BrightPixels(renderer->ReadWindowPixels(), 200, 60);
    // Text that came out at half its width and height would cover about a quarter of the pixels,
    // so more than half shows that its size in the window was kept.
    EXPECT_GT(half, full / 2);
    // Confirms that the scene's target really shrank; without this the comparison above could pass
    // with nothing changed.
    EXPECT_EQ(renderer->FrameStats().targetWidth, screenWidth / 2);
}

TEST(TextLayout, DecodesUtf8AndReplacesMalformedBytes) {
    std::vector<char32_t> out;
    // One character of each UTF-8 length, from one byte for A to four for the last. Decode
    // replaces what the vector held, as the second call relies on.
    Engine::Gles::TextLayout::Decode("A\xc3\xa9\xe3\x83\x87\xf0\x9f\x98\x80", out);
    EXPECT_EQ(out, (std::vector<char32_t>{U'A', U'\u00e9', U'\u30c7', U'\U0001F600'}));
    // The literal is split because a hex escape takes every hex digit after it, so the letter b
    // would otherwise join the escape. The input ends in the middle of a three-byte sequence, and
    // each of its two bytes yields its own replacement character.
    Engine::Gles::TextLayout::Decode("a\xff"
                                     "b\xe3\x83",
                                     out);
    EXPECT_EQ(out, (std::vector<char32_t>{U'a', U'\uFFFD', U'b', U'\uFFFD', U'\uFFFD'}));
}

} // namespace
