// One fixed step of a level-like physics world: a 13-body ragdoll joined by 12 character joints,
// kept awake, lying on a bed on a floor, and a mosquito sphere flying without gravity. Measured
// through the engine (the runtime's frame with one fixed step, and PhysicsWorld::FixedStep alone)
// and side by side with the same world built directly in Bullet, so that the engine's own cost
// (transform sync both ways, contact collection and reports) reads as a ratio. Also counts the heap
// allocations of a steady step.
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "support/AllocationCounter.h"

namespace {

// Steps one scene in two implementations, through the engine and straight in Bullet, and compares
// their cost. RagdollParts, RagdollJoints and the constants below feed BuildEngineWorld and
// BulletWorld alike, so a change to a part, mass or limit there reaches both; the floor, the bed
// and the mosquito's mass are written out in each builder and must be kept equal by hand. Both
// worlds drive the mosquito with FlightVelocity from their own step count and run 100 steps before
// anything is measured. main first prints the alternating comparison, then runs the registered
// benchmarks.
constexpr float kStep = 0.02f;

// ---- The world, as data shared by both builders ---------------------------------------------------

enum class PartShape { Box, CapsuleX };

// Parts are created without rotation, so position is all that places them. A capsule's height
// counts both round ends, which the Bullet builder has to convert.
struct PartSpec {
    const char* name;
    PartShape shape;
    Engine::Vector3 position; // world, lying along +X (head at +X) on the bed
    Engine::Vector3 size;     // box: edges; capsule: (height, radius, -)
    float mass;
};

// Both indices refer to the order of RagdollParts, so inserting or reordering parts there links
// the wrong bodies unless the joint table changes too.
struct JointLink {
    int part;               // the body the joint sits on
    int connected;          // the body it holds on to
    Engine::Vector3 anchor; // in the part's local space
};

// Must match the bed in both builders: centre at 0.25 and height 0.5 put its top at 0.5.
constexpr float kBedTop = 0.5f;

std::vector<PartSpec> RagdollParts() {
    // Puts a part's lower side 2 mm above the bed, so that it does not start in penetration: the
    // hips, 0.1 half thick, are centred at 0.5 + 0.1 + 0.002 = 0.602.
    auto y = [](float halfThickness) { return kBedTop + halfThickness + 0.002f; };
    return {
        {"Hips", PartShape::Box, {0.f, y(0.1f), 0.f}, {0.25f, 0.2f, 0.35f}, 10.f},
        {"Chest", PartShape::Box, {0.4f, y(0.11f), 0.f}, {0.5f, 0.22f, 0.4f}, 12.f},
        {"Head", PartShape::CapsuleX, {0.83f, y(0.1f), 0.f}, {0.28f, 0.1f, 0.f}, 4.f},
        {"UpperArmL", PartShape::CapsuleX, {0.47f, y(0.05f), 0.27f}, {0.3f, 0.05f, 0.f}, 2.f},
        {"UpperArmR", PartShape::CapsuleX, {0.47f, y(0.05f), -0.27f}, {0.3f, 0.05f, 0.f}, 2.f},
        {"LowerArmL", PartShape::CapsuleX, {0.17f, y(0.045f), 0.27f}, {0.3f, 0.045f, 0.f}, 1.5f},
        {"LowerArmR", PartShape::CapsuleX, {0.17f, y(0.045f), -0.27f}, {0.3f, 0.045f, 0.f}, 1.5f},
        {"HandL", PartShape::Box, {-0.05f, y(0.025f), 0.27f}, {0.14f, 0.05f, 0.08f}, 0.5f},
        {"HandR", PartShape::Box, {-0.05f, y(0.025f), -0.27f}, {0.14f, 0.05f, 0.08f}, 0.5f},
        {"ThighL", PartShape::CapsuleX, {-0.36f, y(0.08f), 0.1f}, {0.45f, 0.08f, 0.f}, 7.f},
        {"ThighR", PartShape::CapsuleX, {-0.36f, y(0.08f), -0.1f}, {0.45f, 0.08f, 0.f}, 7.f},
        {"ShinL", PartShape::CapsuleX, {-0.81f, y(0.06f), 0.1f}, {0.45f, 0.06f, 0.f}, 4.f},
        {"ShinR", PartShape::CapsuleX, {-0.81f, y(0.06f), -0.1f}, {0.45f, 0.06f, 0.f}, 4.f},
    };
}

std::vector<JointLink> RagdollJoints() {
    return {
        {1, 0, {-0.25f, 0.f, 0.f}},  {2, 1, {-0.14f, 0.f, 0.f}},  {3, 1, {0.15f, 0.f, 0.f}},
        {4, 1, {0.15f, 0.f, 0.f}},   {5, 3, {0.15f, 0.f, 0.f}},   {6, 4, {0.15f, 0.f, 0.f}},
        {7, 5, {0.07f, 0.f, 0.f}},   {8, 6, {0.07f, 0.f, 0.f}},   {9, 0, {0.225f, 0.f, 0.f}},
        {10, 0, {0.225f, 0.f, 0.f}}, {11, 9, {0.225f, 0.f, 0.f}}, {12, 10, {0.225f, 0.f, 0.f}},
    };
}

constexpr float kLowTwist = -20.f;
constexpr float kHighTwist = 70.f;
constexpr float kSwing1 = 40.f;
constexpr float kSwing2 = 40.f;
const Engine::Vector3 kMosquitoStart{0.f, 1.6f, 0.f};
constexpr float kMosquitoRadius = 0.05f;

/// The mosquito's velocity at step `i`: a slow circle above the bed, clear of everything.
Engine::Vector3 FlightVelocity(std::uint64_t i) {
    // The remainder keeps the angle small, so a long run loses no float precision, and 628 × 0.01
    // = 6.28 is nearly a full turn, so the wrap barely shows. At 1 m/s and 0.01 rad per 0.02 s
    // step, the circle has a radius of 2 m.
    const float angle = static_cast<float>(i % 628u) * 0.01f;
    return {std::cos(angle), 0.f, std::sin(angle)};
}

// ---- Through the engine ---------------------------------------------------------------------------

/// Builds the level-like world under a level root object in `runtime`. The ragdoll's bodies never
/// sleep. Returns the mosquito's body.
Engine::Rigidbody& BuildEngineWorld(Engine::Runtime& runtime) {
    Engine::Scene& scene = runtime.Scene();
    Engine::SceneObject& level = scene.CreateObject("Level");
    Engine::SceneObject& floor = scene.CreateObject("Ground", &level);
    floor.Transform().SetPosition({0.f, -0.5f, 0.f});
    floor.AddComponent<Engine::BoxCollider>().SetSize({20.f, 1.f, 20.f});
    Engine::SceneObject& bed = scene.CreateObject("Bed", &level);
    bed.Transform().SetPosition({0.f, 0.25f, 0.f});
    bed.AddComponent<Engine::BoxCollider>().SetSize({2.4f, 0.5f, 1.6f});

    Engine::SceneObject& human = scene.CreateObject("Human", &level);
    // Filled in part order, so that the joint links can index it; the joints wait for a second
    // pass because both their bodies must exist.
    std::vector<Engine::Rigidbody*> bodies;
    for (const PartSpec& part : RagdollParts()) {
        Engine::SceneObject& object = scene.CreateObject(part.name, &human);
        object.Transform().SetPosition(part.position);
        if (part.shape == PartShape::Box) {
            object.AddComponent<Engine::BoxCollider>().SetSize(part.size);
        } else {
            auto& capsule = object.AddComponent<Engine::CapsuleCollider>();
            capsule.SetDirection(0);
            capsule.SetHeight(part.size.x);
            capsule.SetRadius(part.size.y);
        }
        auto& body = object.AddComponent<Engine::Rigidbody>();
        body.SetMass(part.mass);
        body.SetSleepThreshold(0.f);
        bodies.push_back(&body);
    }
    for (const JointLink& link : RagdollJoints()) {
        auto& joint =
            bodies[static_cast<std::size_t>(link.part)]->SceneObject().AddComponent<Engine::CharacterJoint>();
        joint.connectedBody = bodies[static_cast<std::size_t>(link.connected)];
        joint.anchor = link.anchor;
        joint.axis = {1.f, 0.f, 0.f};
        joint.swingAxis = {0.f, 1.f, 0.f};
        joint.lowTwistLimit = kLowTwist;
        joint.highTwistLimit = kHighTwist;
        joint.swing1Limit = kSwing1;
        joint.swing2Limit = kSwing2;
    }

    Engine::SceneObject& mosquito = scene.CreateObject("Mosquito", &level);
    mosquito.Transform().SetPosition(kMosquitoStart);
    mosquito.AddComponent<Engine::SphereCollider>().SetRadius(kMosquitoRadius);
    auto& body = mosquito.AddComponent<Engine::Rigidbody>();
    body.SetMass(0.01f);
    body.SetUseGravity(false);
    body.SetSleepThreshold(0.f);
    return body;
}

// ---- Bullet alone ---------------------------------------------------------------------------------

/// The same world, built directly in Bullet the way a direct user of it would.
struct BulletWorld {
    // Members are destroyed from last to first, and later ones point to earlier ones: the world to
    // its dispatcher, broadphase and solver, the constraints to bodies, the bodies to shapes. Keep
    // this order.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<std::unique_ptr<btTypedConstraint>> constraints;
    btRigidBody* mosquito = nullptr;

    BulletWorld() {
        world.setGravity(btVector3(0.f, -9.81f, 0.f));
        AddStatic(std::make_unique<btBoxShape>(btVector3(10.f, 0.5f, 10.f)), {0.f, -0.5f, 0.f});
        AddStatic(std::make_unique<btBoxShape>(btVector3(1.2f, 0.25f, 0.8f)), {0.f, 0.25f, 0.f});
        std::vector<btRigidBody*> bodies;
        for (const PartSpec& part : RagdollParts()) {
            std::unique_ptr<btCollisionShape> shape;
            if (part.shape == PartShape::Box) {
                auto box =
                    std::make_unique<btBoxShape>(btVector3(part.size.x, part.size.y, part.size.z) * 0.5f);
                // The margin is a quarter of the thinnest edge, at most 0.04: 0.0125 for a hand
                // 0.05 thick, 0.04 for the hips, whose quarter would be 0.05. A margin of 0.04
                // would exceed the hand's half thickness of 0.025.
                box->setMargin(std::min(0.04f, 0.25f * std::min({part.size.x, part.size.y, part.size.z})));
                shape = std::move(box);
            } else {
                // Bullet's capsule height leaves out the round ends, so two radii come off: a
                // thigh of height 0.45 and radius 0.08 gets a straight part of 0.29.
                shape = std::make_unique<btCapsuleShapeX>(part.size.y, part.size.x - 2.f * part.size.y);
            }
            btRigidBody& body = AddDynamic(std::move(shape), part.mass, part.position);
            bodies.push_back(&body);
        }
        for (const JointLink& link : RagdollJoints()) {
            btRigidBody& a = *bodies[static_cast<std::size_t>(link.part)];
            btRigidBody& b = *bodies[static_cast<std::size_t>(link.connected)];
            // Twist along X, first swing about Y: frame columns (X, Z×X, Y) as the engine builds them.
            const btTransform frame(btMatrix3x3(1, 0, 0, 0, 0, 1, 0, -1, 0),
                                    btVector3(link.anchor.x, link.anchor.y, link.anchor.z));
            const float low = kLowTwist * 0.017453292f;
            const float high = kHighTwist * 0.017453292f;
            btTransform frameA = frame;
            // The twist limit is symmetric about its frame, but the wanted range is not. Turning
            // frame A by the middle of -20° and 70°, which is 25°, lets a half span of 45° stand
            // for the whole range.
            frameA.setBasis(frame.getBasis() *
                            btMatrix3x3(btQuaternion(btVector3(1, 0, 0), 0.5f * (low + high))));
            // The same joint frame seen from body b, so that both anchors meet in one point at the
            // start: the chest's anchor at x -0.25 lies at (0.15, 0.01, 0) from the hips. It is
            // built without the 25° turn, which is what offsets the twist range.
            const btTransform frameB = b.getWorldTransform().inverse() * a.getWorldTransform() * frame;
            auto joint = std::make_unique<btConeTwistConstraint>(a, b, frameA, frameB);
            joint->setLimit(kSwing1 * 0.017453292f, kSwing2 * 0.017453292f, 0.5f * (high - low));
            world.addConstraint(joint.get(), true);
            constraints.push_back(std::move(joint));
        }
        auto sphere = std::make_unique<btSphereShape>(kMosquitoRadius);
        mosquito = &AddDynamic(std::move(sphere), 0.01f, kMosquitoStart);
        // Adding a body to the world gives it the world's gravity, so that must be cleared after
        // AddDynamic; the flag keeps a later setGravity on the world from putting it back.
        mosquito->setFlags(mosquito->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        mosquito->setGravity(btVector3(0, 0, 0));
    }
    // The objects and constraints are destroyed before the world member, so they are taken out of
    // it here, or the world's own destructor would reach freed objects. Constraints go first
    // because they refer to the bodies.
    ~BulletWorld() {
        for (auto& joint : constraints) {
            world.removeConstraint(joint.get());
        }
        for (auto& object : objects) {
            if (auto* body = btRigidBody::upcast(object.get())) {
                world.removeRigidBody(body);
            } else {
                world.removeCollisionObject(object.get());
            }
        }
    }

    void AddStatic(std::unique_ptr<btCollisionShape> shape, const Engine::Vector3& at) {
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(shape.get());
        object->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z)));
        // A static group whose mask excludes itself keeps the floor and the bed, which touch at
        // height 0, from being paired with each other.
        world.addCollisionObject(object.get(), btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        shapes.push_back(std::move(shape));
        objects.push_back(std::move(object));
    }
    btRigidBody& AddDynamic(std::unique_ptr<btCollisionShape> shape, float mass, const Engine::Vector3& at) {
        // Left at zero, the inertia would lock the body's rotation, so it is worked out from shape
        // and mass first.
        btVector3 inertia(0, 0, 0);
        shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape.get(), inertia);
        info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z));
        // Bullet scales angular velocity by (1 - damping)^dt each step. Solved for a factor of 1 /
        // (1 + 0.05 × 0.02) = 1 / 1.001 per step, the damping comes to about 0.049.
        info.m_angularDamping = 1.f - std::pow(1.f / (1.f + 0.05f * kStep), 1.f / kStep);
        info.m_linearSleepingThreshold = 0.f;
        info.m_angularSleepingThreshold = 0.f;
        auto body = std::make_unique<btRigidBody>(info);
        btRigidBody& added = *body;
        world.addRigidBody(body.get());
        shapes.push_back(std::move(shape));
        objects.push_back(std::move(body));
        return added;
    }
    void Step(std::uint64_t i) {
        const Engine::Vector3 v = FlightVelocity(i);
        mosquito->setLinearVelocity(btVector3(v.x, v.y, v.z));
        // The elapsed time equals the fixed step and one substep is allowed, so a call advances
        // the world by one step, with nothing left over to interpolate.
        world.stepSimulation(kStep, 1, kStep);
    }
};

// ---- Benchmarks -----------------------------------------------------------------------------------

struct EngineWorld {
    // These initialisers run in declaration order and the next two need the runtime, so it must
    // stay first; the second builds the scene as a side effect.
    std::unique_ptr<Engine::Runtime> runtime = std::make_unique<Engine::Runtime>();
    Engine::Rigidbody* mosquito = &BuildEngineWorld(*runtime);
    Engine::PhysicsWorld& physics = Engine::PhysicsWorld::Of(*runtime);
    std::uint64_t steps = 0;

    EngineWorld() {
        Warm(100); // the ragdoll settles, the contact lists reach their steady size
    }
    void Frame() {
        mosquito->SetVelocity(FlightVelocity(steps++));
        runtime->Step(kStep);
    }
    void FixedStep() {
        mosquito->SetVelocity(FlightVelocity(steps++));
        physics.FixedStep(kStep);
    }
    void Warm(int n) {
        for (int i = 0; i < n; ++i) {
            Frame();
        }
    }
};

void ReportAllocations(benchmark::State& state, const Bench::AllocationScope& allocations) {
    state.counters["allocations_per_step"] =
        static_cast<double>(allocations.Count()) /
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

void BM_EngineFrameWithOneFixedStep(benchmark::State& state) {
    EngineWorld w;
    const Bench::AllocationScope allocations;
    for (auto _ : state) {
        w.Frame();
    }
    // Comes before the other counters, since adding entries to the counter map allocates and the
    // scope is still counting.
    ReportAllocations(state, allocations);
    state.counters["contacts"] = static_cast<double>(w.physics.ContactCount());
    state.counters["bodies"] = static_cast<double>(w.physics.BodyCount());
    state.counters["joints"] = static_cast<double>(w.physics.JointCount());
}
BENCHMARK(BM_EngineFrameWithOneFixedStep)->Unit(benchmark::kMicrosecond);

void BM_EngineFixedStep(benchmark::State& state) {
    EngineWorld w;
    const Bench::AllocationScope allocations;
    for (auto _ : state) {
        w.FixedStep();
    }
    ReportAllocations(state, allocations);
}
BENCHMARK(BM_EngineFixedStep)->Unit(benchmark::kMicrosecond);

void BM_BulletAloneStep(benchmark::State& state) {
    BulletWorld w;
    std::uint64_t i = 0;
    // As many warm-up steps as EngineWorld runs, so that both are measured from the same point of
    // the flight.
    for (int k = 0; k < 100; ++k) {
        w.Step(i++);
    }
    const Bench::AllocationScope allocations;
    for (auto _ : state) {
        w.Step(i++);
    }
    ReportAllocations(state, allocations);
    state.counters["manifolds"] = static_cast<double>(w.dispatcher.getNumManifolds());
}
BENCHMARK(BM_BulletAloneStep)->Unit(benchmark::kMicrosecond);

double ThreadNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

/// Side by side in one run: the two worlds stepped in alternating blocks, so that both see the same
/// machine state; prints ns per step for each and the ratio.
void PrintSideBySide() {
    EngineWorld engine;
    BulletWorld bullet;
    std::uint64_t bulletSteps = 0;
    for (int k = 0; k < 100; ++k) {
        bullet.Step(bulletSteps++);
    }
    // Thread CPU time: a loaded machine's preemption does not land on one side only.
    double engineTime = 0.0;
    double bulletTime = 0.0;
    constexpr int kBlocks = 40;
    constexpr int kPerBlock = 250;
    std::uint64_t engineAllocations = 0;
    for (int block = 0; block < kBlocks; ++block) {
        // A fresh scope per block, read before Bullet's turn, so that only the engine's
        // allocations are added up.
        const Bench::AllocationScope allocations;
        double start = ThreadNanoseconds();
        for (int i = 0; i < kPerBlock; ++i) {
            engine.Frame();
        }
        engineTime += ThreadNanoseconds() - start;
        engineAllocations += allocations.Count();
        start = ThreadNanoseconds();
        for (int i = 0; i < kPerBlock; ++i) {
            bullet.Step(bulletSteps++);
        }
        bulletTime += ThreadNanoseconds() - start;
    }
    const double steps = kBlocks * kPerBlock;
    const double engineNs = engineTime / steps;
    const double bulletNs = bulletTime / steps;
    std::printf("side by side (thread CPU time), %d steps each: engine (frame with one fixed step) %.0f "
                "ns/step, Bullet alone "
                "%.0f ns/step, ratio %.3f, engine heap allocations per step %.3f\n",
                kBlocks * kPerBlock, engineNs, bulletNs, engineNs / bulletNs,
                static_cast<double>(engineAllocations) / steps);
}

} // namespace

// Written out in place of BENCHMARK_MAIN so that the comparison can run first; it is printed
// whatever benchmark filter is passed. Initialize takes out the flags it knows, so leftovers end
// the run with 1 before any stepping.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    PrintSideBySide();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
