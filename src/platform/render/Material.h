#pragma once

#include "platform/ui/Color.h"

#include <memory>
#include <string>

namespace Engine {

/// How a material is shaded. Lit takes the scene's light and shadows; Unlit draws its colour as it
/// is (effects, markers); Transparent is lit and blended by its alpha (wings, glass).
enum class Shader { Lit, Unlit, Transparent };

/// A shared surface description: a main colour, an emission colour and a shader kind. Materials are
/// assets, not scene objects: renderers and tweens hold them by std::shared_ptr, so a colour change
/// reaches every renderer that uses the material and outlives the level that made it. Main thread only.
class Material {
public:
    explicit Material(std::string name, Engine::Color color = Engine::Color::White(),
                      Engine::Shader shader = Engine::Shader::Lit);

    /// A new shared material.
    static std::shared_ptr<Material> Create(std::string name, Engine::Color color = Engine::Color::White(),
                                            Engine::Shader shader = Engine::Shader::Lit);

    const std::string& Name() const { return name; }

    /// The main colour (the albedo tint of a lit material).
    const Engine::Color& Color() const { return color; }
    void SetColor(const Engine::Color& value);

    /// The surface's own colour, as its texture would give it; the main colour tints it (the two
    /// multiply). White by default, so that the main colour alone is the surface's colour. A skin
    /// tinted blue keeps its tone this way: the tint goes from white to blue over a skin base.
    const Engine::Color& BaseColor() const { return baseColor; }
    void SetBaseColor(const Engine::Color& value) {
        baseColor = value;
        ++version;
    }

    /// Light the surface gives off itself, added after lighting. Default black (none).
    const Engine::Color& Emission() const { return emission; }
    void SetEmission(const Engine::Color& value) {
        emission = value;
        ++version;
    }

    Engine::Shader Shader() const { return shader; }
    void SetShader(Engine::Shader value) {
        shader = value;
        ++version;
    }

    /// Grows by one with every change of the colours or shader, so a back end can see that its
    /// uploaded copy is stale without comparing values.
    unsigned Version() const { return version; }

private:
    std::string name;
    Engine::Color color;
    Engine::Color baseColor = Engine::Color::White();
    Engine::Color emission = Engine::Color::Black();
    Engine::Shader shader;
    unsigned version = 0;
};

} // namespace Engine
