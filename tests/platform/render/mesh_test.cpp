// Procedural meshes: every builder gives sane arrays, unit normals, the size
// asked for and outward faces; merging keeps winding and colours; composed
// models become one mesh or a tree of renderers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/core/test_harness.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model_builder.h"
#include "scenes/art/sample_models.h"

using namespace platform;

namespace {

// The mesh comes from a callable, so building happens inside the running test and not while gtest
// registers the parameters; a builder that fails then fails under its own case name.
struct MeshCase {
    const char* name;
    std::function<std::shared_ptr<Mesh>()> make;
    Vector3 size;  // expected bounds size
};

// Faces of a shape that is convex and centred on the origin point outward.
void ExpectSaneConvexMesh(const Mesh& m, Vector3 expectedSize, const char* name) {
    // An ASSERT in a void helper leaves only the helper, not the test that called it. These first
    // checks guard the indexing further down: whole triangles, one normal per vertex and indices
    // in range must hold before the triangle loop reads through them.
    ASSERT_GT(m.vertexCount(), 0) << name;
    ASSERT_EQ(m.indices.size() % 3, 0u) << name;
    ASSERT_EQ(m.normals.size(), m.vertices.size()) << name;
    for (std::uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size()) << name;
    for (const Vector3& n : m.normals) ASSERT_NEAR(n.magnitude(), 1.f, 1e-4f) << name;
    EXPECT_NEAR(m.bounds.size().x, expectedSize.x, 1e-3f) << name;
    EXPECT_NEAR(m.bounds.size().y, expectedSize.y, 1e-3f) << name;
    EXPECT_NEAR(m.bounds.size().z, expectedSize.z, 1e-3f) << name;
    // The centre has to lie at the origin because the facing test below measures outward from
    // there.
    EXPECT_NEAR(m.bounds.center.magnitude(), 0.f, 1e-3f) << name;
    int inward = 0, degenerate = 0, normalsAgainst = 0;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        Vector3 a = m.vertices[m.indices[t]], b = m.vertices[m.indices[t + 1]], c = m.vertices[m.indices[t + 2]];
        // The winding decides the sign of this cross product, and its length is twice the
        // triangle's area.
        Vector3 face = Vector3::Cross(b - a, c - a);
        // A triangle collapsed to a line or point, as can happen where a sphere's ring shrinks to
        // its pole, has no usable direction. It is counted by itself and kept out of the facing
        // tests.
        if (face.magnitude() < 1e-7f) {
            ++degenerate;
            continue;
        }
        Vector3 centroid = (a + b + c) / 3.f;
        // With the origin inside a convex shape, each face plane leaves it strictly behind, so the
        // product must be positive. Zero would mean a face through the centre and counts as inward
        // too.
        if (Vector3::Dot(face, centroid) <= 0) ++inward;
        // Vertex normals lean the same way as their face.
        for (int k = 0; k < 3; ++k)
            if (Vector3::Dot(m.normals[m.indices[t + k]], face) < 0) ++normalsAgainst;
    }
    // Totals are compared after the loop, so a badly wound mesh gives one failure with a count,
    // not one per triangle.
    EXPECT_EQ(inward, 0) << name;
    EXPECT_EQ(degenerate, 0) << name;
    EXPECT_EQ(normalsAgainst, 0) << name;
}

class MeshBuilderTest : public ::testing::TestWithParam<MeshCase> {};

TEST_P(MeshBuilderTest, SaneArraysUnitNormalsSizeAndOutwardFaces) {
    auto m = GetParam().make();
    ExpectSaneConvexMesh(*m, GetParam().size, GetParam().name);
}

// Round shapes reach their full width only where a vertex lies on the axis. For low_sphere, radius
// 2 with 3 rings puts the side rings 60 degrees from the poles, at radius 2 * sin 60 = 1.732; six
// segments then span 3.464 in x but 2 * 1.732 * sin 60 = 3 in z, while the poles give 4 in y. Two
// cases pass oversized input: a corner radius of 5 on a unit box must not enlarge it, and a
// capsule height of 0.2 below its diameter gives a height of 1. Names become test suffixes, so
// they must be unique and use letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Builders, MeshBuilderTest,
    ::testing::Values(
        MeshCase{"box", [] { return Mesh::Box({2, 1, 3}); }, {2, 1, 3}},
        MeshCase{"rounded_box", [] { return Mesh::RoundedBox({2, 0.5f, 2}, 0.1f, 3); }, {2, 0.5f, 2}},
        MeshCase{"rounded_box_full_radius", [] { return Mesh::RoundedBox({1, 1, 1}, 5.f, 2); }, {1, 1, 1}},
        MeshCase{"sphere", [] { return Mesh::Sphere(0.5f, 12, 8); }, {1, 1, 1}},
        MeshCase{"low_sphere", [] { return Mesh::Sphere(2.f, 6, 3); }, {3.4641016f, 4, 3.f}},
        MeshCase{"cylinder", [] { return Mesh::Cylinder(0.5f, 2, 16); }, {1, 2, 1}},
        MeshCase{"cone", [] { return Mesh::Cone(1.f, 3, 4); }, {2, 3, 2}},
        MeshCase{"capsule", [] { return Mesh::Capsule(0.5f, 3, 12, 8); }, {1, 3, 1}},
        MeshCase{"capsule_short", [] { return Mesh::Capsule(0.5f, 0.2f, 8, 4); }, {1, 1, 1}}),
    [](const ::testing::TestParamInfo<MeshCase>& i) { return std::string(i.param.name); });

TEST(MeshTest, PlaneAndQuadFaceTheirSides) {
    auto plane = Mesh::Plane(4, 6, 2, 3);
    // Neighbouring cells share corners: 2 by 3 cells need (2 + 1) * (3 + 1) = 12 vertices, and two
    // triangles per cell make 12.
    EXPECT_EQ(plane->vertexCount(), 3 * 4);
    EXPECT_EQ(plane->triangleCount(), 2 * 2 * 3);
    EXPECT_NEAR(plane->bounds.size().x, 4, 1e-4f);
    EXPECT_NEAR(plane->bounds.size().z, 6, 1e-4f);
    for (size_t t = 0; t < plane->indices.size(); t += 3) {
        const auto& v = plane->vertices;
        Vector3 f = Vector3::Cross(v[plane->indices[t + 1]] - v[plane->indices[t]], v[plane->indices[t + 2]] - v[plane->indices[t]]);
        EXPECT_GT(f.y, 0);
    }
    auto quad = Mesh::Quad(2, 1);
    const auto& v = quad->vertices;
    Vector3 f = Vector3::Cross(v[quad->indices[1]] - v[quad->indices[0]], v[quad->indices[2]] - v[quad->indices[0]]);
    EXPECT_LT(f.z, 0);  // towards a camera looking along +z
}

TEST(MeshTest, AppendPlacesTintsAndKeepsFacesOutwardUnderMirroring) {
    auto box = Mesh::Box({1, 1, 1});
    Mesh merged;
    // The stretch in y is uneven, so normals merely multiplied by the matrix would lose unit
    // length; the loop over the normals near the end catches that.
    merged.Append(*box, Matrix4x4::TRS({3, 0, 0}, Quaternion::Euler(0, 45, 0), {1, 2, 1}), Color(1, 0, 0));
    // A mirrored copy (negative x scale) must still face outward.
    merged.Append(*box, Matrix4x4::TRS({-3, 0, 0}, Quaternion::identity(), {-1, 1, 1}), Color(0, 0, 1));
    ASSERT_EQ(merged.vertexCount(), 2 * box->vertexCount());
    ASSERT_EQ(merged.colors.size(), merged.vertices.size());
    // Vertices are appended in call order, so the first belongs to the red copy and the last to
    // the blue one.
    EXPECT_EQ(merged.colors.front(), Color(1, 0, 0));
    EXPECT_EQ(merged.colors.back(), Color(0, 0, 1));
    EXPECT_NEAR(merged.bounds.max().y, 1.f, 1e-4f);  // scaled 2 in y
    // The mirrored unit box reaches half a unit past its centre: -3 - 0.5 = -3.5.
    EXPECT_NEAR(merged.bounds.min().x, -3.5f, 1e-4f);
    for (size_t t = 0; t < merged.indices.size(); t += 3) {
        Vector3 a = merged.vertices[merged.indices[t]], b = merged.vertices[merged.indices[t + 1]],
                c = merged.vertices[merged.indices[t + 2]];
        // The copies lie wholly on opposite sides of x = 0, so the sign of one vertex tells which
        // centre to measure from. The red one, turned 45 degrees, begins near 3 - 0.707 = 2.293.
        Vector3 centre = a.x > 0 ? Vector3{3, 0, 0} : Vector3{-3, 0, 0};
        EXPECT_GT(Vector3::Dot(Vector3::Cross(b - a, c - a), (a + b + c) / 3.f - centre), 0) << "triangle " << t / 3;
    }
    for (const Vector3& n : merged.normals) EXPECT_NEAR(n.magnitude(), 1.f, 1e-4f);
    std::uint64_t v = merged.version();
    merged.MarkChanged();
    EXPECT_GT(merged.version(), v);
}

TEST(MeshTest, RecalculateNormalsAveragesFaces) {
    auto m = Mesh::Sphere(1.f, 10, 6);
    m->RecalculateNormals();
    // The 0.99 limit leaves out just the poles at y = 1 and -1, since with 6 rings the next
    // vertices sit at cos 30 = 0.866. Both vectors have length one, so a product above 0.8 allows
    // a lean of about 37 degrees.
    for (size_t i = 0; i < m->vertices.size(); ++i) {
        EXPECT_NEAR(m->normals[i].magnitude(), 1.f, 1e-4f);
        // On a sphere the averaged normal points roughly away from the centre.
        if (std::fabs(m->vertices[i].y) < 0.99f) EXPECT_GT(Vector3::Dot(m->normals[i], m->vertices[i]), 0.8f);
    }
}

TEST(ModelBuilderTest, MergedModelKeepsPartColoursAndObjectKeepsParts) {
    TestHarness h;
    ModelBuilder tree = SampleModels::Tree(0);
    ASSERT_EQ(tree.parts().size(), 3u);
    auto mesh = tree.BuildMesh("Tree");
    // Merging must not weld vertices between parts, so the total is the plain sum. That also makes
    // the trunk's vertex count the index of the first crown vertex.
    size_t expected = 0;
    for (const auto& p : tree.parts()) expected += p.mesh->vertices.size();
    EXPECT_EQ(mesh->vertices.size(), expected);
    // Trunk colour on the first vertices, crown colour after them.
    EXPECT_EQ(mesh->colors.front(), Palette::Bark);
    EXPECT_EQ(mesh->colors[tree.parts()[0].mesh->vertices.size()], Palette::Leaf);
    EXPECT_NEAR(mesh->bounds.min().y, 0.f, 1e-3f);  // stands on the ground

    GameObject* obj = tree.BuildObject("Tree");
    ASSERT_EQ(obj->transform()->childCount(), 3);
    // Children come in the order of the parts, so child 1 is the second part, the crown.
    auto* crown = obj->transform()->GetChild(1)->gameObject()->GetComponent<MeshRenderer>();
    ASSERT_NE(crown, nullptr);
    EXPECT_EQ(crown->color(), Palette::Leaf);
    EXPECT_NEAR(crown->transform()->localPosition().y, 1.25f, 1e-4f);
    // Parts of one colour share a material.
    EXPECT_EQ(ModelBuilder::ColorMaterial(Palette::Leaf), crown->material);
    // Placing a whole builder inside another moves its parts with it.
    ModelBuilder scene;
    // The inner position is scaled, turned and then moved: the crown's height of 1.25 becomes 1.25
    // * 2 = 2.5, and its own scale of 1 becomes 2.
    scene.AddModel(tree, {10, 0, 0}, {0, 90, 0}, {2, 2, 2});
    EXPECT_NEAR(scene.parts()[1].position.x, 10.f, 1e-4f);
    EXPECT_NEAR(scene.parts()[1].position.y, 2.5f, 1e-4f);
    EXPECT_NEAR(scene.parts()[1].scale.y, 2.f, 1e-4f);
}

}  // namespace
