#pragma once

namespace Engine {
class Resources;
}

namespace Quelt::HyperCasual {

/// Registers the test kits' object templates, which the launchers instantiate:
/// "Quelt/HyperCasual/Prefabs/CpiKit" (an object "CpiKit" with an AdjustWrapper and a CpiTestKit
/// whose `adjust` is that wrapper) and "Quelt/HyperCasual/Prefabs/ScalabilityAdWrapper" (an object
/// with a ScalabilityAdWrapper). The game calls it once at start-up. Returns false (after the
/// registry's error line) when a template could not be registered.
bool RegisterTestKitTemplates(Engine::Resources& resources);

} // namespace Quelt::HyperCasual
