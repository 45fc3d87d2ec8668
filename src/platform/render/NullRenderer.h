#pragma once

#include "platform/render/Renderer.h"

namespace Engine {

/// The headless back end: it draws nothing but walks the scene model each frame and counts what a
/// real renderer would draw (Stats()), without allocating. Used by tests, benchmarks and headless runs.
class NullRenderer final : public Renderer {
public:
    explicit NullRenderer(Runtime& runtime)
        : runtime(runtime) {}

    std::string_view Name() const override { return "null"; }
    bool DrawsMeshes() const override { return false; }
    void Render() override;

private:
    Runtime& runtime;
};

} // namespace Engine
