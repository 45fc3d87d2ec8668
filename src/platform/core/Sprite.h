#pragma once

#include "platform/core/Asset.h"
#include "platform/core/Texture.h"

#include <glm/vec2.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace Engine {

/// An image to draw in the UI: the whole of one texture, which it shares with every other holder of
/// that texture. Its native size, in pixels, is the texture's size.
class Sprite final : public Asset {
public:
    /// `texture` must not be null.
    Sprite(std::string name, std::shared_ptr<const Engine::Texture> texture)
        : Asset(std::move(name))
        , texture(std::move(texture)) {}

    const std::shared_ptr<const Engine::Texture>& Texture() const { return texture; }

    int Width() const { return texture->Width(); }
    int Height() const { return texture->Height(); }
    /// The size an image shows the sprite at when set to its native size.
    glm::vec2 NativeSize() const { return {static_cast<float>(Width()), static_cast<float>(Height())}; }

    std::string_view TypeName() const override { return "Sprite"; }

private:
    std::shared_ptr<const Engine::Texture> texture;
};

} // namespace Engine
