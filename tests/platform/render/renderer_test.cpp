// What the renderer will draw: the live sets of renderers, lights and labels
// follow activation; one colour override shared by many renderers; copies
// made by Instantiate; placement and bounds; the immediate-drawing queues and
// the engine reset.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/test_harness.h"
#include "platform/render/graphics.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/render/text_label_3d.h"

using namespace platform;

namespace {

// Compares addresses alone, so the tests do not depend on the order of the live list.
bool Contains(const std::vector<MeshRenderer*>& v, const MeshRenderer* r) {
    return std::find(v.begin(), v.end(), r) != v.end();
}

// The renderers made here share one mesh and one material, which lets tests compare pointers to
// show sharing. The box is 2 wide, so its corners lie at 1 and -1 on each axis before any
// transform.
class RendererTest : public ::testing::Test {
protected:
    MeshRenderer* Make(const char* name, Transform* parent = nullptr) {
        GameObject* go = GameObject::Create(name, parent);
        return go->AddComponent<MeshRenderer>(mesh_, material_);
    }
    TestHarness h_;
    std::shared_ptr<Mesh> mesh_ = Mesh::Box({2, 2, 2});
    std::shared_ptr<Material> material_ = Material::Create("tile", Color(0.5f, 0.8f, 0.5f));
};

TEST_F(RendererTest, LiveSetFollowsActivationEnablingAndDestruction) {
    MeshRenderer* a = Make("a");
    MeshRenderer* b = Make("b", a->transform());
    MeshRenderer* c = Make("c");
    EXPECT_EQ(MeshRenderer::All().size(), 3u);
    a->gameObject()->SetActive(false);  // takes its child along
    EXPECT_FALSE(Contains(MeshRenderer::All(), a));
    EXPECT_FALSE(Contains(MeshRenderer::All(), b));
    EXPECT_TRUE(Contains(MeshRenderer::All(), c));
    // Only the parent was switched off, so the child's own flag is still set and it returns
    // together with its parent.
    a->gameObject()->SetActive(true);
    // Disabling the component takes it out of the live set even though its object stays active.
    c->SetEnabled(false);
    EXPECT_TRUE(Contains(MeshRenderer::All(), b));
    EXPECT_FALSE(Contains(MeshRenderer::All(), c));
    Destroy(b->gameObject());
    // The set is read after a frame has run, which gives the destruction time to be carried out.
    // Of the three, b is then gone and c still disabled, so a alone remains.
    h_.Frame();
    EXPECT_EQ(MeshRenderer::All().size(), 1u);
    EXPECT_TRUE(Contains(MeshRenderer::All(), a));
    // An object created inactive (a pooled copy) joins when first activated.
    GameObject* pooled = GameObject::Create("pooled");
    pooled->SetActive(false);
    auto* p = pooled->AddComponent<MeshRenderer>(mesh_, material_);
    EXPECT_FALSE(Contains(MeshRenderer::All(), p));
    pooled->SetActive(true);
    EXPECT_TRUE(Contains(MeshRenderer::All(), p));
}

TEST_F(RendererTest, OneSharedOverrideRecoloursEveryRendererThatHoldsIt) {
    auto block = std::make_shared<MaterialPropertyBlock>();
    block->SetColor("_Color", Color(1, 0.8f, 0.2f));
    std::vector<MeshRenderer*> fish;
    for (int i = 0; i < 5; ++i) {
        fish.push_back(Make("fish"));
        // Fish 0, 2 and 4 hold the block, while 1 and 3 show the material's colour.
        if (i % 2 == 0) fish.back()->SetPropertyBlock(block);
    }
    EXPECT_EQ(fish[0]->color(), Color(1, 0.8f, 0.2f));
    EXPECT_EQ(fish[1]->color(), material_->color);
    // The block is changed after it was handed out and is not set again. The new colour shows only
    // because renderers keep a pointer to the block and read it when asked.
    block->SetColor("_Color", Color(0, 0, 1));
    EXPECT_EQ(fish[2]->color(), Color(0, 0, 1));
    EXPECT_EQ(fish[4]->color(), Color(0, 0, 1));
    // Another property does not count as a colour override.
    auto other = std::make_shared<MaterialPropertyBlock>();
    other->SetColor("_EmissionColor", Color(1, 0, 0));
    // The colour lookup must ask for its own property and not merely whether a block is present.
    fish[1]->SetPropertyBlock(other);
    EXPECT_EQ(fish[1]->color(), material_->color);
    // Dropping the override restores the material's colour; the material is untouched.
    fish[0]->SetPropertyBlock(nullptr);
    EXPECT_EQ(fish[0]->color(), material_->color);
    EXPECT_EQ(material_->color, Color(0.5f, 0.8f, 0.5f));
}

TEST_F(RendererTest, InstantiatedCopiesShareMeshMaterialAndOverrideAndAreDrawn) {
    MeshRenderer* tmpl = Make("tile");
    auto block = std::make_shared<MaterialPropertyBlock>();
    tmpl->SetPropertyBlock(block);
    // The template is switched off before copying, the way a pool keeps it, and the copy is then
    // activated explicitly. The live set must gain the copy and still leave the template out.
    tmpl->gameObject()->SetActive(false);
    GameObject* copy = Instantiate(tmpl->gameObject());
    copy->SetActive(true);
    auto* r = copy->GetComponent<MeshRenderer>();
    // If the component lookup on the copy led back to the template, the sharing checks below would
    // pass without proving anything.
    ASSERT_NE(r, tmpl);
    EXPECT_EQ(r->mesh, mesh_);
    EXPECT_EQ(r->material, material_);
    // This compares pointers: the copy holds the very same block, so a later colour change reaches
    // both.
    EXPECT_EQ(r->GetPropertyBlock(), block);
    EXPECT_TRUE(Contains(MeshRenderer::All(), r));
    EXPECT_FALSE(Contains(MeshRenderer::All(), tmpl));
}

TEST_F(RendererTest, PlacementFollowsTheTransformAndItsParents) {
    MeshRenderer* parent = Make("parent");
    MeshRenderer* child = Make("child", parent->transform());
    child->transform()->SetLocalPosition({0, 3, 0});
    parent->transform()->SetPosition({10, 0, 4});
    // The parent is moved after the child was placed, so the bounds must combine both: (0, 3, 0) +
    // (10, 0, 4) = (10, 3, 4).
    Bounds b = child->bounds();
    EXPECT_NEAR(b.center.x, 10, 1e-4f);
    EXPECT_NEAR(b.center.y, 3, 1e-4f);
    // A tile base stretched in y and the parent turned a quarter.
    child->transform()->SetLocalScale({1, 4.6f, 1});
    parent->transform()->SetEulerAngles({0, 90, 0});
    // The earlier bounds are a value taken before the change, so they are fetched again. The
    // height is 2 * 4.6 = 9.2; a quarter turn swaps the x and z widths, both 2, so x stays 2.
    b = child->bounds();
    EXPECT_NEAR(b.size().y, 9.2f, 1e-3f);
    EXPECT_NEAR(b.size().x, 2.f, 1e-3f);
    // The renderer's matrix and the transform must agree on a point, or drawing would drift from
    // game logic. The corner's height comes to 3 + 1 * 4.6 = 7.6 by either way.
    Vector3 corner = child->localToWorldMatrix().MultiplyPoint3x4({1, 1, 1});
    Vector3 expected = child->transform()->TransformPoint({1, 1, 1});
    EXPECT_NEAR(corner.x, expected.x, 1e-4f);
    EXPECT_NEAR(corner.y, expected.y, 1e-4f);
    EXPECT_NEAR(corner.z, expected.z, 1e-4f);
}

TEST_F(RendererTest, ImmediateLinesLastOneFrameAndResetClearsEverything) {
    // Queues one line per update, so the pending count shows whether earlier frames were cleared:
    // a queue that only grew would hold two lines after the second frame.
    struct Drawer : Component {
        void Update() override { Lines::Draw({0, 0, 0}, {1, 0, 0}, Color(1, 0, 0)); }
    };
    GameObject::Create("grid")->AddComponent<Drawer>();
    h_.Frame();
    EXPECT_EQ(Lines::Pending().size(), 1u);  // drawn this frame, kept for the render
    h_.Frame();
    EXPECT_EQ(Lines::Pending().size(), 1u);  // the old frame's line is gone
    Graphics::DrawMesh(mesh_, Matrix4x4::identity(), material_);
    EXPECT_EQ(Graphics::Pending().size(), 1u);
    // A null mesh is dropped when queued, so whoever reads the pending list does not meet this
    // entry.
    Graphics::DrawMesh(nullptr, Matrix4x4::identity(), material_);  // nothing to draw
    EXPECT_EQ(Graphics::Pending().size(), 1u);

    GameObject::Create("lamp")->AddComponent<Light>(LightType::Point, Color(1, 0.5f, 0), 2.f, 6.f);
    GameObject::Create("label")->AddComponent<TextLabel3D>("10");
    // The fog values are moved off their defaults first; otherwise the checks after the reset
    // could pass without it doing anything.
    RenderSettings::fog = true;
    RenderSettings::fogColor = Color(0, 0, 0);
    EXPECT_EQ(Light::All().size(), 1u);
    EXPECT_EQ(TextLabel3D::All().size(), 1u);
    // Reset covers three kinds of shared state: the drawing queues, the live sets and the static
    // settings. Pointers to objects created earlier must not be used after it.
    Engine::Get().Reset();
    EXPECT_TRUE(Lines::Pending().empty());
    EXPECT_TRUE(Graphics::Pending().empty());
    EXPECT_TRUE(Light::All().empty());
    EXPECT_TRUE(TextLabel3D::All().empty());
    EXPECT_TRUE(MeshRenderer::All().empty());
    EXPECT_FALSE(RenderSettings::fog);
    EXPECT_NE(RenderSettings::fogColor, Color(0, 0, 0));
}

TEST(RenderSettingsTest, FogFactorByMode) {
    // The settings are static and this test has no harness, so it restores the defaults on entry,
    // for a known start, and on exit, so that later tests do not inherit its fog.
    RenderSettings::ResetToDefaults();
    EXPECT_FLOAT_EQ(RenderSettings::FogFactor(500), 1.f);  // fog off
    RenderSettings::fog = true;
    RenderSettings::fogStartDistance = 10;
    RenderSettings::fogEndDistance = 30;
    struct Case {
        FogMode mode;
        float distance, expected;
    };
    // The factor is the share of the object's own colour that remains. Linear at 20 gives (30 -
    // 20) / (30 - 10) = 0.5, held at 1 before the start and at 0 past the end. With density 0.02,
    // distance 50 gives an exponent of 0.02 * 50 = 1, and squaring 1 changes nothing, so both
    // exponential modes expect about 0.368.
    const Case cases[] = {{FogMode::Linear, 5, 1},       {FogMode::Linear, 20, 0.5f},
                          {FogMode::Linear, 40, 0},      {FogMode::Exponential, 0, 1},
                          {FogMode::Exponential, 50, std::exp(-1.f)}, {FogMode::ExponentialSquared, 50, std::exp(-1.f)}};
    RenderSettings::fogDensity = 0.02f;
    for (const Case& c : cases) {
        RenderSettings::fogMode = c.mode;
        EXPECT_NEAR(RenderSettings::FogFactor(c.distance), c.expected, 1e-4f) << int(c.mode) << " at " << c.distance;
    }
    RenderSettings::ResetToDefaults();
}

TEST(LightTest, PointLightFadesToNothingAtItsRange) {
    // The light stands alone without a game object, so attenuation has to depend on its own fields
    // and the distance passed in.
    Light l(LightType::Point, Color::white(), 1.f, 4.f);
    EXPECT_FLOAT_EQ(l.Attenuation(0), 1.f);
    EXPECT_GT(l.Attenuation(2), 0.f);
    EXPECT_LT(l.Attenuation(2), 1.f);
    EXPECT_FLOAT_EQ(l.Attenuation(4), 0.f);
    // Past the range the result stays at zero; a formula left unclamped could turn negative or
    // rise again. Between the ends the test asks only for a falling curve and does not fix its
    // shape.
    EXPECT_FLOAT_EQ(l.Attenuation(9), 0.f);
    EXPECT_GT(l.Attenuation(1), l.Attenuation(3));
}

}  // namespace
