#pragma once

#include "platform/core/RuntimeSystem.h"
#include "platform/render/RenderStats.h"

#include <string_view>

namespace Engine {

class Runtime;

/// The base of the back ends that draw a runtime's scene model (RenderScene, DebugLines, the main
/// Camera) in the Render phase after LateUpdate. A back end only reads the model. One renderer per
/// runtime: the host installs one (the GL renderer in a window) before the first frame, or the null
/// renderer is installed on first use.
class Renderer : public RuntimeSystem {
public:
    /// The installed renderer; installs a NullRenderer when none is there yet.
    static Renderer& Of(Runtime& runtime);

    virtual std::string_view Name() const = 0;
    /// Whether meshes are drawn at all: false for a back end that only counts, so that scene builders
    /// may leave out meshes that cost time to make and would never be seen.
    virtual bool DrawsMeshes() const { return true; }
    /// Counts of the last rendered frame.
    const RenderStats& Stats() const { return stats; }

protected:
    /// Counts what the model holds this frame into stats (no allocation); back ends call it from Render.
    void CountFrame(Runtime& runtime);

    RenderStats stats;
};

} // namespace Engine
