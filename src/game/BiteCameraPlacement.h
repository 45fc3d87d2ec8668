#pragma once

#include "platform/math/Math.h"

#include <functional>

/// Where a level's bite camera stands to frame the mosquito on the skin: on the side the skin faces,
/// with nothing of the room or the body between it and the bite spot. The level names a place; when that
/// place looks at the skin from behind the body, or sees the spot through a piece of the room (which would
/// push the camera in until it shows only the mosquito), the camera moves round the spot, at the same
/// distance, to the nearest direction that is clear and faces the skin.
class BiteCameraPlacement {
public:
    /// The least cosine between the skin's outward normal and the camera's direction from the spot: the
    /// skin around the spot, and the limb or face it belongs to, are seen from its front.
    static constexpr float kLeastFacing = 0.3f;
    /// Heights of the directions tried, in degrees above the horizontal: never from below the spot
    /// (the floor, or the underside of the body), never straight down onto it.
    static constexpr float kLowestElevation = 10.f;
    static constexpr float kHighestElevation = 70.f;

    /// How far from `from` towards `to` the way is clear (at most their distance): the room's and the
    /// body's CameraWallGuard, for example.
    using ClearWay = std::function<float(const Engine::Vector3& from, const Engine::Vector3& to)>;

    /// The camera's position for a bite spot at `spot` whose skin faces `skinNormal` (unit), given the
    /// level's `wanted` place. `wanted` itself when it faces the skin and its way is clear; else the
    /// clear direction facing the skin nearest to it; with none clear, the facing direction with the
    /// longest clear way.
    static Engine::Vector3 Position(const Engine::Vector3& spot, const Engine::Vector3& skinNormal,
                                    const Engine::Vector3& wanted, const ClearWay& clearWay);
};
