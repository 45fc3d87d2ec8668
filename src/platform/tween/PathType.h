#pragma once

namespace Engine {

/// How a path tween joins its waypoints: straight segments, or a Catmull-Rom curve through them.
enum class PathType { Linear, CatmullRom };

/// Which axes a path tween moves: all three, or only X and Z (Y kept at the start's).
enum class PathMode { Full3D, TopDown2D };

} // namespace Engine
