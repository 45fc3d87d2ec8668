#pragma once

/// Makes AdKeysPrototype the provider that `Quelt::AdKeys::Instantiate` returns. The game calls it
/// once at start-up, before anything asks for ad keys; calling it again changes nothing.
void RegisterAdKeysPrototype();
