/*
 * Generates triangle geometry for primitive shapes and merges, measures and relights meshes. The
 * static builders clamp their counts, then either fill the arrays directly or call AddBoxFaces,
 * AddRevolved and AddCap, which append to the mesh and number their indices from the vertex count
 * at entry. That offset lets a cylinder be assembled from one side and two caps in a single mesh.
 * Builders end in Finish, which computes the bounds, and edits made through the methods bump the
 * version that marks the arrays as changed.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace platform {

namespace {
// Ids start at 1, and the atomic counter keeps them distinct when meshes are constructed on
// several threads.
std::atomic<std::uint64_t> g_nextMeshId{1};
constexpr float kPi = 3.14159265358979f;

// Writes one component only, so it relies on a default Vector3 being zero.
Vector3 Component3(int axis, float v) {
    Vector3 r;
    if (axis == 0) r.x = v;
    else if (axis == 1) r.y = v;
    else r.z = v;
    return r;
}
float Get(Vector3 v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// Coordinates along one axis of a (rounded) box face: from -h to h, denser
// where the rounding bends. With r = 0 they are just the two ends.
std::vector<float> FaceCoordinates(float h, float r, int segments) {
    if (r <= 0) return {-h, h};
    float inner = h - r;
    std::vector<float> out;
    // The cosine runs from the outer end -h to -inner, and the sine below from inner to h. With h
    // = 1, r = 0.5 and 2 segments the result is -1, -0.854, -0.5, 0.5, 0.854, 1.
    for (int i = 0; i <= segments; ++i) out.push_back(-inner - r * std::cos(0.5f * kPi * float(i) / float(segments)));
    for (int i = 0; i <= segments; ++i) out.push_back(inner + r * std::sin(0.5f * kPi * float(i) / float(segments)));
    if (inner <= 1e-6f) {
        // The two middle points coincide: keep one.
        out.erase(out.begin() + segments + 1);
    }
    return out;
}

// Lays a flat grid over each face of the full box, then pulls every grid point onto the rounded
// surface. Sides of size must not be negative, because std::clamp needs its lower limit to be no
// greater than its upper one.
void AddBoxFaces(Mesh& mesh, Vector3 size, float radius, int segments) {
    Vector3 h = size * 0.5f;
    float maxR = std::min({h.x, h.y, h.z});
    radius = std::clamp(radius, 0.f, maxR);
    segments = std::max(1, segments);
    // Half size of the box left after taking radius off every side. Each point of the rounded
    // surface lies exactly radius away from its nearest point in this inner box.
    Vector3 inner = {h.x - radius, h.y - radius, h.z - radius};
    // Tangent axes (u, v) per face with Cross(u, v) = outward normal.
    struct Face {
        int n;
        float sign;
        int u, v;
    };
    const Face faces[6] = {{0, 1, 1, 2}, {0, -1, 2, 1}, {1, 1, 2, 0}, {1, -1, 0, 2}, {2, 1, 0, 1}, {2, -1, 1, 0}};
    for (const Face& f : faces) {
        std::vector<float> us = FaceCoordinates(Get(h, f.u), radius, segments);
        std::vector<float> vs = FaceCoordinates(Get(h, f.v), radius, segments);
        // Taken anew for each face, so faces share no vertices. That is what gives a plain box
        // hard edges, with separate normals on either side.
        auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        for (float vv : vs) {
            for (float uu : us) {
                Vector3 p = Component3(f.n, f.sign * Get(h, f.n)) + Component3(f.u, uu) + Component3(f.v, vv);
                // q is the point of the inner box nearest to p, and the vertex goes radius away
                // from q towards p. For a cube of size 2 with radius 0.5, corner p = (1, 1, 1)
                // gives q = (0.5, 0.5, 0.5) and a vertex at about 0.789 on each axis. Neighbouring
                // faces compute the same p along their common edge, so the rounding closes without
                // a gap.
                Vector3 q{std::clamp(p.x, -inner.x, inner.x), std::clamp(p.y, -inner.y, inner.y),
                          std::clamp(p.z, -inner.z, inner.z)};
                Vector3 n = (p - q).normalized();
                // Without rounding p equals q and there is no direction to normalise, so the
                // face's own normal is used.
                if (radius <= 0 || n.sqrMagnitude() < 0.5f) n = Component3(f.n, f.sign);
                mesh.vertices.push_back(radius > 0 ? q + n * radius : p);
                mesh.normals.push_back(n);
                // Texture coordinates come from the flat grid, before rounding, and map -h..h to
                // 0..1. The lower limit on the divisor avoids dividing by zero when a side has no
                // length.
                float tu = (uu + Get(h, f.u)) / std::max(1e-6f, 2 * Get(h, f.u));
                float tv = (vv + Get(h, f.v)) / std::max(1e-6f, 2 * Get(h, f.v));
                mesh.uv.push_back({tu, tv});
            }
        }
        auto nu = static_cast<std::uint32_t>(us.size());
        for (std::uint32_t j = 0; j + 1 < vs.size(); ++j) {
            for (std::uint32_t i = 0; i + 1 < nu; ++i) {
                // p10 is one step along u and p01 one step along v, so both triangles keep the
                // Cross(u, v) direction and face outwards.
                std::uint32_t p00 = base + j * nu + i, p10 = p00 + 1, p01 = p00 + nu, p11 = p01 + 1;
                mesh.indices.insert(mesh.indices.end(), {p00, p10, p11, p00, p11, p01});
            }
        }
    }
}

// Rows of rings around y, joined into a surface that faces outwards. Each row
// is (y, ring radius, normal's y part, normal's horizontal part).
struct Row {
    float y, r, ny, nr;
};
// Rows must come from top to bottom, or the faces point inwards. Segments must be at least 1 here;
// the builders pass 3 or more.
void AddRevolved(Mesh& mesh, const std::vector<Row>& rows, int segments) {
    auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    // Each ring stores its first point again at the end, so that the texture's u can reach 1 at
    // the seam instead of jumping back to 0.
    auto stride = static_cast<std::uint32_t>(segments + 1);
    for (size_t i = 0; i < rows.size(); ++i) {
        for (int j = 0; j <= segments; ++j) {
            float phi = 2 * kPi * float(j) / float(segments);
            float c = std::cos(phi), s = std::sin(phi);
            mesh.vertices.push_back({rows[i].r * c, rows[i].y, rows[i].r * s});
            mesh.normals.push_back(Vector3{rows[i].nr * c, rows[i].ny, rows[i].nr * s}.normalized());
            // v follows the row number, not the distance along the surface. A single row would
            // divide by zero, so it gets 0.
            mesh.uv.push_back({float(j) / float(segments), rows.size() > 1 ? float(i) / float(rows.size() - 1) : 0.f});
        }
    }
    // Row i is above row i + 1; a step along the ring (phi) then a step down
    // gives an outward face: Cross(phi direction, down) points out.
    for (std::uint32_t i = 0; i + 1 < rows.size(); ++i) {
        // Two rows in the same place (a capsule with no straight part) make no band.
        if (std::fabs(rows[i].y - rows[i + 1].y) < 1e-6f && std::fabs(rows[i].r - rows[i + 1].r) < 1e-6f) continue;
        for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(segments); ++j) {
            std::uint32_t a = base + i * stride + j, b = a + 1, c = a + stride, d = c + 1;
            // A row with no radius is a single point, and a triangle with two corners on it would
            // have no area. Each test drops the triangle that has two corners on that row. A unit
            // sphere with 12 segments and 8 rings thus gets 12 * (2 * 8 - 2) = 168 triangles.
            if (rows[i].r > 1e-6f) mesh.indices.insert(mesh.indices.end(), {a, b, c});
            if (rows[i + 1].r > 1e-6f) mesh.indices.insert(mesh.indices.end(), {b, d, c});
        }
    }
}

// A flat disc at height y facing up (+1) or down (-1).
void AddCap(Mesh& mesh, float y, float radius, int segments, float facing) {
    // The cap gets its own centre and rim vertices even where a side already has a ring there,
    // because its normals point straight up or down and the edge must stay sharp.
    auto centre = static_cast<std::uint32_t>(mesh.vertices.size());
    mesh.vertices.push_back({0, y, 0});
    mesh.normals.push_back({0, facing, 0});
    mesh.uv.push_back({0.5f, 0.5f});
    for (int j = 0; j <= segments; ++j) {
        // The same angles as in AddRevolved, so with equal radius and segments the rim meets the
        // side exactly.
        float phi = 2 * kPi * float(j) / float(segments);
        mesh.vertices.push_back({radius * std::cos(phi), y, radius * std::sin(phi)});
        mesh.normals.push_back({0, facing, 0});
        mesh.uv.push_back({0.5f + 0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi)});
    }
    for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(segments); ++j) {
        std::uint32_t a = centre + 1 + j, b = a + 1;
        // The angle grows from +x towards +z, and Cross(z, x) = +y, so an upward face has to take
        // the later rim point first.
        if (facing > 0) mesh.indices.insert(mesh.indices.end(), {centre, b, a});
        else mesh.indices.insert(mesh.indices.end(), {centre, a, b});
    }
}

std::shared_ptr<Mesh> Finish(std::shared_ptr<Mesh> m) {
    m->RecalculateBounds();
    return m;
}
}  // namespace

// Grows the box just enough to reach p and never shrinks it. To wrap a set of points, start from
// the first one, as a default box would keep its own centre inside the result.
void Bounds::Encapsulate(Vector3 p) {
    Vector3 lo = min(), hi = max();
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    *this = FromMinMax(lo, hi);
}

// Gets the new half size from absolute matrix entries instead of transforming eight corners. A box
// with half size 1 turned 45 degrees about y gets x and z extents of 0.707 + 0.707 = 1.414. The
// result is again axis-aligned, so it can be larger than the turned shape.
Bounds Bounds::Transformed(const Matrix4x4& m) const {
    Vector3 c = m.MultiplyPoint3x4(center);
    Vector3 e;
    e.x = std::fabs(m.at(0, 0)) * extents.x + std::fabs(m.at(0, 1)) * extents.y + std::fabs(m.at(0, 2)) * extents.z;
    e.y = std::fabs(m.at(1, 0)) * extents.x + std::fabs(m.at(1, 1)) * extents.y + std::fabs(m.at(1, 2)) * extents.z;
    e.z = std::fabs(m.at(2, 0)) * extents.x + std::fabs(m.at(2, 1)) * extents.y + std::fabs(m.at(2, 2)) * extents.z;
    return {c, e};
}

Mesh::Mesh() : id_(g_nextMeshId.fetch_add(1)) {}

void Mesh::RecalculateNormals() {
    // Starting from zero discards the old normals, so the sums below hold face contributions only.
    normals.assign(vertices.size(), Vector3{});
    if (topology == MeshTopology::Triangles) {
        // The condition i + 2 < size ignores one or two leftover indices at the end.
        for (size_t i = 0; i + 2 < indices.size(); i += 3) {
            std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
            // A triangle that names a missing vertex is skipped whole, before any array is read
            // with it.
            if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
            // Left unnormalised on purpose: its length is twice the triangle's area, which makes
            // larger faces weigh more. Vertices shared by several faces end up smooth, while
            // duplicated ones keep a hard edge.
            Vector3 n = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
            normals[a] += n;
            normals[b] += n;
            normals[c] += n;
        }
    }
    for (auto& n : normals) {
        n = n.normalized();
        // Vertices used by no triangle, or whose faces cancel out, have no direction and get up.
        // With line topology this applies to every vertex.
        if (n.sqrMagnitude() < 0.5f) n = Vector3::up();
    }
    MarkChanged();
}

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds = {};
    } else {
        // Seeding with a real vertex keeps the origin out of the box when the mesh lies away from
        // it.
        Vector3 lo = vertices[0], hi = vertices[0];
        for (const Vector3& v : vertices) {
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
        bounds = Bounds::FromMinMax(lo, hi);
    }
    MarkChanged();
}

// Empties the geometry only: name, topology, id, farVersion and the drawing flags stay.
void Mesh::Clear() {
    vertices.clear();
    normals.clear();
    colors.clear();
    uv.clear();
    indices.clear();
    bounds = {};
    MarkChanged();
}

void Mesh::Append(const Mesh& other, const Matrix4x4& m, Color tint) {
    // Keep the optional arrays in step: fill what this mesh lacked so far.
    const size_t before = vertices.size();
    // Must run before new vertices are added, since the pushes below assume that every array is
    // exactly `before` long.
    if (colors.size() < before) colors.resize(before, Color::white());
    if (uv.size() < before) uv.resize(before, Vector2{});
    if (normals.size() < before) normals.resize(before, Vector3::up());
    // Normals go through the inverse transpose, so non-uniform scales keep them
    // perpendicular to the surface.
    Matrix4x4 inv = m.Inverse();
    auto normalOf = [&](Vector3 n) {
        // The swapped row and column indices multiply by the transpose. With scale (2, 1, 1),
        // normal (0.707, 0.707, 0) becomes (0.354, 0.707, 0), then (0.447, 0.894, 0) once
        // normalised.
        Vector3 r{inv.at(0, 0) * n.x + inv.at(1, 0) * n.y + inv.at(2, 0) * n.z,
                  inv.at(0, 1) * n.x + inv.at(1, 1) * n.y + inv.at(2, 1) * n.z,
                  inv.at(0, 2) * n.x + inv.at(1, 2) * n.y + inv.at(2, 2) * n.z};
        return r.normalized();
    };
    // A mirroring transform flips the winding; swap two corners to keep faces outward.
    float det = m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
                m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
                m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0));
    for (size_t i = 0; i < other.vertices.size(); ++i) {
        vertices.push_back(m.MultiplyPoint3x4(other.vertices[i]));
        normals.push_back(i < other.normals.size() ? normalOf(other.normals[i]) : Vector3::up());
        Color c = i < other.colors.size() ? other.colors[i] : Color::white();
        colors.push_back({c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a});
        uv.push_back(i < other.uv.size() ? other.uv[i] : Vector2{});
    }
    // The other mesh's indices count from its own vertex 0, which now sits at `before`. After 24
    // existing vertices, its index 0 becomes 24.
    const auto offset = static_cast<std::uint32_t>(before);
    if (other.topology == MeshTopology::Triangles && det < 0) {
        for (size_t i = 0; i + 2 < other.indices.size(); i += 3) {
            indices.push_back(other.indices[i] + offset);
            indices.push_back(other.indices[i + 2] + offset);
            indices.push_back(other.indices[i + 1] + offset);
        }
    } else {
        for (std::uint32_t idx : other.indices) indices.push_back(idx + offset);
    }
    // Rescans all vertices, not just the new ones, and also marks the mesh as changed.
    RecalculateBounds();
}

std::shared_ptr<Mesh> Mesh::Box(Vector3 size) {
    auto m = std::make_shared<Mesh>("Box");
    // Radius 0 leaves two coordinates per axis, hence 4 vertices per face: 24 vertices and 12
    // triangles.
    AddBoxFaces(*m, size, 0, 1);
    return Finish(m);
}

std::shared_ptr<Mesh> Mesh::RoundedBox(Vector3 size, float radius, int segments) {
    auto m = std::make_shared<Mesh>("RoundedBox");
    AddBoxFaces(*m, size, radius, segments);
    return Finish(m);
}

std::shared_ptr<Mesh> Mesh::Sphere(float radius, int segments, int rings) {
    segments = std::max(3, segments);
    rings = std::max(2, rings);
    auto m = std::make_shared<Mesh>("Sphere");
    std::vector<Row> rows;
    for (int i = 0; i <= rings; ++i) {
        float th = kPi * float(i) / float(rings);
        // The sine of a rounded pi is not exactly zero, so both poles are set by hand to bring
        // their vertices together in one point.
        float s = i == 0 || i == rings ? 0.f : std::sin(th);
        rows.push_back({radius * std::cos(th), radius * s, std::cos(th), s});
    }
    AddRevolved(*m, rows, segments);
    return Finish(m);
}

std::shared_ptr<Mesh> Mesh::Cylinder(float radius, float height, int segments) {
    segments = std::max(3, segments);
    auto m = std::make_shared<Mesh>("Cylinder");
    float h = height * 0.5f;
    // Top row first, as AddRevolved expects, with level normals. With 12 segments the side has 26
    // vertices and each cap 14.
    AddRevolved(*m, {{h, radius, 0, 1}, {-h, radius, 0, 1}}, segments);
    AddCap(*m, h, radius, segments, 1);
    AddCap(*m, -h, radius, segments, -1);
    return Finish(m);
}

std::shared_ptr<Mesh> Mesh::Cone(float radius, float height, int segments) {
    segments = std::max(3, segments);
    auto m = std::make_shared<Mesh>("Cone");
    float h = height * 0.5f;
    // Side normal: perpendicular to the slant, (height, radius) in the (r, y) plane.
    float len = std::sqrt(height * height + radius * radius);
    // With radius 3 and height 4 the length is 5, so the normal is 0.8 outwards and 0.6 up, at
    // right angles to the slant (3, -4). A cone with no size falls back to a level normal.
    float nr = len > 0 ? height / len : 1, ny = len > 0 ? radius / len : 0;
    // The apex row has radius 0 but keeps its sloped normals, so each copy of the tip is lit in
    // its own direction.
    AddRevolved(*m, {{h, 0, ny, nr}, {-h, radius, ny, nr}}, segments);
    AddCap(*m, -h, radius, segments, -1);
    return Finish(m);
}

std::shared_ptr<Mesh> Mesh::Capsule(float radius, float height, int segments, int rings) {
    segments = std::max(3, segments);
    // Rings are split between the two caps and an odd count rounds down: 7 gives 3 per cap.
    int half = std::max(1, rings / 2);
    height = std::max(height, 2 * radius);
    // Distance from the origin to each cap's centre. Raising height first keeps it from going
    // negative; at exactly 2 * radius it is 0 and the shape is a sphere.
    float off = height * 0.5f - radius;
    auto m = std::make_shared<Mesh>("Capsule");
    std::vector<Row> rows;
    for (int i = 0; i <= half; ++i) {  // top cap, pole to equator
        float th = 0.5f * kPi * float(i) / float(half);
        float s = i == 0 ? 0.f : std::sin(th);
        rows.push_back({off + radius * std::cos(th), radius * s, std::cos(th), s});
    }
    // The equator is added a second time, now at -off. The band between the two equator rows is
    // the straight side, and AddRevolved skips it when both rows coincide.
    for (int i = 0; i <= half; ++i) {  // bottom cap, equator to pole
        float th = 0.5f * kPi + 0.5f * kPi * float(i) / float(half);
        float s = i == half ? 0.f : std::sin(th);
        rows.push_back({-off + radius * std::cos(th), radius * s, std::cos(th), s});
    }
    AddRevolved(*m, rows, segments);
    return Finish(m);
}

std::shared_ptr<Mesh> Mesh::Plane(float width, float depth, int xSegments, int zSegments) {
    xSegments = std::max(1, xSegments);
    zSegments = std::max(1, zSegments);
    auto m = std::make_shared<Mesh>("Plane");
    // u runs along z and v along x: Cross(z, x) = +y faces up.
    for (int j = 0; j <= xSegments; ++j) {
        for (int i = 0; i <= zSegments; ++i) {
            float x = -width * 0.5f + width * float(j) / float(xSegments);
            float z = -depth * 0.5f + depth * float(i) / float(zSegments);
            m->vertices.push_back({x, 0, z});
            m->normals.push_back(Vector3::up());
            m->uv.push_back({float(j) / float(xSegments), float(i) / float(zSegments)});
        }
    }
    // Vertices were written with z in the inner loop, so one step along x skips a whole run of
    // zSegments + 1. With 2 by 3 segments that makes 12 shared vertices and 12 triangles.
    auto nu = static_cast<std::uint32_t>(zSegments + 1);
    for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(xSegments); ++j) {
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(zSegments); ++i) {
            std::uint32_t p00 = j * nu + i, p10 = p00 + 1, p01 = p00 + nu, p11 = p01 + 1;
            m->indices.insert(m->indices.end(), {p00, p10, p11, p00, p11, p01});
        }
    }
    return Finish(m);
}

std::shared_ptr<Mesh> Mesh::Quad(float width, float height) {
    auto m = std::make_shared<Mesh>("Quad");
    float w = width * 0.5f, h = height * 0.5f;
    // Corners run bottom left, top left, top right, bottom right; the uv list below follows the
    // same order.
    m->vertices = {{-w, -h, 0}, {-w, h, 0}, {w, h, 0}, {w, -h, 0}};
    m->normals.assign(4, Vector3::back());
    m->uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // (-w,-h) -> (-w,h) -> (w,h): Cross(up, right) = -z, towards the viewer.
    m->indices = {0, 1, 2, 0, 2, 3};
    return Finish(m);
}

}  // namespace platform
