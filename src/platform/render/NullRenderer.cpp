/*
 * Renders a frame by handing the stored runtime to CountFrame.
 */
#include "platform/render/NullRenderer.h"

namespace Engine {

void NullRenderer::Render() {
    CountFrame(runtime);
}

} // namespace Engine
