#pragma once

// The poses between the scene and the simulation, before and after each step: internal to the
// physics library.

class btDiscreteDynamicsWorld;

namespace Engine::Detail {

class BodyRegistry;

/// Hands poses that game code changed to the simulation: a moved dynamic body is teleported (and
/// woken), a kinematic body's pose or MovePosition/MoveRotation target becomes its motion state's
/// pose, moved scenery and triggers follow their objects. Records each dynamic body's velocity and
/// activity before the step, for the reports and the write-back.
void SyncToSimulation(BodyRegistry& registry, btDiscreteDynamicsWorld& world);

/// Writes the step's poses back to the Transforms, parents before children: every dynamic body that
/// was awake before or after the step, and kinematic bodies that were moved to a target.
void WriteBack(BodyRegistry& registry);

} // namespace Engine::Detail
