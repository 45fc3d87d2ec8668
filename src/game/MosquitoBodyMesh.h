#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Engine {
class Mesh;
}

/// The meshes of the mosquito the player steers, made from data once per process: a smooth thorax
/// and head (a blended distance field polygonised by surface nets and simplified) with a long curved
/// proboscis, two antennae and six legs, each leg a tapered tube bent at its knee and ankle; two
/// compound eyes; a slender abdomen of tapering segments; and a translucent wing blade. Lengths are in
/// metres in the mosquito model's space (+Z forward, +Y up): the feet and the proboscis's tip reach
/// down to about the collider's radius below its centre, where the skin is during a bite.
class MosquitoBodyMesh {
public:
    /// One named stretch of a mesh's triangles: a piece of the insect that is a closed surface of its own.
    struct Part {
        std::string name;
        std::size_t firstTriangle = 0;
        std::size_t triangleCount = 0;
    };

    struct Meshes {
        /// Thorax and head, proboscis, antennae and legs (drawn in the body's colour); closed.
        std::shared_ptr<const Engine::Mesh> body;
        /// The two eyes; closed.
        std::shared_ptr<const Engine::Mesh> eyes;
        /// The abdomen in the hip's space: it starts at the hip's origin and runs back along −Z, so that
        /// scaling the hip swells it away from the thorax; closed.
        std::shared_ptr<const Engine::Mesh> abdomen;
        /// The right wing from its hinge at the origin out along +X, a flat sheet facing +Y (the left
        /// wing is the same blade turned half a turn about Z).
        std::shared_ptr<const Engine::Mesh> wing;
        /// The pieces of `body` in triangle order: "ThoraxAndHead", "Proboscis", "LeftAntenna",
        /// "RightAntenna", then the legs ("LeftLegFront" … "RightLegHind").
        std::vector<Part> bodyParts;
    };

    /// Where the model's pieces attach, in the model's space.
    static constexpr float kHipZ = -0.02f;
    static constexpr float kWingHingeX = 0.009f;
    static constexpr float kWingHingeY = 0.016f;
    /// The proboscis's tip (on the model's middle plane), where a bite draws blood.
    static constexpr float kProboscisTipY = -0.048f;
    static constexpr float kProboscisTipZ = 0.063f;

    /// The meshes, made on first use and shared for the process (every level's mosquito has the same
    /// shape). Null if the build failed, with `error` saying why.
    static std::shared_ptr<const Meshes> Shared(std::string* error = nullptr);

    /// A new build of the meshes; null if one of them could not be made, with `error` saying why.
    static std::shared_ptr<const Meshes> Build(std::string* error = nullptr);
};
