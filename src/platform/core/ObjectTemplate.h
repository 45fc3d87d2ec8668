#pragma once

#include <functional>
#include <string>
#include <utility>

namespace Engine {

class SceneObject;

/// A named recipe for a hierarchy of scene objects: Instantiate creates an inactive root named after
/// the template, lets the recipe add components and children to it, then parents and activates it.
/// Templates are values; the Resources registry keeps them by resource path.
class ObjectTemplate {
public:
    using Builder = std::function<void(SceneObject& root)>;

    ObjectTemplate() = default;
    ObjectTemplate(std::string name, Builder build)
        : name(std::move(name))
        , build(std::move(build)) {}

    const std::string& Name() const { return name; }
    /// False for the empty template (nothing registered under a path).
    explicit operator bool() const { return static_cast<bool>(build); }

    /// Runs the recipe on `root`. The engine calls this; it is not for game code.
    void Build(SceneObject& root) const {
        if (build) {
            build(root);
        }
    }

private:
    std::string name;
    Builder build;
};

} // namespace Engine
