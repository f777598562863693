/*
 * Turns the frame's renderers, queued mesh draws and mesh particles into two sorted lists of
 * draws, opaque and transparent, over one shared array of instance floats. Plan first sets up the
 * view tests that the rest relies on. It then gathers opaque renderers that have stopped moving
 * into chunks, whose merged meshes are kept from plan to plan, and puts other visible things into
 * batches by mesh and material state. Chunks are merged again only when NeedsRebuild finds a
 * visible change, small batches are merged for the one frame, and the remaining batches are drawn
 * instanced.
 */
#include "platform/render/draw_planner.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/base/strings.h"
#include "platform/render/graphics.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"

namespace platform {

namespace {
constexpr float kPressed = 0.12f;  // how far a face may stand off a solid and still count as pressed on it
constexpr float kSolidCell = 2.f;  // grid of the solids' lookup (a tile's size)
constexpr int kForgetAfter = 600;  // frames an unused chunk is kept

// Depends on the order of the calls, so the same values mixed in another order give another hash.
std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}
std::uint64_t Bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
// x fills the upper half and z the lower. z goes through an unsigned type so that a negative one
// does not spread its sign into x: (1, -1) gives 0x1FFFFFFFF.
std::int64_t CellKey(int x, int z) { return (static_cast<std::int64_t>(x) << 32) ^ static_cast<std::uint32_t>(z); }
// Rounds down, not towards zero, so that cells keep one size across the origin: -0.5 lies in cell
// -1, 0.5 in cell 0.
int CellOf(float v) { return static_cast<int>(std::floor(v / kSolidCell)); }

bool Inside(const Bounds& b, Vector3 p, float slack) {
    Vector3 lo = b.min(), hi = b.max();
    return p.x >= lo.x - slack && p.x <= hi.x + slack && p.y >= lo.y - slack && p.y <= hi.y + slack && p.z >= lo.z - slack &&
           p.z <= hi.z + slack;
}
Bounds Union(const Bounds& a, const Bounds& b) {
    Vector3 alo = a.min(), ahi = a.max(), blo = b.min(), bhi = b.max();
    return Bounds::FromMinMax({std::min(alo.x, blo.x), std::min(alo.y, blo.y), std::min(alo.z, blo.z)},
                              {std::max(ahi.x, bhi.x), std::max(ahi.y, bhi.y), std::max(ahi.z, bhi.z)});
}

// Appends `src` placed by `m` to `out` in world space, its vertex colours
// times `tint`; the winding stays outward under a mirroring placement.
// Returns the first new vertex.
std::uint32_t AppendVertices(Mesh& out, const Mesh& src, const Matrix4x4& m, Color tint) {
    // Normals go through the transposed inverse, which keeps them square to the surface under
    // uneven scale. Scaled by (2, 1, 1), the normal (1, 1, 0) becomes (0.5, 1, 0) before it is
    // normalized.
    const Matrix4x4 inv = m.Inverse();
    const auto base = static_cast<std::uint32_t>(out.vertices.size());
    for (std::size_t i = 0; i < src.vertices.size(); ++i) {
        out.vertices.push_back(m.MultiplyPoint3x4(src.vertices[i]));
        // Missing normals, colours and uvs get defaults, so the four arrays stay equally long;
        // CompactVertices reads them all with one index.
        Vector3 n = i < src.normals.size() ? src.normals[i] : Vector3::up();
        out.normals.push_back(Vector3{inv.at(0, 0) * n.x + inv.at(1, 0) * n.y + inv.at(2, 0) * n.z,
                                      inv.at(0, 1) * n.x + inv.at(1, 1) * n.y + inv.at(2, 1) * n.z,
                                      inv.at(0, 2) * n.x + inv.at(1, 2) * n.y + inv.at(2, 2) * n.z}
                                  .normalized());
        Color vc = i < src.colors.size() ? src.colors[i] : Color::white();
        out.colors.push_back({vc.r * tint.r, vc.g * tint.g, vc.b * tint.b, vc.a * tint.a});
        out.uv.push_back(i < src.uv.size() ? src.uv[i] : Vector2{});
    }
    return base;
}
// The determinant of the upper 3x3 part is negative when an odd number of axes is flipped. Two
// flipped axes amount to a rotation and need no change of winding.
bool Mirrors(const Matrix4x4& m) {
    const float det = m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
                      m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
                      m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0));
    return det < 0;
}
// Drops the vertices no triangle uses (those of the faces left out): a
// software renderer shades every vertex in a draw's index range. `scratch`
// takes the new vertices and swaps with the mesh's, so both keep their room.
void CompactVertices(Mesh& out, std::vector<std::uint32_t>& remap, Mesh& scratch) {
    constexpr std::uint32_t kUnused = ~0u;
    remap.assign(out.vertices.size(), kUnused);
    scratch.vertices.clear();
    scratch.normals.clear();
    scratch.colors.clear();
    scratch.uv.clear();
    for (std::uint32_t& i : out.indices) {
        // The first use of a vertex gives it the next free number and copies it; later uses find
        // that number. Indices 5, 2, 5 become 0, 1, 0, and the mesh is left with two vertices.
        if (remap[i] == kUnused) {
            remap[i] = static_cast<std::uint32_t>(scratch.vertices.size());
            scratch.vertices.push_back(out.vertices[i]);
            scratch.normals.push_back(out.normals[i]);
            scratch.colors.push_back(out.colors[i]);
            scratch.uv.push_back(out.uv[i]);
        }
        i = remap[i];
    }
    out.vertices.swap(scratch.vertices);
    out.normals.swap(scratch.normals);
    out.colors.swap(scratch.colors);
    out.uv.swap(scratch.uv);
}

// Clearing keeps the arrays' capacity for the next merge. The bounds are not touched, so they are
// out of date until RecalculateBounds runs.
void ClearMesh(Mesh& out) {
    out.vertices.clear();
    out.normals.clear();
    out.colors.clear();
    out.uv.clear();
    out.indices.clear();
}
}  // namespace

// ------------------------------------------------------------ material state

MaterialState MaterialState::Of(const Material& m) {
    // The colour is left out of the state: each copy carries its own, so materials that differ
    // only in colour can share a draw. The flags are one bit each, so flat shading with fog gives
    // 1 + 16 = 17.
    MaterialState s;
    s.texture = m.texture.get();
    s.flags = (m.flatShading ? 1u : 0u) | (m.unlit ? 2u : 0u) | (m.transparent ? 4u : 0u) | (m.doubleSided ? 8u : 0u) |
              (m.receiveFog ? 16u : 0u);
    s.emission[0] = m.emission.r;
    s.emission[1] = m.emission.g;
    s.emission[2] = m.emission.b;
    s.rimStrength = m.rimStrength;
    s.specular = m.specular;
    return s;
}

bool MaterialState::operator==(const MaterialState& o) const {
    return texture == o.texture && flags == o.flags && emission[0] == o.emission[0] && emission[1] == o.emission[1] &&
           emission[2] == o.emission[2] && rimStrength == o.rimStrength && specular == o.specular;
}

// Mixes the fields that operator== compares. A field added to the state has to go into Of, the
// comparison and this hash together.
std::size_t MaterialState::Hash() const {
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(texture);
    h = Mix(h, flags);
    for (float e : emission) h = Mix(h, Bits(e));
    h = Mix(h, Bits(rimStrength));
    h = Mix(h, Bits(specular));
    return static_cast<std::size_t>(h);
}

std::size_t DrawPlanner::ChunkKeyHash::operator()(const ChunkKey& k) const noexcept {
    return static_cast<std::size_t>(Mix(Mix(k.state.Hash(), static_cast<std::uint64_t>(k.layer)), static_cast<std::uint32_t>(k.cell)));
}
std::size_t DrawPlanner::BatchKeyHash::operator()(const BatchKey& k) const noexcept {
    return static_cast<std::size_t>(Mix(k.mesh * 0x9E3779B97F4A7C15ull, k.state.Hash()));
}

// ------------------------------------------------------------ view tests

void DrawPlanner::ExtractPlanes(const Matrix4x4& m, FrustumPlane out[6]) {
    auto row = [&](int r) { return Vector4{m.at(r, 0), m.at(r, 1), m.at(r, 2), m.at(r, 3)}; };
    Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    Vector4 p[6] = {{r3.x + r0.x, r3.y + r0.y, r3.z + r0.z, r3.w + r0.w}, {r3.x - r0.x, r3.y - r0.y, r3.z - r0.z, r3.w - r0.w},
                    {r3.x + r1.x, r3.y + r1.y, r3.z + r1.z, r3.w + r1.w}, {r3.x - r1.x, r3.y - r1.y, r3.z - r1.z, r3.w - r1.w},
                    {r3.x + r2.x, r3.y + r2.y, r3.z + r2.z, r3.w + r2.w}, {r3.x - r2.x, r3.y - r2.y, r3.z - r2.z, r3.w - r2.w}};
    for (int i = 0; i < 6; ++i) {
        Vector3 n{p[i].x, p[i].y, p[i].z};
        float len = n.magnitude();
        // A plane without direction is left undivided instead of dividing by zero. The others are
        // scaled to unit normals, so that BoxVisible compares real distances.
        if (len < 1e-12f) len = 1;
        out[i] = {n / len, p[i].w / len};
    }
}

bool DrawPlanner::BoxVisible(const FrustumPlane planes[6], const Bounds& b) {
    for (int i = 0; i < 6; ++i) {
        const FrustumPlane& p = planes[i];
        // The box's reach along the plane's normal. With extents of 1 and a normal along z, r is
        // 1: a centre 1.5 behind the plane is rejected, one 0.5 behind is kept. A box outside near
        // a corner of the view may still pass, which costs a draw but loses nothing.
        float r = b.extents.x * std::fabs(p.n.x) + b.extents.y * std::fabs(p.n.y) + b.extents.z * std::fabs(p.n.z);
        if (Vector3::Dot(p.n, b.center) + p.d < -r) return false;
    }
    return true;
}

// Measures to the nearest point of the box, so it is 0 when the camera is inside.
float DrawPlanner::DistanceTo(const Bounds& b) const {
    Vector3 lo = b.min(), hi = b.max();
    Vector3 q{std::clamp(camPos_.x, lo.x, hi.x), std::clamp(camPos_.y, lo.y, hi.y), std::clamp(camPos_.z, lo.z, hi.z)};
    return Vector3::Distance(q, camPos_);
}

// Reads planes_, camPos_ and fogEnd_, so Plan must have set them for the current camera. A
// negative fogEnd_ means that there is no distance limit.
bool DrawPlanner::InView(const Bounds& b) const {
    if (fogEnd_ >= 0 && DistanceTo(b) > fogEnd_) return false;
    return BoxVisible(planes_, b);
}

// ------------------------------------------------------------ planning

DrawPlanner::DrawPlanner() = default;
DrawPlanner::~DrawPlanner() = default;

// Bit i stands for lightSpheres[i], whose xyz is the centre and w the radius. The mask has 32
// bits, so lights past the first 32 are not considered.
std::uint32_t DrawPlanner::LightsReaching(const Bounds& b) const {
    std::uint32_t mask = 0;
    const Vector3 lo = b.min(), hi = b.max();
    const std::size_t n = std::min<std::size_t>(lightSpheres.size(), 32);
    for (std::size_t i = 0; i < n; ++i) {
        const Vector4& l = lightSpheres[i];
        // The gap between light and box on this axis, 0 where they overlap. For a box from 0 to 2
        // and a light at 5 it is 3; with no gap on the other axes, a radius of 4 reaches it, since
        // 9 < 16.
        const float dx = std::max({lo.x - l.x, 0.f, l.x - hi.x});
        const float dy = std::max({lo.y - l.y, 0.f, l.y - hi.y});
        const float dz = std::max({lo.z - l.z, 0.f, l.z - hi.z});
        if (dx * dx + dy * dy + dz * dz < l.w * l.w) mask |= 1u << i;
    }
    return mask;
}

// Copies with the same mesh and an equal material state share a batch, which keeps the material of
// the first one. Its light mask is the union over the copies, so a light near one of them counts
// for the whole batch.
void DrawPlanner::AddInstance(const std::shared_ptr<Mesh>& mesh, const Material* mat, const Matrix4x4& m, Color c,
                              float dist, std::uint32_t lights) {
    BatchKey key{mesh->id(), MaterialState::Of(*mat)};
    auto [it, fresh] = batchIndex_.try_emplace(key, batchCount_);
    if (fresh) {
        if (batches_.size() <= batchCount_) batches_.emplace_back();
        Instanced& b = batches_[batchCount_++];
        b.mesh = mesh;
        b.material = mat;
    }
    Instanced& b = batches_[it->second];
    b.lights |= lights;
    // The copy's index is taken before its floats are appended. Later sorting moves only these
    // pairs, while the data stays where it is.
    b.order.emplace_back(dist, static_cast<int>(b.data.size() / kInstanceFloats));
    b.data.insert(b.data.end(), m.m, m.m + 16);
    b.data.insert(b.data.end(), {c.r, c.g, c.b, c.a});
}

// Fill lightSpheres before the call, as the masks are worked out from it along the way. The aspect
// passed in is used for the projection, not the camera's own.
void DrawPlanner::Plan(const Camera& cam, float aspect, long long frame) {
    ++planNumber_;
    stats_ = {};
    opaque_.clear();
    transparent_.clear();
    instanceData_.clear();
    dynamic_.clear();
    // Batches beyond batchCount_ are spare and keep their arrays' room. Resetting the mesh pointer
    // stops a spare batch from keeping a mesh alive.
    for (std::size_t i = 0; i < batchCount_; ++i) {
        batches_[i].data.clear();
        batches_[i].order.clear();
        batches_[i].mesh.reset();
        batches_[i].lights = 0;
    }
    batchCount_ = 0;
    batchIndex_.clear();
    touched_.clear();

    Matrix4x4 view = cam.worldToCameraMatrix();
    Matrix4x4 proj = cam.orthographic ? Matrix4x4::Orthographic(cam.orthographicSize, aspect, cam.nearClipPlane, cam.farClipPlane)
                                      : Matrix4x4::Perspective(cam.fieldOfView, aspect, cam.nearClipPlane, cam.farClipPlane);
    ExtractPlanes(proj * view, planes_);
    camPos_ = cam.transform()->position();
    camForward_ = cam.transform()->forward();
    // -1 switches the distance test off. Only linear fog has an end beyond which nothing can be
    // seen.
    fogEnd_ = RenderSettings::fog && RenderSettings::fogMode == FogMode::Linear ? RenderSettings::fogEndDistance : -1.f;
    // Detail ends a quarter of the way into the fog: with fog from 20 to 60, at 30. Without a
    // usable fog range there is no far level.
    detail_ = fogEnd_ >= 0 && RenderSettings::fogEndDistance > RenderSettings::fogStartDistance
                  ? RenderSettings::fogStartDistance + 0.25f * (RenderSettings::fogEndDistance - RenderSettings::fogStartDistance)
                  : -1.f;

    for (const MeshRenderer* r : MeshRenderer::All()) {
        if (!r->mesh || !r->material || r->mesh->indices.empty()) continue;
        const int layer = r->gameObject()->layer;
        if (!(cam.cullingMask & (1 << layer))) continue;
        const Matrix4x4& m = r->localToWorldMatrix();
        const std::uint32_t version = r->transform()->version();
        // Any change of the transform's version starts the count again. With stillFrames at 3, a
        // renderer last moved in frame 100 counts as still from frame 103 on; until then it is
        // drawn as an instance.
        if (r->stillSince_ < 0 || version != r->plannedVersion_) {
            r->plannedVersion_ = version;
            r->stillSince_ = frame;
        }
        const Material& mat = *r->material;
        const Bounds b = r->mesh->bounds.Transformed(m);
        const bool still = frame - r->stillSince_ >= stillFrames;
        if (merge && still && !mat.transparent && r->mesh->topology == MeshTopology::Triangles &&
            r->mesh->vertices.size() <= maxMergedVertices) {
            // Chunks are slices along z, split by material state and layer. A renderer belongs to
            // the slice that holds the centre of its bounds, even if it sticks out into the next.
            ChunkKey key{MaterialState::Of(mat), layer, static_cast<int>(std::floor(b.center.z / chunkLength))};
            // The chunk lives behind a pointer, so the addresses kept in touched_ stay good while
            // more keys are added.
            auto& slot = chunks_[key];
            if (!slot) {
                slot = std::make_unique<Chunk>();
                slot->mesh = std::make_shared<Mesh>(Format("Chunk_{0}", key.cell));
            }
            Chunk& c = *slot;
            // The first member of this plan empties the list left by the plan before and takes
            // over the current material pointer.
            if (c.lastPlan != planNumber_) {
                c.lastPlan = planNumber_;
                c.now.clear();
                c.material = &mat;
                touched_.push_back(&c);
            }
            const Color col = r->color();
            // A fingerprint of what the merged copy depends on: renderer, placement, mesh contents
            // and colour. NeedsRebuild compares it with the one stored at the last merge.
            std::uint64_t h = Mix(reinterpret_cast<std::uintptr_t>(r), version);
            h = Mix(Mix(h, r->mesh->id()), r->mesh->version());
            h = Mix(Mix(Mix(h, Bits(b.center.x)), Bits(b.center.y)), Bits(b.center.z));  // a reused address is not the same placement
            h = Mix(Mix(Mix(Mix(h, Bits(col.r)), Bits(col.g)), Bits(col.b)), Bits(col.a));
            // Added without a view test, because a chunk is judged as a whole further down and an
            // unseen member must not look like one that is gone.
            c.now.push_back({r, h, b});
            c.lastFrame = frame;
            continue;
        }
        if (!InView(b) || (detail_ >= 0 && r->mesh->dropWhenFar && DistanceTo(b) > detail_)) {
            ++stats_.culled;
            continue;
        }
        dynamic_.push_back(r);
        AddInstance(r->mesh, &mat, m, r->color(), DistanceTo(b), LightsReaching(b));
    }
    // Queued draws go straight into the batches without a view test. A main colour among the
    // properties replaces the material's.
    for (const DrawMeshCommand& d : Graphics::Pending()) {
        if (!d.mesh || !d.material || !(cam.cullingMask & (1 << d.layer))) continue;
        Color c = d.properties && d.properties->mainColor() ? *d.properties->mainColor() : d.material->color;
        const Bounds db = d.mesh->bounds.Transformed(d.matrix);
        AddInstance(d.mesh, d.material.get(), d.matrix, c, DistanceTo(db), LightsReaching(db));
    }
    // Mesh particles join the batches as instances.
    static const std::shared_ptr<Material> particleMaterial = Material::Create("ParticleMesh", Color::white());
    for (const ParticleSystem* ps : ParticleSystem::All()) {
        if (!ps->renderMesh || ps->particles().empty()) continue;
        if (!(cam.cullingMask & (1 << ps->gameObject()->layer))) continue;
        const Material* mat = ps->renderMaterial ? ps->renderMaterial.get() : particleMaterial.get();
        Color mc = mat->color;
        const bool local = ps->simulationSpace == ParticleSimulationSpace::Local;
        // Local particles are stored relative to their system, so its placement goes in front of
        // theirs; for the others the position is already a world one.
        Matrix4x4 parent = local ? Matrix4x4::TRS(ps->transform()->position(), ps->transform()->rotation(),
                                                  ps->transform()->lossyScale())
                                 : Matrix4x4::identity();
        for (const Particle& p : ps->particles()) {
            Matrix4x4 m = Matrix4x4::TRS(p.position, Quaternion::AngleAxis(p.rotation, p.spinAxis), Vector3{p.size, p.size, p.size});
            if (local) m = parent * m;
            // The matrix is stored column by column, so elements 12 to 14 are its translation.
            Vector3 at{m.m[12], m.m[13], m.m[14]};
            AddInstance(ps->renderMesh, mat, m, {p.color.r * mc.r, p.color.g * mc.g, p.color.b * mc.b, p.color.a * mc.a},
                        Vector3::Distance(at, camPos_), LightsReaching(ps->renderMesh->bounds.Transformed(m)));
        }
    }

    // Chunks: merged again only when a change is in view; one draw each.
    static const Matrix4x4 identity = Matrix4x4::identity();
    for (Chunk* c : touched_) {
        // NeedsRebuild walks this list and the built one side by side, which works only if both
        // are sorted. The list has at least one member here, since a chunk is put in touched_ just
        // before its first one is added.
        std::sort(c->now.begin(), c->now.end());
        Bounds all = c->now.front().bounds;
        for (const Member& mm : c->now) all = Union(all, mm.bounds);
        // The old mesh is tested too, because it may still show a member that has since left. A
        // chunk skipped here keeps its old merge, and the differences are found again once it
        // comes into view.
        if (!InView(all) && !(c->mesh->vertexCount() > 0 && InView(c->mesh->bounds))) {
            ++stats_.culled;
            continue;
        }
        const bool far = detail_ >= 0 && DistanceTo(all) > detail_;
        // Crossing the detail distance also asks for a merge, because the far one leaves out or
        // replaces some meshes.
        if (NeedsRebuild(*c) || far != c->far) Rebuild(*c, far);
        // Tested again, as the merge may have changed the bounds or left the mesh empty, for
        // instance when all members are dropped at a distance.
        if (c->mesh->indices.empty() || !InView(c->mesh->bounds)) {
            ++stats_.culled;
            continue;
        }
        ++stats_.chunks;
        stats_.farChunks += c->far;
        stats_.merged += static_cast<int>(c->built.size());
        DrawBatch d;
        d.mesh = c->mesh;
        d.material = c->material;
        d.offset = instanceData_.size();
        d.count = 1;
        d.nearest = DistanceTo(c->mesh->bounds);
        d.merged = true;
        // Asks for each member's own bounds: the chunk's box could touch lights that reach none of
        // them. The built list is used because it is what the mesh holds.
        if (!lightSpheres.empty())
            for (const Member& mm : c->built) d.lights |= LightsReaching(mm.bounds);
        // The vertices are already in world space with their tint in the vertex colours, so the
        // single instance is an identity matrix and white.
        instanceData_.insert(instanceData_.end(), identity.m, identity.m + 16);
        instanceData_.insert(instanceData_.end(), {1.f, 1.f, 1.f, 1.f});
        opaque_.push_back(d);
    }
    // Chunks no renderer has used for a while go (their meshes with them).
    if (planNumber_ % 120 == 0) {
        for (auto it = chunks_.begin(); it != chunks_.end();) {
            if (frame - it->second->lastFrame > kForgetAfter) it = chunks_.erase(it);
            else ++it;
        }
    }

    // Instanced batches: opaque copies near to far, transparent far to near.
    // Opaque meshes drawn only once or twice (the parts of one animated
    // model) are merged for this frame instead, one draw per state.
    for (LoneMerge& l : lone_) l.used = false;
    loneOrder_.clear();
    for (std::size_t i = 0; i < batchCount_; ++i) {
        Instanced& b = batches_[i];
        // Batches that are transparent, have instancedFrom copies or more, are not triangles or
        // have too many vertices stay instanced.
        if (!merge || b.material->transparent || b.order.size() >= static_cast<std::size_t>(instancedFrom) ||
            b.mesh->topology != MeshTopology::Triangles || b.mesh->vertices.size() > maxMergedVertices / 4)
            continue;
        for (const auto& [dist, k] : b.order) loneOrder_.push_back({dist, static_cast<int>(i), k});
    }
    // Sorted across all the small batches, so that each merged mesh has its near parts first.
    std::sort(loneOrder_.begin(), loneOrder_.end(), [](const LoneCopy& a, const LoneCopy& b) { return a.dist < b.dist; });
    for (const LoneCopy& lc : loneOrder_) {
        Instanced& b = batches_[static_cast<std::size_t>(lc.batch)];
        const MaterialState state = MaterialState::Of(*b.material);
        LoneMerge* target = nullptr;
        for (LoneMerge& l : lone_)
            if (l.state == state) {
                target = &l;
                break;
            }
        if (!target) {
            lone_.emplace_back();
            target = &lone_.back();
            target->state = state;
            target->mesh = std::make_shared<Mesh>("MovingParts");
        }
        // The first copy for a state clears the previous frame's mesh. As the copies come near to
        // far, its distance is also the nearest of the merge.
        if (!target->used) {
            target->used = true;
            target->material = b.material;
            target->nearest = lc.dist;
            target->lights = 0;
            ClearMesh(*target->mesh);
        }
        target->lights |= b.lights;
        // A copy is 16 matrix floats followed by its colour, as AddInstance wrote them.
        const float* d = &b.data[static_cast<std::size_t>(lc.copy) * kInstanceFloats];
        Matrix4x4 m;
        std::copy(d, d + 16, m.m);
        Mesh& out = *target->mesh;
        const std::uint32_t base = AppendVertices(out, *b.mesh, m, {d[16], d[17], d[18], d[19]});
        const bool flip = Mirrors(m);
        const auto& idx = b.mesh->indices;
        for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
            // A mirrored copy has its second and third corners swapped: with base 10, the triangle
            // 0, 1, 2 becomes 10, 12, 11.
            out.indices.push_back(base + idx[t]);
            out.indices.push_back(base + idx[t + (flip ? 2 : 1)]);
            out.indices.push_back(base + idx[t + (flip ? 1 : 2)]);
        }
        // Only the order is cleared, which makes the loop over the batches skip this one. The data
        // must stay, since further copies of the batch in loneOrder_ still read it.
        b.order.clear();  // drawn through the merge
    }
    for (LoneMerge& l : lone_) {
        if (!l.used) continue;
        l.mesh->RecalculateBounds();
        DrawBatch d;
        d.mesh = l.mesh;
        d.material = l.material;
        d.offset = instanceData_.size();
        d.count = 1;
        d.nearest = l.nearest;
        d.lights = l.lights;
        d.merged = true;
        instanceData_.insert(instanceData_.end(), identity.m, identity.m + 16);
        instanceData_.insert(instanceData_.end(), {1.f, 1.f, 1.f, 1.f});
        opaque_.push_back(d);
    }
    for (std::size_t i = 0; i < batchCount_; ++i) {
        Instanced& b = batches_[i];
        if (b.order.empty()) continue;
        const bool transparent = b.material->transparent;
        if (transparent)
            std::sort(b.order.begin(), b.order.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
        else
            std::sort(b.order.begin(), b.order.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        DrawBatch d;
        d.mesh = b.mesh;
        d.material = b.material;
        d.offset = instanceData_.size();
        d.count = static_cast<int>(b.order.size());
        // After the sort the nearest copy is the last one of a transparent batch and the first one
        // of an opaque batch.
        d.nearest = transparent ? b.order.back().first : b.order.front().first;
        d.lights = b.lights;
        // Copies the floats out in drawing order, so that the batch is one unbroken run from
        // d.offset, which counts floats and not copies.
        for (const auto& [dist, k] : b.order) {
            const float* src = &b.data[static_cast<std::size_t>(k) * kInstanceFloats];
            instanceData_.insert(instanceData_.end(), src, src + kInstanceFloats);
        }
        (transparent ? transparent_ : opaque_).push_back(d);
    }
    // Near opaque draws come first so that the depth test can reject what they hide; transparent
    // ones go from far to near, as blending needs what lies behind to be drawn already.
    std::sort(opaque_.begin(), opaque_.end(), [](const DrawBatch& a, const DrawBatch& b) { return a.nearest < b.nearest; });
    std::sort(transparent_.begin(), transparent_.end(),
              [](const DrawBatch& a, const DrawBatch& b) { return a.nearest > b.nearest; });
}

// ------------------------------------------------------------ chunks

bool DrawPlanner::NeedsRebuild(Chunk& c) const {
    // Both lists are sorted by renderer: walk them together; any member
    // added, changed or gone that is in view (where it is now or where the
    // mesh has it) asks for a new merge.
    std::size_t i = 0, j = 0;
    // a is what the mesh holds, b what this plan gathered. With a = {r1, r2} and b = {r2, r3}, r1
    // is gone, r2 is compared by hash and r3 is new.
    const auto& a = c.built;
    const auto& b = c.now;
    while (i < a.size() || j < b.size()) {
        if (j >= b.size() || (i < a.size() && a[i].renderer < b[j].renderer)) {
            if (InView(a[i].bounds)) return true;  // gone
            ++i;
        } else if (i >= a.size() || b[j].renderer < a[i].renderer) {
            if (InView(b[j].bounds)) return true;  // new
            ++j;
        } else {
            // A change out of view is passed over. It is not lost: the built list stays as it was,
            // so the next plan meets the same difference again.
            if (a[i].hash != b[j].hash && (InView(a[i].bounds) || InView(b[j].bounds))) return true;
            ++i;
            ++j;
        }
    }
    return false;
}

// Merges the members gathered in c.now into the chunk's mesh: it notes the solid boxes, appends
// the members near to far, leaves out triangles hidden against a solid and finally drops unused
// vertices.
void DrawPlanner::Rebuild(Chunk& c, bool far) {
    ++stats_.rebuilt;
    c.far = far;
    Mesh& out = *c.mesh;
    ClearMesh(out);

    // The solids and the grid cells they cover.
    solids_.assign(c.now.size(), Bounds{});
    solidCells_.clear();
    for (std::size_t k = 0; k < c.now.size(); ++k) {
        const Member& mm = c.now[k];
        if (!mm.renderer->mesh->fillsBounds) continue;
        const int index = static_cast<int>(k);
        solids_[k] = mm.bounds;
        Vector3 lo = mm.bounds.min(), hi = mm.bounds.max();
        // Widened by kPressed so that a probe point just off a face still finds the box. The grid
        // covers x and z only; Inside checks the height.
        const int x0 = CellOf(lo.x - kPressed), x1 = CellOf(hi.x + kPressed);
        const int z0 = CellOf(lo.z - kPressed), z1 = CellOf(hi.z + kPressed);
        // A box of 8 by 8 cells still counts, one of 9 by 8 makes 72 and is passed over.
        if ((x1 - x0 + 1) * (z1 - z0 + 1) > 64) continue;  // too big to be a tile part: no solid
        for (int x = x0; x <= x1; ++x)
            for (int z = z0; z <= z1; ++z) solidCells_.emplace_back(CellKey(x, z), index);
    }
    // The search by cell below needs the pairs sorted.
    std::sort(solidCells_.begin(), solidCells_.end());

    // Members near to far along the camera's view, so that the depth test
    // rejects what the near ones hide.
    mergeOrder_.clear();
    for (std::size_t k = 0; k < c.now.size(); ++k)
        mergeOrder_.emplace_back(Vector3::Dot(c.now[k].bounds.center - camPos_, camForward_), static_cast<int>(k));
    std::sort(mergeOrder_.begin(), mergeOrder_.end());
    for (const auto& [depth, index] : mergeOrder_) {
        const std::size_t k = static_cast<std::size_t>(index);
        const Member& mm = c.now[k];
        const MeshRenderer& r = *mm.renderer;
        if (far && r.mesh->dropWhenFar) continue;
        // The far version stands in only in a far merge and only where the mesh has one; otherwise
        // the full mesh is used.
        const Mesh& src = far && r.mesh->farVersion ? *r.mesh->farVersion : *r.mesh;
        const Matrix4x4& m = r.localToWorldMatrix();
        const std::uint32_t base = AppendVertices(out, src, m, r.color());
        const bool det = !Mirrors(m);
        const std::size_t nv = src.vertices.size();
        for (std::size_t i = 0; i + 2 < src.indices.size(); i += 3) {
            std::uint32_t ia = src.indices[i], ib = src.indices[i + 1], ic = src.indices[i + 2];
            // A triangle that points past the vertices is skipped, since reading its corners would
            // take another member's vertices or run off the array.
            if (ia >= nv || ib >= nv || ic >= nv) continue;
            if (!det) std::swap(ib, ic);  // a mirroring placement flips the winding back
            const Vector3 pa = out.vertices[base + ia], pb = out.vertices[base + ib], pc = out.vertices[base + ic];
            // A face lying flat on an axis, pressed against another member's
            // solid box, is hidden: leave it out.
            if (!solidCells_.empty()) {
                // The corners are in world space and the winding is already put right, so the
                // normal points out of the member. Triangles with almost no area have no usable
                // normal and are kept untested.
                Vector3 n = Vector3::Cross(pb - pa, pc - pa);
                const float len = n.magnitude();
                if (len > 1e-9f) {
                    n = n / len;
                    const bool axis = std::fabs(n.x) > 0.999f || std::fabs(n.y) > 0.999f || std::fabs(n.z) > 0.999f;
                    if (axis) {
                        // Moves the corners 0.12 outward. For a face at x = 1 looking along +x, a
                        // box from 1.05 to 3 holds the moved corners at 1.12, so the face is
                        // hidden; a box starting at 1.2 does not, so it stays.
                        const Vector3 qa = pa + n * kPressed, qb = pb + n * kPressed, qc = pc + n * kPressed;
                        const Vector3 mid = (qa + qb + qc) / 3.f;
                        // One cell is enough: a box that holds all three corners also holds their
                        // middle, and so is listed in the middle's cell.
                        const std::int64_t cell = CellKey(CellOf(mid.x), CellOf(mid.z));
                        // The comparison looks at the cell alone, so the -1 has no effect and the
                        // range holds all solids of that cell.
                        auto range = std::equal_range(solidCells_.begin(), solidCells_.end(), std::make_pair(cell, -1),
                                                      [](const auto& x, const auto& y) { return x.first < y.first; });
                        bool hidden = false;
                        for (auto it = range.first; it != range.second && !hidden; ++it) {
                            // A member's own box must not hide its faces, such as one set back
                            // inside the box.
                            if (it->second == static_cast<int>(k)) continue;
                            const Bounds& s = solids_[static_cast<std::size_t>(it->second)];
                            // A single solid has to cover all three corners. A face covered only
                            // by two solids together is kept.
                            hidden = Inside(s, qa, 0.01f) && Inside(s, qb, 0.01f) && Inside(s, qc, 0.01f);
                        }
                        if (hidden) {
                            ++stats_.removedFaces;
                            continue;
                        }
                    }
                }
            }
            out.indices.push_back(base + ia);
            out.indices.push_back(base + ib);
            out.indices.push_back(base + ic);
        }
    }
    // All vertices of a member were appended before its faces were tested, so those used only by
    // hidden faces are still there.
    CompactVertices(out, remap_, compactScratch_);
    out.RecalculateBounds();  // marks the mesh changed: the renderer uploads it again
    // Records what the mesh now holds. Without it NeedsRebuild would see the same differences and
    // ask for a merge in each plan.
    c.built = c.now;
}

}  // namespace platform
