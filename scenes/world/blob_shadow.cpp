/*
 * Keeps a flat disc on the ground below a caster. Attach makes the shadow object; from then on
 * LateUpdate compares the caster's position with castFrom_, the place of the last cast, and calls
 * Cast when they differ enough. Cast looks down for ground, then places and sizes the disc or
 * hides it. The mesh and material are shared, so what differs between shadows lives in their
 * transforms and renderer switches.
 */
#include "scenes/world/blob_shadow.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics.h"
#include "platform/render/mesh_renderer.h"
#include "run/game_layers.h"

namespace Mewlark::Scenes {
using namespace platform;

const MeshPtr& BlobShadow::DiscMesh() {
    static MeshPtr disc = [] {
        auto m = std::make_shared<Mesh>("BlobShadow");
        constexpr int kSegments = 12;
        m->vertices.push_back({0, 0, 0});
        m->colors.push_back({1, 1, 1, 1});
        // An inner ring at full darkness, then the rim fading out: a soft edge.
        for (int ring = 0; ring < 2; ++ring) {
            float r = ring == 0 ? 0.55f : 1.f;
            float a = ring == 0 ? 0.85f : 0.f;
            for (int i = 0; i < kSegments; ++i) {
                float t = 6.2831853f * static_cast<float>(i) / kSegments;
                m->vertices.push_back({std::cos(t) * r, 0, std::sin(t) * r});
                m->colors.push_back({1, 1, 1, a});
            }
        }
        for (int i = 0; i < kSegments; ++i) {
            // Vertex 0 is the centre, 1 to 12 the inner ring, 13 to 24 the rim. The modulo closes
            // the rings: i = 11 joins a = 12 to b = 1.
            std::uint32_t a = 1 + i, b = 1 + (i + 1) % kSegments;
            m->indices.insert(m->indices.end(), {0, b, a});
            std::uint32_t c = a + kSegments, d = b + kSegments;
            m->indices.insert(m->indices.end(), {a, b, d, a, d, c});
        }
        m->normals.assign(m->vertices.size(), {0, 1, 0});
        m->RecalculateBounds();
        m->dropWhenFar = true;  // a faint patch deep in the fog is not worth its blending
        return m;
    }();
    return disc;
}

const std::shared_ptr<Material>& BlobShadow::ShadowMaterial() {
    static std::shared_ptr<Material> mat = [] {
        auto m = Material::Create("BlobShadow", Color{0.22f, 0.18f, 0.36f, 0.42f}, false);
        m->transparent = true;
        m->unlit = true;
        m->rimStrength = 0;
        return m;
    }();
    return mat;
}

BlobShadow* BlobShadow::Attach(GameObject* parent, float radius, Transform* caster) {
    GameObject* g = GameObject::Create("BlobShadow", parent->transform());
    auto* r = g->AddComponent<MeshRenderer>(DiscMesh(), ShadowMaterial());
    auto* s = g->AddComponent<BlobShadow>();
    s->renderer_ = r;
    s->radius = radius;
    s->caster = caster;
    s->groundLayerMask = 1 << GameLayers::PlayerGroundCheck;
    return s;
}

bool BlobShadow::visible() const { return renderer_ && renderer_->enabled(); }

// Forgets the last cast, so the next LateUpdate casts again even if the caster has not moved.
void BlobShadow::OnEnable() { cast_ = false; }

void BlobShadow::LateUpdate() {
    Transform* from = caster ? caster : transform()->parent();
    if (!from) return;
    Vector3 p = from->position();
    Vector3 d = p - castFrom_;
    // Measured from the last cast, not the last frame, so slow drift adds up: at 0.015 a frame,
    // the second frame casts.
    if (cast_ && std::fabs(d.x) < 0.02f && std::fabs(d.y) < 0.02f && std::fabs(d.z) < 0.02f) return;
    castFrom_ = p;
    cast_ = true;
    Cast();
}

void BlobShadow::Cast() {
    RaycastHit hit;
    Vector3 p = castFrom_;
    // From a little above the caster's base, so a cat standing on a top finds it.
    bool found = Physics::BoxCast(p + Vector3{0, 0.3f, 0}, {0.05f, 0.05f, 0.05f}, Vector3::down(), hit,
                                  Quaternion::identity(), 40.f, groundLayerMask, QueryTriggerInteraction::Ignore);
    if (renderer_) renderer_->SetEnabled(found);
    if (!found) return;
    // The cast starts above the base, so it can hit a top higher than p; that counts as height 0.
    height_ = std::max(0.f, p.y - hit.point.y);
    float k = std::clamp(height_ / fadeHeight, 0.f, 1.f);
    // With radius 0.5 and fadeHeight 8, a height of 4 gives 0.375, and 8 or more gives 0.25.
    float r = radius * (1.f - 0.5f * k);
    transform()->SetPosition({p.x, hit.point.y + 0.03f, p.z});
    // The parent's scale is taken out, so the disc has its size in the world.
    Vector3 ps = transform()->parent() ? transform()->parent()->lossyScale() : Vector3{1, 1, 1};
    // The floor of 1e-4 keeps a parent flattened to zero scale from causing a division by zero.
    transform()->SetLocalScale({r / std::max(ps.x, 1e-4f), 1.f, r / std::max(ps.z, 1e-4f)});
}

}  // namespace Mewlark::Scenes
