/*
 * Checks levels and the human figure built from level data, from the pose maths up to a simulated
 * ragdoll. Data goes from LevelDataLoader into LevelData, through LevelRecipe::Make into a
 * template and through Instantiate into a scene. The parameterised tests take their file names
 * from ShippedLevels, which reads the level list while test cases are generated, and then work in
 * a runtime of their own. Their physics checks need steps after Instantiate, whereas the
 * HumanRecipe tests call plain functions and need no runtime.
 */
#include "game/LevelRecipe.h"

#include "game/Autopilot.h"
#include "game/BiteSpot.h"
#include "game/EnemyPart.h"
#include "game/HumanRecipe.h"
#include "game/Level.h"
#include "game/LevelDataLoader.h"
#include "game/MosquitoRecipe.h"
#include "game/Player.h"
#include "game/Puncher.h"
#include "game/RagdollJoint.h"
#include "game/SurroundingsRecipe.h"
#include "platform/core/Resources.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/VirtualCamera.h"
#include "platform/ui/VirtualJoystick.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/TestRuntime.h"

namespace {

namespace Math = Engine::Math;

Engine::RuntimeSettings WithAssets() {
    Engine::RuntimeSettings settings;
    settings.resourceDirectory = MOSQUITO_ASSETS_DIR "/Resources";
    return settings;
}

std::vector<std::string> ShippedLevels() {
    Testing::TestRuntime runtime(WithAssets());
    auto files = LevelDataLoader::LoadList(runtime->Resources());
    EXPECT_TRUE(files.Ok()) << files.ErrorMessage();
    return files.Ok() ? *files : std::vector<std::string>{};
}

// The parameter is the resource path of a level file, such as "Levels/01-bed.json". The fixture
// holds nothing, so each test creates its own runtime.
class ShippedLevel : public testing::TestWithParam<std::string> {};

TEST_P(ShippedLevel, LoadsAndBuildsTheWholeLevel) {
    Testing::TestRuntime runtime(WithAssets());
    auto data = LevelDataLoader::Load(runtime->Resources(), GetParam());
    ASSERT_TRUE(data.Ok()) << data.ErrorMessage();
    const LevelData level = *data;
    auto& joystick = runtime.Create("Joystick").AddComponent<Engine::VirtualJoystick>();
    Engine::SceneObject& root = runtime->Instantiate(LevelRecipe::Make(level, {.joystick = &joystick}));
    runtime.Step(0.02); // one fixed step: the bodies are in the world and the joints made

    auto* levelComponent = root.GetComponent<Level>();
    ASSERT_NE(levelComponent, nullptr);
    EXPECT_EQ(levelComponent->levelName, level.name) << "the level UI shows the level's name";
    // The cast gives null both for an empty reference and for an object of another type, and the
    // assertion below catches either.
    auto* player = dynamic_cast<Player*>(levelComponent->_player.Get());
    ASSERT_NE(player, nullptr) << "_player is the level's Player";
    EXPECT_EQ(player->joystick.Get(), &joystick);
    EXPECT_EQ(root.GetComponentInChildren<Autopilot>(true), nullptr) << "only when asked for";

    // The ragdoll: a body, an EnemyPart and a clinging trigger on every part, joints on all but the hips.
    Engine::SceneObject* human = root.Find("Human");
    ASSERT_NE(human, nullptr);
    const auto bodies = human->GetComponentsInChildren<Engine::Rigidbody>();
    const auto joints = human->GetComponentsInChildren<Engine::CharacterJoint>();
    const auto guards = human->GetComponentsInChildren<RagdollJoint>();
    EXPECT_GE(bodies.size(), 13u);
    // The parts form a tree with one joint from each part to its parent; the root has no parent,
    // so 13 bodies go with 12 joints.
    EXPECT_EQ(joints.size(), bodies.size() - 1);
    ASSERT_EQ(guards.size(), joints.size());
    for (const RagdollJoint* guard : guards) {
        // The object's name is what links a guard back to its BodyPart and so to its entry in the
        // level data; renaming the parts would break this lookup.
        const auto part = BodyParts::Find(guard->SceneObject().Name());
        ASSERT_TRUE(part.has_value()) << guard->SceneObject().Name();
        EXPECT_EQ(guard->joint.Get(), guard->GetComponent<Engine::CharacterJoint>());
        EXPECT_EQ(guard->HP, level.human.joints[BodyParts::Index(*part)].HP);
        EXPECT_TRUE(guard->joint->IsConnected()) << guard->SceneObject().Name();
    }
    for (const Engine::Rigidbody* body : bodies) {
        const Engine::SceneObject& part = body->SceneObject();
        const EnemyPart* enemyPart = part.GetComponent<EnemyPart>();
        ASSERT_NE(enemyPart, nullptr) << part.Name();
        EXPECT_NE(enemyPart->axisObj.Get(), nullptr) << part.Name();
        // Solids and triggers are counted apart because the rule differs: exactly one solid
        // collider per part, but one or more triggers.
        int triggers = 0;
        int solids = 0;
        for (const Engine::Collider* collider : part.GetComponents<Engine::Collider>()) {
            (collider->IsTrigger() ? triggers : solids) += 1;
        }
        EXPECT_EQ(solids, 1) << part.Name();
        EXPECT_GE(triggers, 1) << part.Name();
    }
    // Compares the physics world with the components: a joint that was never created, or created
    // twice, changes the world's count but not theirs.
    EXPECT_EQ(Engine::PhysicsWorld::Of(runtime.Runtime()).JointCount(), joints.size());

    // Two shared skin materials, worn by the human and tinted by the bite.
    ASSERT_GE(player->enemyMaterials.size(), 2u);
    EXPECT_NE(player->enemyMaterials[0], player->enemyMaterials[1]);
    // A set of pointers, so a material worn by many renderers counts once.
    std::set<const Engine::Material*> worn;
    for (const auto* renderer : human->GetComponentsInChildren<Engine::MeshRenderer>()) {
        for (const auto& material : renderer->materials) {
            worn.insert(material.get());
        }
    }
    // The player must hold the very objects the renderers wear; tinting equal copies would leave
    // the skin unchanged.
    EXPECT_TRUE(worn.count(player->enemyMaterials[0].get()));
    EXPECT_TRUE(worn.count(player->enemyMaterials[1].get()));
    EXPECT_GE(worn.size(), 4u) << "skin, face skin and clothes";

    // The bite spot on the named part, the puncher on the named hand, the cross references.
    auto* spot = root.GetComponentInChildren<BiteSpot>();
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->SceneObject().Parent()->Name(), BodyParts::Name(level.biteSpot.part));
    EXPECT_EQ(player->biteSpot.Get(), spot);
    ASSERT_TRUE(spot->bitePosition && spot->heartEffect && spot->flyingCamera && spot->biteCamera);
    auto* puncher = root.GetComponentInChildren<Puncher>();
    ASSERT_NE(puncher, nullptr);
    EXPECT_EQ(spot->puncher.Get(), puncher);
    EXPECT_EQ(puncher->SceneObject().Name(), BodyParts::Name(level.puncher.hand));
    EXPECT_EQ(puncher->level.Get(), levelComponent);
    EXPECT_EQ(puncher->doPathTargets.size(), level.puncher.path.size());
    ASSERT_TRUE(puncher->finishedCamera);
    EXPECT_FALSE(puncher->finishedCamera->ActiveSelf()) << "the finishing camera waits for the punch";
    EXPECT_EQ(spot->flyingCamera->priority, level.flyingCamera.priority);
    EXPECT_EQ(spot->flyingCamera->follow.Get(), &player->SceneObject());
}

// Counts the trigger reports a part receives from the human's own colliders or from the room.
class OwnOverlapCounter : public Engine::Behaviour {
public:
    // Enter and Stay both count, so a lasting overlap can be counted many times. Only zero against
    // non-zero is meaningful, not the size.
    int fromHumanOrRoom = 0;
    int fromOthers = 0;
    void OnTriggerEnter(Engine::Collider& other) override { Count(other); }
    void OnTriggerStay(Engine::Collider& other) override { Count(other); }

private:
    void Count(const Engine::Collider& other) {
        const int layer = other.Layer();
        // Human body, clinging triggers and room are the layers that should stay silent; a
        // collider on another layer, such as the mosquito's, counts as other.
        const bool own = layer == HumanRecipe::kBodyLayer || layer == HumanRecipe::kClingLayer ||
                         layer == SurroundingsRecipe::kLayer;
        (own ? fromHumanOrRoom : fromOthers) += 1;
    }
};

// The clinging triggers are for the mosquito: they report nothing among the human's own parts or
// against the room, the ragdoll still rests on the room, and the mosquito still clings.
TEST_P(ShippedLevel, ClingingTriggersMeetOnlyTheMosquitoAndTheBiteSpotAndTheBodyRests) {
    Testing::TestRuntime runtime(WithAssets());
    auto data = LevelDataLoader::Load(runtime->Resources(), GetParam());
    ASSERT_TRUE(data.Ok()) << data.ErrorMessage();
    auto& joystick = runtime.Create("Joystick").AddComponent<Engine::VirtualJoystick>();
    Engine::SceneObject& root = runtime->Instantiate(LevelRecipe::Make(*data, {.joystick = &joystick}));
    Engine::SceneObject* human = root.Find("Human");
    ASSERT_NE(human, nullptr);
    std::vector<OwnOverlapCounter*> counters;
    for (Engine::Rigidbody* body : human->GetComponentsInChildren<Engine::Rigidbody>()) {
        // Added to each object with a rigidbody before the first step, so that contacts present
        // from the start are counted too.
        counters.push_back(&body->SceneObject().AddComponent<OwnOverlapCounter>());
    }
    auto* player = root.GetComponentInChildren<Player>();
    ASSERT_NE(player, nullptr);
    // The bite spot sits on a part and reports to that part's object too: out of the way here, its
    // own reports are the end-to-end test's.
    auto* spot = root.GetComponentInChildren<BiteSpot>();
    ASSERT_NE(spot, nullptr);
    spot->GetComponent<Engine::Collider>()->SetEnabled(false);

    // One simulated second lets the ragdoll come to rest; the next one below measures how far it
    // still moves, with 3 cm allowed.
    runtime.StepFrames(60, 1.0 / 60.0);
    std::vector<Engine::Vector3> settled;
    for (const OwnOverlapCounter* counter : counters) {
        settled.push_back(counter->Transform().Position());
    }
    runtime.StepFrames(60, 1.0 / 60.0);
    for (std::size_t i = 0; i < counters.size(); ++i) {
        const Engine::SceneObject& part = counters[i]->SceneObject();
        EXPECT_EQ(counters[i]->fromHumanOrRoom, 0) << part.Name();
        EXPECT_LT(Math::Distance(part.Transform().Position(), settled[i]), 0.03f)
            << part.Name() << " rests on the room";
        EXPECT_GT(part.Transform().Position().y, 0.f) << part.Name() << " is above the floor";
    }
    EXPECT_FALSE(player->isEntryEnemy) << "the mosquito starts away from the human";

    // The mosquito put against the chest's skin, inside the clinging trigger, clear of the solid.
    const Engine::SceneObject* chestObject = human->Find("chest");
    ASSERT_NE(chestObject, nullptr);
    const Engine::SceneObject& chest = *chestObject;
    // The side of the chest that faces most upwards, away from whatever the human lies on.
    HumanRecipe::SkinPoint skin;
    // Starts at straight down, the lowest possible value, so that a higher side replaces it.
    // Opposite sides have opposite normals, so at least one of the four has a y of 0 or more and
    // skin gets set.
    Engine::Vector3 outward{0.f, -1.f, 0.f};
    for (const float around : {0.f, 90.f, 180.f, 270.f}) {
        const HumanRecipe::SkinPoint side = HumanRecipe::SurfacePoint(BodyPart::Chest, 0.5f, around);
        const Engine::Vector3 normal = chest.Transform().Rotation() * side.normal;
        if (normal.y > outward.y) {
            skin = side;
            outward = normal;
        }
    }
    // The centre sits one radius plus half the margin off the skin: with a margin of 0.04 the
    // mosquito's surface would be 0.02 clear of the solid and 0.02 deep in the trigger.
    player->Transform().SetPosition(chest.Transform().TransformPoint(skin.position) +
                                    outward * (MosquitoRecipe::kRadius + 0.5f * HumanRecipe::kTriggerMargin));
    runtime.StepFrames(3, 1.0 / 60.0);
    EXPECT_TRUE(player->isEntryEnemy) << "the chest's clinging trigger reported the mosquito";
    const OwnOverlapCounter* chestCounter = chest.GetComponent<OwnOverlapCounter>();
    ASSERT_NE(chestCounter, nullptr);
    // Non-zero shows that the counter does receive reports, so the zeros checked before were not
    // those of a counter that hears nothing.
    EXPECT_GT(chestCounter->fromOthers, 0);

    // The level goes while the mosquito clings: every contact ends cleanly with it.
    Engine::Destroy(root);
    // The steps after Destroy let the physics world drop the bodies and contacts. References into
    // the level, such as chest and player, must not be used from here on.
    runtime.StepFrames(3, 1.0 / 60.0);
    const Engine::PhysicsWorld& physics = Engine::PhysicsWorld::Of(runtime.Runtime());
    EXPECT_EQ(physics.BodyCount(), 0u);
    EXPECT_EQ(physics.ContactCount() + physics.TriggerContactCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevel, testing::ValuesIn(ShippedLevels()),
                         [](const testing::TestParamInfo<std::string>& param) {
                             // The folder before the first slash goes and the suffix stays:
                             // "Levels/01-bed.json" becomes "01_bed_json".
                             std::string name = param.param.substr(param.param.find('/') + 1);
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST(LevelRecipe, ThereAreTwentyOrMoreDistinctLevels) {
    Testing::TestRuntime runtime(WithAssets());
    auto loaded = LevelDataLoader::LoadAll(runtime->Resources());
    ASSERT_TRUE(loaded.Ok()) << loaded.ErrorMessage();
    // front() is evaluated only when the expectation fails, that is when errors has an entry; the
    // streamed message is skipped otherwise.
    EXPECT_TRUE(loaded->errors.empty()) << loaded->errors.front();
    ASSERT_GE(loaded->levels.size(), 20u);
    // Sets drop duplicates, so names is as large as levels only when no two levels share a name.
    std::set<std::string> names;
    std::set<BodyPart> spots;
    for (const LevelData& level : loaded->levels) {
        names.insert(level.name);
        spots.insert(level.biteSpot.part);
    }
    EXPECT_EQ(names.size(), loaded->levels.size());
    // Levels may share a bite part; five different ones across the list are enough.
    EXPECT_GE(spots.size(), 5u) << "a different body part in each level";
}

TEST(LevelRecipe, InstancesShareTheirMaterialsSoTheTintOutlivesALevel) {
    Testing::TestRuntime runtime(WithAssets());
    auto data = LevelDataLoader::Load(runtime->Resources(), "Levels/01-bed.json");
    ASSERT_TRUE(data.Ok()) << data.ErrorMessage();
    auto& joystick = runtime.Create("Joystick").AddComponent<Engine::VirtualJoystick>();
    const Engine::ObjectTemplate recipe = LevelRecipe::Make(*data, {.joystick = &joystick});
    auto* first = runtime->Instantiate(recipe).GetComponentInChildren<Player>();
    auto* second = runtime->Instantiate(recipe).GetComponentInChildren<Player>();
    ASSERT_TRUE(first && second);
    // Compares pointers element by element: both players must refer to the same material objects,
    // so a tint made through the first is seen through the second.
    EXPECT_EQ(first->enemyMaterials, second->enemyMaterials);
}

// The pose: parts hang from their parents at the joints, and a level's pose turns them.
TEST(HumanRecipe, TPoseAndPosedPartsMeetAtTheirJoints) {
    LevelData::Human human;
    human.position = {0.f, 1.f, 0.f};
    auto pose = HumanRecipe::Pose(human);
    // Captures pose by reference, so the same lambda reads the new pose after each later
    // assignment to it.
    const auto at = [&](BodyPart part) { return pose[BodyParts::Index(part)]; };
    EXPECT_LT(at(BodyPart::LeftHand).position.x, -0.5f) << "the left hand is on the body's left (-X)";
    EXPECT_GT(at(BodyPart::RightHand).position.x, 0.5f);
    EXPECT_GT(at(BodyPart::Head).position.y, at(BodyPart::Chest).position.y);
    // +Y of each part runs along it: the upper arm's end is the elbow.
    const auto end = [&](BodyPart part) {
        const auto& p = at(part);
        return p.position + p.rotation * Engine::Vector3(0.f, HumanRecipe::Shape(part).length, 0.f);
    };
    EXPECT_LT(Math::Distance(end(BodyPart::LeftUpperArm), at(BodyPart::LeftLowerArm).position), 1e-5f);
    EXPECT_LT(Math::Distance(end(BodyPart::RightThigh), at(BodyPart::RightShin).position), 1e-5f);

    // Arm down along the side (a quarter turn about Z), elbow bent forward, lying on the back.
    human.pose[BodyParts::Index(BodyPart::LeftUpperArm)] = {0.f, 0.f, 90.f};
    // In the body's axes, a quarter turn about Y takes the arm's rest direction -X to +Z, and the
    // upper arm's turn about Z leaves +Z alone, so the forearm points forward.
    human.pose[BodyParts::Index(BodyPart::LeftLowerArm)] = {0.f, 90.f, 0.f};
    pose = HumanRecipe::Pose(human);
    const Engine::Vector3 upper = at(BodyPart::LeftLowerArm).position - at(BodyPart::LeftUpperArm).position;
    EXPECT_LT(Math::Angle(upper, {0.f, -1.f, 0.f}), 0.01f) << "the upper arm hangs down";
    EXPECT_LT(Math::Distance(end(BodyPart::LeftUpperArm), at(BodyPart::LeftLowerArm).position), 1e-5f);
    const Engine::Vector3 lower = at(BodyPart::LeftHand).position - at(BodyPart::LeftLowerArm).position;
    EXPECT_LT(Math::Angle(lower, Math::kForward), 0.01f) << "the forearm points to the front";

    // The whole human turns -90 degrees about X, which takes +Y to -Z and +Z to +Y: the head goes
    // towards -Z and the front faces up.
    human.rotation = {-90.f, 0.f, 0.f};
    pose = HumanRecipe::Pose(human);
    EXPECT_LT(Math::Angle(at(BodyPart::Head).position - at(BodyPart::Chest).position, {0.f, 0.f, -1.f}),
              0.01f)
        << "lying on the back: the head towards -Z";
}

TEST(HumanRecipe, SkinPointsLieOnTheSolidColliderWithOutwardNormals) {
    // The expected normal is in the part's own frame, before any pose, where +Z is the front and
    // +X the right.
    struct Case {
        BodyPart part;
        float along;
        float around;
        Engine::Vector3 normal;
    };
    const Case cases[] = {
        {BodyPart::LeftLowerArm, 0.5f, 0.f, {0.f, 0.f, 1.f}}, // capsule, straight section, front
        {BodyPart::Head, 0.45f, 90.f, {1.f, 0.f, 0.f}},       // the right cheek
        {BodyPart::Chest, 0.5f, 180.f, {0.f, 0.f, -1.f}},     // box: the back
        {BodyPart::RightHand, 0.5f, -90.f, {-1.f, 0.f, 0.f}}, // box: the back of the hand
    };
    for (const Case& c : cases) {
        const HumanRecipe::SkinPoint skin = HumanRecipe::SurfacePoint(c.part, c.along, c.around);
        const auto& shape = HumanRecipe::Shape(c.part);
        EXPECT_LT(Math::Distance(skin.normal, c.normal), 1e-4f) << BodyParts::Name(c.part);
        // The fraction is measured from the part's origin along its length: 0.45 on the head means
        // 45 % of the way up.
        EXPECT_NEAR(skin.position.y, c.along * shape.length, 1e-5f);
        // For a box, twice the distance from the centre along the normal is the full size on that
        // axis, z for the chest's back. For a capsule, the distance from the Y axis is the radius,
        // which holds on the straight section but not on the rounded ends.
        const float depth = shape.box
                                ? std::abs(Math::Dot(skin.position, c.normal)) * 2.f
                                : Math::Magnitude(Engine::Vector3(skin.position.x, 0.f, skin.position.z));
        const float expected = shape.box ? std::abs(Math::Dot(shape.boxSize, c.normal)) : shape.radius;
        EXPECT_NEAR(depth, expected, 1e-5f) << BodyParts::Name(c.part);
    }
}

} // namespace
