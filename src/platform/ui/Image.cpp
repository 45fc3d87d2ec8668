/*
 * Draws a sprite or a plain colour as a single quad. The setters store a value and mark the mesh
 * dirty only when it really changes. OnPopulateMesh then works in a fixed order: it takes the
 * rectangle, fits it to the sprite's aspect ratio, and cuts the fill last, so that the fill amount
 * is a fraction of the fitted picture and not of the whole rectangle.
 */
#include "platform/ui/Image.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Engine {

namespace {

/// Shrinks `rect` along one axis to the sprite's aspect ratio, keeping the pivot point in place.
Engine::Rect FitAspect(Engine::Rect rect, const Engine::Sprite& sprite, const Vector2& pivot) {
    // Without a positive size on both sides there is no ratio to divide by, so the rectangle stays
    // as it is.
    if (sprite.Width() <= 0 || sprite.Height() <= 0 || rect.width <= 0.f || rect.height <= 0.f) {
        return rect;
    }
    const float spriteRatio = static_cast<float>(sprite.Width()) / static_cast<float>(sprite.Height());
    const float rectRatio = rect.width / rect.height;
    if (spriteRatio > rectRatio) {
        const float height = rect.width / spriteRatio;
        // The spare space is split by the pivot. A 200×100 sprite in a 100×100 rectangle gets
        // height 50; with pivot.y 0.5, y moves up by 25, from -50 to -25.
        rect.y += (rect.height - height) * pivot.y;
        rect.height = height;
    } else {
        const float width = rect.height * spriteRatio;
        rect.x += (rect.width - width) * pivot.x;
        rect.width = width;
    }
    return rect;
}

} // namespace

void Image::SetSprite(std::shared_ptr<const Engine::Sprite> value) {
    if (value == sprite) {
        return;
    }
    sprite = std::move(value);
    SetMaterialDirty();
    SetVerticesDirty(); // the aspect ratio may differ
}

void Image::SetType(ImageType value) {
    if (value != type) {
        type = value;
        SetVerticesDirty();
    }
}

void Image::SetFillMethod(Engine::FillMethod value) {
    if (value != fillMethod) {
        fillMethod = value;
        SetVerticesDirty();
    }
}

void Image::SetFillOrigin(Engine::FillOrigin value) {
    if (value != fillOrigin) {
        fillOrigin = value;
        SetVerticesDirty();
    }
}

void Image::SetFillAmount(float value) {
    // Checked before the clamp, as NaN compares false with both limits and would pass through it.
    if (std::isnan(value)) {
        Runtime().Log().Error("Image \"" + SceneObject().Name() +
                              "\": SetFillAmount(NaN) refused; it must be 0…1");
        return;
    }
    value = std::clamp(value, 0.f, 1.f);
    // Compared after the clamp, so setting 1.2 on a full image causes no rebuild.
    if (value != fillAmount) {
        fillAmount = value;
        SetVerticesDirty();
    }
}

void Image::SetPreserveAspect(bool value) {
    if (value != preserveAspect) {
        preserveAspect = value;
        SetVerticesDirty();
    }
}

void Image::SetNativeSize() {
    if (!sprite) {
        Runtime().Log().Warning("Image \"" + SceneObject().Name() +
                                "\": SetNativeSize needs a sprite; the size stays");
        return;
    }
    Engine::RectTransform& rect = RectTransform();
    rect.SetAnchorMax(rect.AnchorMin());
    rect.SetSizeDelta(sprite->NativeSize());
}

std::shared_ptr<const Texture> Image::MainTexture() const {
    return sprite ? sprite->Texture() : nullptr;
}

void Image::OnPopulateMesh(VertexHelper& helper) {
    Engine::Rect rect = Rect();
    if (preserveAspect && sprite) {
        const auto* transform = GetComponent<Engine::RectTransform>();
        rect = FitAspect(rect, *sprite, transform ? transform->Pivot() : Vector2(0.5f, 0.5f));
    }
    Vector2 uvMin{0.f, 0.f};
    Vector2 uvMax{1.f, 1.f};
    if (type == ImageType::Filled) {
        // Leaves the mesh empty instead of emitting a quad without area.
        if (fillAmount <= 0.f) {
            return;
        }
        const bool horizontal = fillMethod == Engine::FillMethod::Horizontal;
        // References to the fields of the fill axis, so the code below serves both directions.
        float& position = horizontal ? rect.x : rect.y;
        float& extent = horizontal ? rect.width : rect.height;
        if (fillOrigin == Engine::FillOrigin::End) {
            // Needs the full extent, so it must run before the extent is shrunk below. With x = 0,
            // width 200 and amount 0.25, End gives x = 150, width 50 and u from 0.75 to 1; Start
            // keeps x = 0 and takes u from 0 to 0.25.
            position += extent * (1.f - fillAmount);
            (horizontal ? uvMin.x : uvMin.y) = 1.f - fillAmount;
        } else {
            (horizontal ? uvMax.x : uvMax.y) = fillAmount;
        }
        extent *= fillAmount;
    }
    helper.AddQuad(rect, Color(), uvMin, uvMax);
}

} // namespace Engine
