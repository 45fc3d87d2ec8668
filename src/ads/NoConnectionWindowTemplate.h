#pragma once

namespace Engine {
class Resources;
class SceneObject;
} // namespace Engine

namespace Quelt {

/// Registers the template "Quelt/Prefabs/NoConnectionWindow" with the runtime's resources, so that
/// NoConnectionWindow::Instantiate finds it. The game calls it once at start-up. Returns false (with the
/// resources' error line) when the registration is refused.
bool RegisterNoConnectionWindowTemplate(Engine::Resources& resources);

/// The template's recipe: a full-screen root with the NoConnectionWindow component; under it a black
/// screen stretched over the parent, and a centred frame (hidden until shown) holding the warning icon
/// and the message text.
void BuildNoConnectionWindow(Engine::SceneObject& root);

} // namespace Quelt
