#include "platform/render/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using Engine::Mesh;
using Engine::PrimitiveType;
using Engine::Vector3;

struct PrimitiveCase {
    const char* name;
    PrimitiveType type;
    Vector3 size; // of the bounds
};

const PrimitiveCase kPrimitives[] = {
    {"sphere", PrimitiveType::Sphere, {1.f, 1.f, 1.f}},
    {"capsule", PrimitiveType::Capsule, {1.f, 2.f, 1.f}},
    {"cube", PrimitiveType::Cube, {1.f, 1.f, 1.f}},
    {"cylinder", PrimitiveType::Cylinder, {1.f, 2.f, 1.f}},
    {"plane", PrimitiveType::Plane, {10.f, 0.f, 10.f}},
    {"quad", PrimitiveType::Quad, {1.f, 1.f, 0.f}},
};

TEST(Mesh, PrimitivesHaveTheUsualUnitSizesAroundTheOrigin) {
    for (const PrimitiveCase& c : kPrimitives) {
        const auto mesh = Mesh::Primitive(c.type);
        ASSERT_TRUE(mesh) << c.name;
        const Vector3 size = mesh->Bounds().Size();
        EXPECT_NEAR(size.x, c.size.x, 1e-4f) << c.name;
        EXPECT_NEAR(size.y, c.size.y, 1e-4f) << c.name;
        EXPECT_NEAR(size.z, c.size.z, 1e-4f) << c.name;
        EXPECT_NEAR(Engine::Math::Magnitude(mesh->Bounds().center), 0.f, 1e-4f) << c.name;
        EXPECT_EQ(mesh->Primitive(c.type), mesh) << c.name << " is cached";
    }
}

TEST(Mesh, PrimitiveNormalsAreUnitAndTrianglesFaceOutwards) {
    for (const PrimitiveCase& c : kPrimitives) {
        const auto mesh = Mesh::Primitive(c.type);
        ASSERT_EQ(mesh->Normals().size(), mesh->VertexCount()) << c.name;
        ASSERT_EQ(mesh->Uvs().size(), mesh->VertexCount()) << c.name;
        ASSERT_GT(mesh->TriangleCount(), 0u) << c.name;
        ASSERT_EQ(mesh->Indices().size() % 3, 0u) << c.name;
        for (const Vector3& n : mesh->Normals()) {
            EXPECT_NEAR(Engine::Math::Magnitude(n), 1.f, 1e-5f) << c.name;
        }
        const auto& p = mesh->Positions();
        const auto& idx = mesh->Indices();
        int inward = 0;
        for (std::size_t i = 0; i < idx.size(); i += 3) {
            const Vector3 face = Engine::Math::Cross(p[idx[i + 1]] - p[idx[i]], p[idx[i + 2]] - p[idx[i]]);
            const Vector3 normal =
                mesh->Normals()[idx[i]] + mesh->Normals()[idx[i + 1]] + mesh->Normals()[idx[i + 2]];
            inward += Engine::Math::Dot(face, normal) <= 0.f ? 1 : 0;
        }
        EXPECT_EQ(inward, 0) << c.name;
    }
}

TEST(Mesh, SphereAndCapsuleSurfacesLieAtTheirRadius) {
    for (const Vector3& v : Mesh::Primitive(PrimitiveType::Sphere)->Positions()) {
        EXPECT_NEAR(Engine::Math::Magnitude(v), 0.5f, 1e-5f);
    }
    for (const Vector3& v : Mesh::Primitive(PrimitiveType::Capsule)->Positions()) {
        // Distance from the segment between the hemisphere centres at y = ±0.5.
        const Vector3 axisPoint{0.f, std::clamp(v.y, -0.5f, 0.5f), 0.f};
        EXPECT_NEAR(Engine::Math::Distance(v, axisPoint), 0.5f, 1e-5f);
    }
}

TEST(Mesh, CreateRefusesBrokenGeometryWithAReason) {
    std::string error;
    EXPECT_FALSE(Mesh::Create("bad", {{0, 0, 0}, {1, 0, 0}}, {}, {}, {0, 1, 2}, &error));
    EXPECT_NE(error.find("past the last vertex"), std::string::npos) << error;
    EXPECT_FALSE(Mesh::Create("bad", {{0, 0, 0}}, {}, {}, {0, 0}, &error));
    EXPECT_NE(error.find("multiple of 3"), std::string::npos) << error;
    EXPECT_FALSE(Mesh::Create("bad", {{0, 0, 0}}, {{0, 1, 0}, {0, 1, 0}}, {}, {}, &error));
    EXPECT_NE(error.find("normals"), std::string::npos) << error;

    const auto good = Mesh::Create("tri", {{0, 0, 0}, {2, 0, 0}, {0, 4, 0}},
                                   {{0, 0, 3}, {0, 0, 3}, {0, 0, 3}}, {}, {0, 1, 2});
    ASSERT_TRUE(good);
    EXPECT_EQ(good->Normals()[0], (Vector3{0, 0, 1}));
    EXPECT_EQ(good->Bounds().Min(), (Vector3{0, 0, 0}));
    EXPECT_EQ(good->Bounds().Max(), (Vector3{2, 4, 0}));
}

} // namespace
