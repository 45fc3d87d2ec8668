#pragma once

/// What a level needs of its player character: restoring the enemy's materials before play. The
/// player component of a level template implements it.
class LevelPlayer {
public:
    virtual ~LevelPlayer() = default;
    virtual void ColorReset() = 0;
};
