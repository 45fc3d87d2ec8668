#pragma once

#include "game/BodyPart.h"
#include "platform/render/DistanceField.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Engine {
class Mesh;
}

/// The human's one continuous skin: a smooth union of rounded solids laid over the ragdoll's parts in
/// the T-pose (torso, limbs, hands with fingers, feet, head with ears, nose and eyes, a hair shell, a
/// shirt and shorts), polygonised by surface nets, simplified, and bound to the 14 part bones. Each vertex
/// follows the part it lies nearest and, near a joint, that part's parent or child (at most four bones), and
/// its slot names which of the human's materials colours it (Slot order). The mesh lives in the
/// body's T-pose space of HumanRecipe::RestPose; its inverse bind matrices are the parts' rest poses.
class HumanBodyMesh {
public:
    /// Material slots of the body mesh, in the order of the renderer's materials.
    enum class Slot : std::uint8_t { Skin, FaceSkin, Shirt, Trousers, Hair, Eyes, Mouth };
    static constexpr std::size_t kSlotCount = 7;

    /// Settings of a build; the default is what the game draws.
    struct Settings {
        /// The grid's cell in metres: fingers and ears need about 8 mm.
        float cell = 0.01f;
        /// The triangles kept after simplification (flat stretches lose most; fingers and the face
        /// keep theirs): a phone draws the human twice a frame, with its shadow.
        std::size_t triangles = 12000;
        /// The triangles of the coarser surface over the same vertices that the shadow pass draws
        /// (0: none, the shadow draws the mesh itself): a shadow map's texel covers centimetres of
        /// the body, where the drawn mesh spends several triangles.
        std::size_t shadowTriangles = 3000;
        /// Threads that share the polygonising and the colouring (the mesh is the same for any
        /// number): the game makes it while its window opens, on otherwise idle cores.
        std::size_t threads = 4;
    };

    /// The mesh, made on first use and shared for the process (every level's human has the same
    /// shape; levels differ in pose and colours). Null if the build failed, with `error` saying why.
    static std::shared_ptr<const Engine::Mesh> Shared(std::string* error = nullptr);
    /// Starts making the shared mesh on a thread of its own, so that a program that will draw can
    /// make it while other start-up work runs; Shared then waits for it. Does nothing once started.
    static void Prepare();

    /// A new build of the mesh; null if it failed, with `error` saying why.
    static std::shared_ptr<const Engine::Mesh> Build(const Settings& settings, std::string* error = nullptr);

    /// The solids of the body in T-pose space. Each shape's tag packs its bone and slot: Bone(tag) is
    /// the BodyPart's index, SlotOf(tag) its Slot.
    static const Engine::DistanceField& Field();

    /// The slot drawn where the part's physics surface point at `along`/`around` (as
    /// HumanRecipe::SurfacePoint) shows on the skin mesh: what a player sees at a bite spot.
    static Slot SurfaceSlot(BodyPart part, float along, float around);
    /// The slot's name for messages ("hair", "shirt"...).
    static const char* SlotName(Slot slot);
    static std::size_t Bone(int tag) { return static_cast<std::size_t>(tag) / 16; }
    static Slot SlotOf(int tag) { return static_cast<Slot>(tag % 16); }
};
