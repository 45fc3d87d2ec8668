// Draws the tap cursor's images and the debug menu's vibration icons from vector shapes: a pointing
// hand at rest and pressed, the expanding ring of the tap effect, the centre marker's dot and a
// phone with and without vibration waves. Each shape is a signed distance field (capsules, rounded
// boxes, circles) sampled 4 × 4 times per pixel, so edges are anti-aliased; colours are written with
// straight alpha. The output is the same on every run, so the committed images can be checked
// against a fresh drawing.
//
// Usage: mosquito_make_cursor_art [resource-folder]   (default: the source tree's assets/Resources)
// Writes CenterCircle.png, Cinema/NormalHand.png, Cinema/TapedHand.png, Cinema/TapEffect.png,
// Quelt/VibrationOn.png and Quelt/VibrationOff.png below the folder.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <stb/stb_image_write.h>
#include <string>
#include <vector>

#ifndef MOSQUITO_RESOURCES_DIR
#define MOSQUITO_RESOURCES_DIR "assets/Resources"
#endif

namespace {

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

// Signed distances (negative inside) in the picture's unit square, y down.
float Circle(Vec p, Vec centre, float radius) {
    return Length(p - centre) - radius;
}

float Capsule(Vec p, Vec a, Vec b, float radius) {
    const Vec ab = b - a;
    const float t = std::clamp(Dot(p - a, ab) / Dot(ab, ab), 0.f, 1.f);
    return Length(p - Vec{a.x + ab.x * t, a.y + ab.y * t}) - radius;
}

float RoundedBox(Vec p, Vec centre, Vec half, float radius) {
    const float qx = std::abs(p.x - centre.x) - half.x + radius;
    const float qy = std::abs(p.y - centre.y) - half.y + radius;
    const float outside = Length({std::max(qx, 0.f), std::max(qy, 0.f)});
    return outside + std::min(std::max(qx, qy), 0.f) - radius;
}

/// An image `size` pixels square: every pixel is the average of 4 × 4 samples of `paint`, taken in
/// the unit square (x right, y down).
std::vector<std::uint8_t> Render(int size, const std::function<Paint(Vec)>& paint) {
    constexpr int kSamples = 4;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size * size * 4), 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float r = 0.f;
            float g = 0.f;
            float b = 0.f;
            float a = 0.f;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Vec p{(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSamples) /
                                    static_cast<float>(size),
                                (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSamples) /
                                    static_cast<float>(size)};
                    const Paint s = paint(p);
                    r += s.r * s.a;
                    g += s.g * s.a;
                    b += s.b * s.a;
                    a += s.a;
                }
            }
            const std::size_t i =
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) *
                4;
            const auto byte = [](float v) {
                return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
            };
            // Fully transparent pixels are written white, so that filtering fades and never darkens.
            rgba[i] = a > 0.f ? byte(r / a) : 255;
            rgba[i + 1] = a > 0.f ? byte(g / a) : 255;
            rgba[i + 2] = a > 0.f ? byte(b / a) : 255;
            rgba[i + 3] = byte(a / (kSamples * kSamples));
        }
    }
    return rgba;
}

/// The pointing hand: index finger up, the other three folded over the palm, the thumb to the left,
/// a cuff at the wrist. Pressed, the finger is bent towards the screen (shorter), the skin a little
/// darker, and three short strokes mark the touch at the fingertip.
Paint Hand(Vec p, bool pressed) {
    constexpr Paint kInk{0.11f, 0.11f, 0.13f, 1.f};
    constexpr float kOutline = 0.03f;
    const float tipY = pressed ? 0.25f : 0.09f;
    const float index = Capsule(p, {0.42f, tipY + 0.075f}, {0.42f, 0.58f}, 0.075f);
    const std::array<float, 3> folded{Capsule(p, {0.565f, 0.47f}, {0.565f, 0.6f}, 0.07f),
                                      Capsule(p, {0.695f, 0.5f}, {0.695f, 0.62f}, 0.065f),
                                      Capsule(p, {0.81f, 0.54f}, {0.81f, 0.64f}, 0.055f)};
    const float thumb = Capsule(p, {0.37f, 0.72f}, {0.2f, 0.55f}, 0.07f);
    const float palm = RoundedBox(p, {0.6f, 0.7f}, {0.26f, 0.17f}, 0.12f);
    const float cuff = RoundedBox(p, {0.6f, 0.915f}, {0.2f, 0.065f}, 0.03f);
    const float hand = std::min({index, folded[0], folded[1], folded[2], thumb, palm});
    const float body = std::min(hand, cuff);

    if (pressed) {
        // Touch strokes around the fingertip, outside the hand.
        const Vec tip{0.42f, tipY};
        const std::array<float, 3> strokes{
            Capsule(p, {tip.x - 0.13f, tip.y - 0.03f}, {tip.x - 0.2f, tip.y - 0.07f}, 0.016f),
            Capsule(p, {tip.x, tip.y - 0.1f}, {tip.x, tip.y - 0.18f}, 0.016f),
            Capsule(p, {tip.x + 0.13f, tip.y - 0.03f}, {tip.x + 0.2f, tip.y - 0.07f}, 0.016f)};
        if (body > 0.f && std::min({strokes[0], strokes[1], strokes[2]}) < 0.f) {
            return kInk;
        }
    }
    if (body > 0.f) {
        return kClear;
    }
    if (body > -kOutline) {
        return kInk;
    }
    // The lines between the folded fingers and the thumb's edge over the palm.
    for (float finger : folded) {
        if (std::abs(finger) < kOutline * 0.4f && index > kOutline * 0.5f) {
            return kInk;
        }
    }
    if (std::abs(thumb) < kOutline * 0.4f && palm < 0.f) {
        return kInk;
    }
    // The cuff lies over the bottom of the palm.
    if (cuff < 0.f) {
        return cuff > -kOutline ? kInk : Paint{0.32f, 0.55f, 0.92f, 1.f};
    }
    // Skin, lit from above.
    const float shade = 1.f - 0.12f * std::clamp((p.y - 0.1f) / 0.8f, 0.f, 1.f);
    const Paint skin = pressed ? Paint{0.98f, 0.86f, 0.72f, 1.f} : Paint{1.f, 0.93f, 0.84f, 1.f};
    return {skin.r * shade, skin.g * shade, skin.b * shade, 1.f};
}

/// The tap effect: a white ring with a faint disc inside; the overlay tints and grows it.
Paint TapEffect(Vec p) {
    const float r = Length(p - Vec{0.5f, 0.5f}) * 2.f;
    if (r > 0.96f) {
        return kClear;
    }
    if (r > 0.78f) {
        return {1.f, 1.f, 1.f, 1.f};
    }
    return {1.f, 1.f, 1.f, 0.18f + 0.22f * r};
}

/// The centre marker: a plain white dot, tinted red by the overlay.
Paint CentreDot(Vec p) {
    return Circle(p, {0.5f, 0.5f}, 0.44f) < 0.f ? Paint{1.f, 1.f, 1.f, 1.f} : kClear;
}

/// A phone outline; with `waves`, two arcs each side; without, a slash through it.
Paint Phone(Vec p, bool waves) {
    constexpr Paint kWhite{1.f, 1.f, 1.f, 1.f};
    const float body = RoundedBox(p, {0.5f, 0.5f}, {0.17f, 0.3f}, 0.06f);
    const bool outline = body < 0.f && body > -0.05f;
    const bool button = Circle(p, {0.5f, 0.72f}, 0.035f) < 0.f;
    if (waves) {
        const Vec d = p - Vec{0.5f, 0.5f};
        const float r = Length(d);
        const float angle = std::atan2(std::abs(d.y), std::abs(d.x));
        const bool arc = angle < 0.45f && (std::abs(r - 0.27f) < 0.022f || std::abs(r - 0.37f) < 0.022f);
        return outline || button || arc ? kWhite : kClear;
    }
    const float slash = Capsule(p, {0.2f, 0.15f}, {0.8f, 0.85f}, 0.035f);
    if (slash < 0.f) {
        return kWhite;
    }
    if (slash < 0.04f) {
        return kClear; // a gap each side of the slash keeps it readable over the outline
    }
    return outline || button ? kWhite : kClear;
}

bool Write(const std::filesystem::path& file, int size, const std::vector<std::uint8_t>& rgba) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error || !stbi_write_png(file.string().c_str(), size, size, 4, rgba.data(), size * 4)) {
        std::fprintf(stderr, "make_cursor_art: cannot write %s\n", file.string().c_str());
        return false;
    }
    std::printf("make_cursor_art: %s (%d x %d)\n", file.string().c_str(), size, size);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: %s [resource-folder]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder =
        std::filesystem::path(argc == 2 ? argv[1] : MOSQUITO_RESOURCES_DIR).lexically_normal();
    bool ok = true;
    ok &= Write(folder / "CenterCircle.png", 32, Render(32, CentreDot));
    ok &= Write(folder / "Cinema" / "NormalHand.png", 160, Render(160, [](Vec p) { return Hand(p, false); }));
    ok &= Write(folder / "Cinema" / "TapedHand.png", 160, Render(160, [](Vec p) { return Hand(p, true); }));
    ok &= Write(folder / "Cinema" / "TapEffect.png", 128, Render(128, TapEffect));
    ok &= Write(folder / "Quelt" / "VibrationOn.png", 96, Render(96, [](Vec p) { return Phone(p, true); }));
    ok &= Write(folder / "Quelt" / "VibrationOff.png", 96, Render(96, [](Vec p) { return Phone(p, false); }));
    return ok ? 0 : 1;
}
