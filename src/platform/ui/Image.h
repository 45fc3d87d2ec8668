#pragma once

#include "platform/core/Sprite.h"
#include "platform/ui/Graphic.h"

#include <memory>

namespace Engine {

/// How an image fills its rectangle.
enum class ImageType {
    /// The sprite stretched over the rectangle (or fitted, with preserveAspect).
    Simple,
    /// Only a FillAmount fraction of the sprite shows, cut along the fill method: progress bars.
    Filled,
};

/// The direction a Filled image grows in.
enum class FillMethod { Horizontal, Vertical };

/// Which edge a Filled image grows from: Start is the left (Horizontal) or bottom (Vertical) edge, End
/// the right or top edge.
enum class FillOrigin { Start, End };

/// A sprite drawn over the element's rectangle, tinted by the graphic's colour. Without a sprite it
/// draws a plain rectangle in its colour. Owned by its object; the sprite is shared with whoever else
/// holds it.
class Image : public Graphic {
public:
    const std::shared_ptr<const Engine::Sprite>& Sprite() const { return sprite; }
    /// Null removes the sprite.
    void SetSprite(std::shared_ptr<const Engine::Sprite> value);

    ImageType Type() const { return type; }
    void SetType(ImageType value);
    Engine::FillMethod FillMethod() const { return fillMethod; }
    void SetFillMethod(Engine::FillMethod value);
    Engine::FillOrigin FillOrigin() const { return fillOrigin; }
    void SetFillOrigin(Engine::FillOrigin value);
    /// The shown fraction of a Filled image, 0…1. Values outside are limited to it (a progress value
    /// that overshoots shows full); NaN is refused and logged. Default 1.
    float FillAmount() const { return fillAmount; }
    void SetFillAmount(float value);

    /// Keep the sprite's aspect ratio: the image shrinks along one axis to fit the rectangle, keeping
    /// the pivot's place. Default false.
    bool PreserveAspect() const { return preserveAspect; }
    void SetPreserveAspect(bool value);

    /// Sizes the element to the sprite's size in pixels (one pixel per canvas unit): the anchors collapse
    /// onto AnchorMin, so the size no longer follows the parent, and sizeDelta becomes the sprite size.
    /// Without a sprite it logs a warning and changes nothing.
    void SetNativeSize();

    /// The sprite's texture, or null without a sprite.
    std::shared_ptr<const Texture> MainTexture() const override;

protected:
    void OnPopulateMesh(VertexHelper& helper) override;

private:
    std::shared_ptr<const Engine::Sprite> sprite;
    ImageType type = ImageType::Simple;
    Engine::FillMethod fillMethod = Engine::FillMethod::Horizontal;
    Engine::FillOrigin fillOrigin = Engine::FillOrigin::Start;
    float fillAmount = 1.f;
    bool preserveAspect = false;
};

} // namespace Engine
