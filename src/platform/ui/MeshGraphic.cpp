/*
 * Swaps the texture and marks only the material dirty, leaving the mesh as built.
 */
#include "platform/ui/MeshGraphic.h"

#include <utility>

namespace Engine {

void MeshGraphic::SetTexture(std::shared_ptr<const Engine::Texture> value) {
    if (value != texture) {
        texture = std::move(value);
        SetMaterialDirty();
    }
}

} // namespace Engine
