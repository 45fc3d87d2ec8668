#pragma once

namespace Engine {

/// How Rigidbody::AddForce applies its vector.
enum class ForceMode {
    /// A force in newtons, applied over the next fixed step (depends on mass).
    Force,
    /// An acceleration in m/s², applied over the next fixed step (ignores mass).
    Acceleration,
    /// An instant impulse in N·s (depends on mass).
    Impulse,
    /// An instant change of velocity in m/s (ignores mass).
    VelocityChange,
};

} // namespace Engine
