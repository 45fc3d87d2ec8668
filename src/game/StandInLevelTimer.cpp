/*
 * Adds up frame time and, from the limit on, checks the Level each frame, so IsCompleted keeps
 * Complete from repeating.
 */
#include "game/StandInLevelTimer.h"

#include "game/Level.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"

void StandInLevelTimer::Update() {
    elapsed += Runtime().Time().DeltaTime();
    if (elapsed >= seconds) {
        if (Level* level = GetComponent<Level>(); level && !level->IsCompleted()) {
            level->Complete();
        }
    }
}
