// Draws the level UI's images from vector shapes: the joystick's ring and knob, the retry button's
// circular arrow, the pause button, the level-complete banner (a ribbon with a star badge, its words
// left to the font renderer, which writes them in the player's language) with the sunburst that grows
// behind it, and the swipe hint's finger; the pause panel's resume button and sound switch icons; the
// service canvas's buttons: the debug level buttons (previous and next arrows) and the ad service's
// emergency skip button; and the no-connection window's icon. Each shape is a signed distance
// field sampled 4 × 4 times per pixel, so edges are anti-aliased; colours are written with straight alpha.
// The skip button's word is drawn from DejaVu Sans Bold through stb_truetype.
// The output is the same on every run, so the committed images can be checked against a fresh drawing.
//
// Usage: mosquito_make_game_ui_art [resource-folder [bold-font.ttf]]
//        (default: the source tree's assets/Resources and DejaVu Sans Bold)
// Writes Quelt/JoystickRing.png, Quelt/JoystickKnob.png, Quelt/RetryButton.png, Quelt/PauseButton.png,
// Quelt/ResumeButton.png, Quelt/SoundOn.png, Quelt/SoundOff.png, Quelt/LevelCompleteBanner.png, Quelt/LevelCompleteBurst.png, Quelt/SwipeFinger.png,
// Quelt/PrevLevelButton.png, Quelt/NextLevelButton.png, Quelt/EmergencyNextButton.png and
// Quelt/NoConnectionIcon.png below the folder.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>
#include <string>
#include <vector>

#ifndef MOSQUITO_RESOURCES_DIR
#define MOSQUITO_RESOURCES_DIR "assets/Resources"
#endif

namespace {

constexpr const char* kDefaultBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct Vec {
    float x = 0.f;
    float y = 0.f;
};

Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y};
}
float Dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y;
}
float Length(Vec a) {
    return std::sqrt(Dot(a, a));
}

/// A colour with straight alpha, 0…1.
struct Paint {
    float r = 0.f;
    float g = 0.f;
    float b = 0.f;
    float a = 0.f;
};

constexpr Paint kClear{};
constexpr Paint kWhite{1.f, 1.f, 1.f, 1.f};

Paint Mix(Paint a, Paint b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Signed distances (negative inside), in the picture's coordinates: x 0…aspect, y 0…1 down.
float Circle(Vec p, Vec centre, float radius) {
    return Length(p - centre) - radius;
}

float Capsule(Vec p, Vec a, Vec b, float radius) {
    const Vec ab = b - a;
    const float t = std::clamp(Dot(p - a, ab) / Dot(ab, ab), 0.f, 1.f);
    return Length(p - Vec{a.x + ab.x * t, a.y + ab.y * t}) - radius;
}

/// Inside the triangle a, b, c (either winding).
bool InTriangle(Vec p, Vec a, Vec b, Vec c) {
    const auto side = [](Vec from, Vec to, Vec q) {
        return (to.x - from.x) * (q.y - from.y) - (to.y - from.y) * (q.x - from.x);
    };
    const float s1 = side(a, b, p);
    const float s2 = side(b, c, p);
    const float s3 = side(c, a, p);
    return (s1 >= 0.f && s2 >= 0.f && s3 >= 0.f) || (s1 <= 0.f && s2 <= 0.f && s3 <= 0.f);
}

float RoundedBox(Vec p, Vec centre, Vec half, float radius) {
    const float qx = std::abs(p.x - centre.x) - half.x + radius;
    const float qy = std::abs(p.y - centre.y) - half.y + radius;
    const float outside = Length({std::max(qx, 0.f), std::max(qy, 0.f)});
    return outside + std::min(std::max(qx, qy), 0.f) - radius;
}

/// A five-pointed star of outer radius `radius`, one point up; `notch` (0…1) sets how deep the
/// notches between the points cut in. The exact distance to its straight edges, folded into one
/// edge by the star's mirror symmetries.
float Star(Vec p, Vec centre, float radius, float notch) {
    constexpr Vec k1{0.809016994f, -0.587785252f};
    constexpr Vec k2{-k1.x, k1.y};
    Vec q{std::abs(p.x - centre.x), centre.y - p.y}; // y up from here on
    const float d1 = 2.f * std::max(Dot(k1, q), 0.f);
    q = {q.x - d1 * k1.x, q.y - d1 * k1.y};
    const float d2 = 2.f * std::max(Dot(k2, q), 0.f);
    q = {q.x - d2 * k2.x, q.y - d2 * k2.y};
    q.x = std::abs(q.x);
    q.y -= radius;
    const Vec ba{notch * -k1.y, notch * k1.x - 1.f};
    const float h = std::clamp(Dot(q, ba) / Dot(ba, ba), 0.f, radius);
    const float distance = Length({q.x - ba.x * h, q.y - ba.y * h});
    return q.y * ba.x - q.x * ba.y > 0.f ? distance : -distance;
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

/// A picture of `width` × `height` pixels: every pixel is the average of 4 × 4 samples of `paint`,
/// taken with y 0…1 from top to bottom and x 0…width/height.
Picture Render(int width, int height, const std::function<Paint(Vec)>& paint) {
    constexpr int kSamples = 4;
    Picture picture{width, height,
                    std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 4), 0)};
    const float unit = static_cast<float>(height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float r = 0.f;
            float g = 0.f;
            float b = 0.f;
            float a = 0.f;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Vec p{(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSamples) / unit,
                                (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSamples) / unit};
                    const Paint s = paint(p);
                    r += s.r * s.a;
                    g += s.g * s.a;
                    b += s.b * s.a;
                    a += s.a;
                }
            }
            const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x)) *
                                  4;
            const auto byte = [](float v) {
                return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
            };
            // Fully transparent pixels are written white, so that filtering fades and never darkens.
            picture.rgba[i] = a > 0.f ? byte(r / a) : 255;
            picture.rgba[i + 1] = a > 0.f ? byte(g / a) : 255;
            picture.rgba[i + 2] = a > 0.f ? byte(b / a) : 255;
            picture.rgba[i + 3] = byte(a / (kSamples * kSamples));
        }
    }
    return picture;
}

/// The joystick's ring: a faint dark disc inside a white rim, with four small arrow marks.
Paint JoystickRing(Vec p) {
    const Vec c{0.5f, 0.5f};
    const float r = Length(p - c);
    if (r > 0.49f) {
        return kClear;
    }
    if (r > 0.44f) {
        return {1.f, 1.f, 1.f, 0.85f};
    }
    const Vec d = p - c;
    const float ax = std::abs(d.x);
    const float ay = std::abs(d.y);
    // Chevrons pointing outwards near the rim, on the four axes.
    const float along = std::max(ax, ay);
    const float across = std::min(ax, ay);
    if (along > 0.33f && along < 0.4f && across < 0.4f - along) {
        return {1.f, 1.f, 1.f, 0.7f};
    }
    return {0.08f, 0.1f, 0.16f, 0.28f + 0.1f * r};
}

/// The knob: a white ball lit from the upper left, with a soft grey rim.
Paint JoystickKnob(Vec p) {
    const Vec c{0.5f, 0.5f};
    const float d = Circle(p, c, 0.46f);
    if (d > 0.f) {
        return kClear;
    }
    if (d > -0.035f) {
        return {0.72f, 0.75f, 0.82f, 1.f};
    }
    const float light = std::clamp(1.f - Length(p - Vec{0.38f, 0.36f}) * 1.3f, 0.f, 1.f);
    return Mix({0.86f, 0.88f, 0.93f, 1.f}, kWhite, light);
}

/// The retry button: a round orange button with a white circular arrow.
Paint RetryButton(Vec p) {
    const Vec c{0.5f, 0.5f};
    const float disc = Circle(p, c, 0.47f);
    if (disc > 0.f) {
        return kClear;
    }
    const Vec d = p - c;
    const float r = Length(d);
    const float pi = std::numbers::pi_v<float>;
    const float angle = std::atan2(d.y, d.x); // y down: positive angles turn clockwise on screen
    // The arc leaves a gap at the upper right, where the arrow head sits.
    const bool onArc = std::abs(r - 0.24f) < 0.055f && !(angle > -pi * 0.5f && angle < -pi * 0.12f);
    // The head: a triangle at the arc's end, pointing clockwise (to the right at the top).
    const Vec tip{0.62f, 0.26f};
    const Vec back1{0.46f, 0.14f};
    const Vec back2{0.47f, 0.38f};
    const bool head = InTriangle(p, back1, tip, back2);
    if (onArc || head) {
        return kWhite;
    }
    if (disc > -0.03f) {
        return {0.85f, 0.4f, 0.1f, 1.f};
    }
    return Mix({1.f, 0.62f, 0.2f, 1.f}, {0.95f, 0.45f, 0.12f, 1.f}, std::clamp(p.y, 0.f, 1.f));
}

/// A line of text as coverage (0…1) over a grid, centred on a point: sampled by the picture's paint.
class Words {
public:
    /// `height` is the capital height in grid cells; false when the font cannot be read.
    bool Build(const std::string& fontFile, const char* text, int gridWidth, int gridHeight, float centreX,
               float centreY, float capHeight) {
        std::ifstream in(fontFile, std::ios::binary);
        const std::vector<unsigned char> data{std::istreambuf_iterator<char>(in), {}};
        stbtt_fontinfo font;
        if (data.empty() ||
            !stbtt_InitFont(&font, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
            std::fprintf(stderr, "make_game_ui_art: cannot read the font %s\n", fontFile.c_str());
            return false;
        }
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        stbtt_GetCodepointBox(&font, 'H', &x0, &y0, &x1, &y1);
        const float scale = capHeight / static_cast<float>(y1);
        float width = 0.f;
        for (const char* c = text; *c != 0; ++c) {
            int advance = 0;
            int bearing = 0;
            stbtt_GetCodepointHMetrics(&font, *c, &advance, &bearing);
            width += static_cast<float>(advance) * scale;
            if (c[1] != 0) {
                width += static_cast<float>(stbtt_GetCodepointKernAdvance(&font, c[0], c[1])) * scale;
            }
        }
        cells.assign(static_cast<std::size_t>(gridWidth * gridHeight), 0.f);
        this->gridWidth = gridWidth;
        this->gridHeight = gridHeight;
        float penX = centreX - width * 0.5f;
        const float baseline = centreY + capHeight * 0.5f;
        for (const char* c = text; *c != 0; ++c) {
            const float shift = penX - std::floor(penX);
            int gx0 = 0;
            int gy0 = 0;
            int gx1 = 0;
            int gy1 = 0;
            stbtt_GetCodepointBitmapBoxSubpixel(&font, *c, scale, scale, shift, 0.f, &gx0, &gy0, &gx1, &gy1);
            const int w = gx1 - gx0;
            const int h = gy1 - gy0;
            if (w > 0 && h > 0) {
                std::vector<unsigned char> glyph(static_cast<std::size_t>(w * h));
                stbtt_MakeCodepointBitmapSubpixel(&font, glyph.data(), w, h, w, scale, scale, shift, 0.f, *c);
                const int left = static_cast<int>(std::floor(penX)) + gx0;
                const int top = static_cast<int>(std::lround(baseline)) + gy0;
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x) {
                        const int cx = left + x;
                        const int cy = top + y;
                        if (cx >= 0 && cy >= 0 && cx < gridWidth && cy < gridHeight) {
                            float& cell = cells[static_cast<std::size_t>(cy * gridWidth + cx)];
                            cell = std::max(
                                cell, static_cast<float>(glyph[static_cast<std::size_t>(y * w + x)]) / 255.f);
                        }
                    }
                }
            }
            int advance = 0;
            int bearing = 0;
            stbtt_GetCodepointHMetrics(&font, *c, &advance, &bearing);
            penX += static_cast<float>(advance) * scale;
            if (c[1] != 0) {
                penX += static_cast<float>(stbtt_GetCodepointKernAdvance(&font, c[0], c[1])) * scale;
            }
        }
        return true;
    }

    /// The coverage at a grid position (0 outside).
    float At(float x, float y) const {
        const int cx = static_cast<int>(std::floor(x));
        const int cy = static_cast<int>(std::floor(y));
        if (cx < 0 || cy < 0 || cx >= gridWidth || cy >= gridHeight) {
            return 0.f;
        }
        return cells[static_cast<std::size_t>(cy * gridWidth + cx)];
    }

private:
    std::vector<float> cells;
    int gridWidth = 0;
    int gridHeight = 0;
};

/// The banner: a green ribbon with folded ends, a gold star badge above its middle. The picture is
/// 2:1; the level UI writes the words on the ribbon's band (its middle lies at 0.64 of the height).
Paint Banner(Vec p) {
    constexpr Paint kRibbon{0.2f, 0.72f, 0.36f, 1.f};
    constexpr Paint kRibbonDark{0.12f, 0.5f, 0.24f, 1.f};
    constexpr Paint kGold{1.f, 0.8f, 0.18f, 1.f};
    constexpr Paint kGoldRim{0.85f, 0.55f, 0.08f, 1.f};
    const float star = Star(p, {1.f, 0.27f}, 0.25f, 0.45f);
    if (star < 0.f) {
        return star > -0.02f ? kGoldRim
                             : Mix(kGold, {1.f, 0.92f, 0.55f, 1.f}, std::clamp(0.3f - p.y, 0.f, 1.f) * 3.f);
    }
    // The folded ends behind the band, each with a notch cut into its outer side.
    for (const float side : {-1.f, 1.f}) {
        const float cx = 1.f + side * 0.86f;
        const bool tail = std::abs(p.x - cx) < 0.13f && p.y > 0.5f && p.y < 0.86f;
        const float notchDepth = 0.09f * (1.f - std::abs(p.y - 0.68f) / 0.18f);
        const bool notch = side * (p.x - cx) > 0.13f - notchDepth;
        if (tail && !notch) {
            return kRibbonDark;
        }
    }
    const float band = RoundedBox(p, {1.f, 0.64f}, {0.78f, 0.2f}, 0.05f);
    if (band < 0.f) {
        if (band > -0.025f) {
            return kRibbonDark;
        }
        return Mix(kRibbon, {0.32f, 0.82f, 0.45f, 1.f}, std::clamp((0.64f - p.y) / 0.2f, 0.f, 1.f));
    }
    return kClear;
}

/// The pause button: a round slate-blue button with two white bars.
Paint PauseButton(Vec p) {
    const float disc = Circle(p, {0.5f, 0.5f}, 0.47f);
    if (disc > 0.f) {
        return kClear;
    }
    const bool bar = RoundedBox(p, {0.39f, 0.5f}, {0.065f, 0.2f}, 0.03f) < 0.f ||
                     RoundedBox(p, {0.61f, 0.5f}, {0.065f, 0.2f}, 0.03f) < 0.f;
    if (bar) {
        return kWhite;
    }
    if (disc > -0.03f) {
        return {0.16f, 0.22f, 0.36f, 1.f};
    }
    return Mix({0.36f, 0.48f, 0.7f, 1.f}, {0.24f, 0.34f, 0.55f, 1.f}, std::clamp(p.y, 0.f, 1.f));
}

/// The pause panel's resume button: a green pill with a white play mark at its left; the level UI
/// writes the word to the right of the mark. The picture is 3:1.
Paint ResumeButton(Vec p) {
    const float pill = RoundedBox(p, {1.5f, 0.5f}, {1.45f, 0.44f}, 0.3f);
    if (pill > 0.f) {
        return kClear;
    }
    if (InTriangle(p, {0.42f, 0.27f}, {0.42f, 0.73f}, {0.8f, 0.5f})) {
        return kWhite;
    }
    if (pill > -0.035f) {
        return {0.1f, 0.46f, 0.22f, 1.f};
    }
    return Mix({0.35f, 0.85f, 0.48f, 1.f}, {0.18f, 0.66f, 0.33f, 1.f}, std::clamp(p.y, 0.f, 1.f));
}

/// The sound switch's icon: a white loudspeaker, with two sound waves when on and struck through by a
/// cross when off (white, as the vibration switch's icons).
Paint SoundIcon(Vec p, bool on) {
    const bool box = RoundedBox(p, {0.24f, 0.5f}, {0.08f, 0.12f}, 0.02f) < 0.f;
    const bool cone = InTriangle(p, {0.22f, 0.5f}, {0.52f, 0.18f}, {0.52f, 0.82f}) && p.x < 0.52f;
    if (box || cone) {
        return kWhite;
    }
    if (on) {
        const Vec d = p - Vec{0.5f, 0.5f};
        const float r = Length(d);
        const bool ahead = d.x > 0.f && std::abs(d.y) < d.x * 1.1f;
        for (const float radius : {0.17f, 0.31f}) {
            if (ahead && std::abs(r - radius) < 0.04f) {
                return kWhite;
            }
        }
        return kClear;
    }
    const bool cross = Capsule(p, {0.62f, 0.36f}, {0.88f, 0.64f}, 0.045f) < 0.f ||
                       Capsule(p, {0.62f, 0.64f}, {0.88f, 0.36f}, 0.045f) < 0.f;
    return cross ? kWhite : kClear;
}

/// The sunburst behind the banner: pale yellow rays fading outwards; the banner tints and fades it.
Paint Burst(Vec p) {
    const Vec d = p - Vec{0.5f, 0.5f};
    const float r = Length(d) * 2.f;
    if (r > 1.f) {
        return kClear;
    }
    const float angle = std::atan2(d.y, d.x);
    const float ray = std::cos(angle * 12.f);
    const float fade = 1.f - r;
    const float alpha = (ray > 0.2f ? 0.75f : 0.25f) * fade;
    return {1.f, 0.95f, 0.6f, alpha};
}

/// The swipe hint's finger: a white pointing hand, index finger up, with a dark outline, a soft shadow
/// down to the right and a white ring where the fingertip touches the screen. The hand is drawn at 0.88
/// of its size about the picture's bottom centre, which puts the tip at (0.412, 0.2036) of the picture
/// (y down): the level UI puts the image's pivot there.
Paint SwipeFinger(Vec p) {
    constexpr Paint kInk{0.13f, 0.15f, 0.22f, 1.f};
    constexpr float kOutline = 0.028f;
    const auto hand = [](Vec q, float& index, float& thumb, float& palm, std::array<float, 3>& folded) {
        index = Capsule(q, {0.4f, 0.17f}, {0.4f, 0.6f}, 0.075f);
        folded = {Capsule(q, {0.545f, 0.47f}, {0.545f, 0.6f}, 0.068f),
                  Capsule(q, {0.67f, 0.5f}, {0.67f, 0.62f}, 0.062f),
                  Capsule(q, {0.78f, 0.54f}, {0.78f, 0.64f}, 0.052f)};
        thumb = Capsule(q, {0.35f, 0.72f}, {0.19f, 0.56f}, 0.068f);
        palm = RoundedBox(q, {0.57f, 0.73f}, {0.25f, 0.16f}, 0.12f);
        return std::min({index, folded[0], folded[1], folded[2], thumb, palm});
    };
    float index = 0.f;
    float thumb = 0.f;
    float palm = 0.f;
    std::array<float, 3> folded{};
    constexpr float kScale = 0.88f;
    const auto inHand = [](Vec q) { return Vec{(q.x - 0.5f) / kScale + 0.5f, (q.y - 1.f) / kScale + 1.f}; };
    const Vec h = inHand(p);
    const float body = hand(h, index, thumb, palm, folded);
    if (body > 0.f) {
        // The ring around the tip, in picture units (its lower half lies under the finger).
        const Vec tip = {0.5f + (0.4f - 0.5f) * kScale, 1.f + (0.095f - 1.f) * kScale};
        if (std::abs(Length(p - tip) - 0.095f) < 0.017f) {
            return {1.f, 1.f, 1.f, 0.85f};
        }
        float i2 = 0.f;
        float t2 = 0.f;
        float p2 = 0.f;
        std::array<float, 3> f2{};
        const float shadow = hand(inHand({p.x - 0.03f, p.y - 0.035f}), i2, t2, p2, f2);
        return shadow < 0.f ? Paint{0.f, 0.f, 0.05f, 0.25f} : kClear;
    }
    if (body > -kOutline) {
        return kInk;
    }
    // The creases between the folded fingers and along the thumb's edge over the palm.
    for (const float finger : folded) {
        if (std::abs(finger) < kOutline * 0.4f && index > kOutline * 0.5f) {
            return kInk;
        }
    }
    if (std::abs(thumb) < kOutline * 0.4f && palm < 0.f) {
        return kInk;
    }
    const float shade = std::clamp((h.y - 0.1f) / 0.8f, 0.f, 1.f);
    return Mix(kWhite, {0.84f, 0.87f, 0.94f, 1.f}, shade);
}

/// A debug level button: a blue rounded square with a white arrow, pointing right (`forward`) or left.
Paint LevelArrowButton(Vec p, bool forward) {
    const float box = RoundedBox(p, {0.5f, 0.5f}, {0.45f, 0.45f}, 0.16f);
    if (box > 0.f) {
        return kClear;
    }
    const Vec q{forward ? p.x : 1.f - p.x, p.y};
    const bool shaft = Capsule(q, {0.27f, 0.5f}, {0.56f, 0.5f}, 0.065f) < 0.f;
    const bool head = InTriangle(q, {0.77f, 0.5f}, {0.5f, 0.25f}, {0.5f, 0.75f});
    if (shaft || head) {
        return kWhite;
    }
    if (box > -0.035f) {
        return {0.1f, 0.24f, 0.55f, 1.f};
    }
    return Mix({0.36f, 0.62f, 1.f, 1.f}, {0.18f, 0.42f, 0.9f, 1.f}, std::clamp(p.y, 0.f, 1.f));
}

/// The emergency skip button: a dark pill with a white rim, the word SKIP and a skip-forward mark
/// (two triangles and a bar). The picture is 2:1; the word lies in grid cells of `cell` picture units.
Paint SkipButton(Vec p, const Words& word, float cell) {
    const float pill = RoundedBox(p, {1.f, 0.5f}, {0.96f, 0.44f}, 0.44f);
    if (pill > 0.f) {
        return kClear;
    }
    if (pill > -0.045f) {
        return {1.f, 1.f, 1.f, 0.95f};
    }
    const float ink = word.At(p.x / cell, p.y / cell);
    const bool mark = InTriangle(p, {1.36f, 0.32f}, {1.36f, 0.68f}, {1.54f, 0.5f}) ||
                      InTriangle(p, {1.54f, 0.32f}, {1.54f, 0.68f}, {1.72f, 0.5f}) ||
                      (p.x > 1.72f && p.x < 1.79f && p.y > 0.32f && p.y < 0.68f);
    constexpr Paint kFill{0.1f, 0.11f, 0.14f, 0.88f};
    if (mark) {
        return kWhite;
    }
    return Mix(kFill, kWhite, ink);
}

/// The no-connection window's icon: a Wi-Fi mark (a dot and three arcs) struck through, white, so that
/// the window's pulsing tint colours it; a clear gap keeps the stroke apart from the arcs.
Paint NoConnectionIcon(Vec p) {
    const Vec c{0.5f, 0.76f};
    const Vec d = p - c;
    const float r = Length(d);
    const float pi = std::numbers::pi_v<float>;
    const float fromUp = std::abs(std::atan2(d.x, -d.y)); // 0 straight up
    bool mark = r < 0.075f;
    for (const float radius : {0.22f, 0.36f, 0.5f}) {
        mark = mark || (std::abs(r - radius) < 0.045f && fromUp < pi * 0.25f && d.y < 0.f);
    }
    const float stroke = Capsule(p, {0.18f, 0.14f}, {0.82f, 0.88f}, 0.05f);
    if (stroke < 0.f) {
        return kWhite;
    }
    return mark && stroke > 0.045f ? kWhite : kClear;
}

bool Write(const std::filesystem::path& file, const Picture& picture) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error || !stbi_write_png(file.string().c_str(), picture.width, picture.height, 4, picture.rgba.data(),
                                 picture.width * 4)) {
        std::fprintf(stderr, "make_game_ui_art: cannot write %s\n", file.string().c_str());
        return false;
    }
    std::printf("make_game_ui_art: %s (%d x %d)\n", file.string().c_str(), picture.width, picture.height);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 3) {
        std::fprintf(stderr, "usage: %s [resource-folder [bold-font.ttf]]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder =
        std::filesystem::path(argc == 2 ? argv[1] : MOSQUITO_RESOURCES_DIR).lexically_normal();
    const std::filesystem::path quelt = folder / "Quelt";
    constexpr int kBannerWidth = 512;
    constexpr int kBannerHeight = 256;
    // The skip button's word on a grid four times its pixels (its 4 × 4 samples), capitals 0.3 of its
    // height, left of the mark.
    constexpr int kGrid = 4;
    constexpr int kSkipWidth = 256;
    constexpr int kSkipHeight = 128;
    Words skip;
    if (!skip.Build(argc == 3 ? argv[2] : kDefaultBoldFont, "SKIP", kSkipWidth * kGrid, kSkipHeight * kGrid,
                    0.72f * kSkipHeight * kGrid, 0.5f * kSkipHeight * kGrid, 0.3f * kSkipHeight * kGrid)) {
        return 1;
    }
    const float skipCell = 1.f / (kSkipHeight * kGrid);
    bool ok = true;
    ok &= Write(quelt / "JoystickRing.png", Render(256, 256, JoystickRing));
    ok &= Write(quelt / "JoystickKnob.png", Render(128, 128, JoystickKnob));
    ok &= Write(quelt / "RetryButton.png", Render(128, 128, RetryButton));
    ok &= Write(quelt / "PauseButton.png", Render(128, 128, PauseButton));
    ok &= Write(quelt / "ResumeButton.png", Render(384, 128, ResumeButton));
    ok &= Write(quelt / "SoundOn.png", Render(96, 96, [](Vec p) { return SoundIcon(p, true); }));
    ok &= Write(quelt / "SoundOff.png", Render(96, 96, [](Vec p) { return SoundIcon(p, false); }));
    ok &= Write(quelt / "LevelCompleteBanner.png", Render(kBannerWidth, kBannerHeight, Banner));
    ok &= Write(quelt / "LevelCompleteBurst.png", Render(256, 256, Burst));
    ok &= Write(quelt / "SwipeFinger.png", Render(256, 256, SwipeFinger));
    ok &= Write(quelt / "PrevLevelButton.png",
                Render(128, 128, [](Vec p) { return LevelArrowButton(p, false); }));
    ok &= Write(quelt / "NextLevelButton.png",
                Render(128, 128, [](Vec p) { return LevelArrowButton(p, true); }));
    ok &= Write(quelt / "NoConnectionIcon.png", Render(128, 128, NoConnectionIcon));
    ok &= Write(quelt / "EmergencyNextButton.png",
                Render(kSkipWidth, kSkipHeight, [&](Vec p) { return SkipButton(p, skip, skipCell); }));
    return ok ? 0 : 1;
}
