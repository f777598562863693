#pragma once
// What one camera draws in a frame, and in which order, decided without GL
// (the windowed renderer uploads and draws the plan; tests read it headless).
//
//   DrawPlanner planner;
//   planner.Plan(cam, aspect, frameNumber);      // once per camera per frame
//   for (const DrawBatch& b : planner.opaque()) ...   // near to far
//   planner.instanceData()                          // kInstanceFloats a copy
//
// Renderers whose placement has not changed for `stillFrames` frames are
// merged, per material state (everything but the colour) and layer, into
// chunk meshes of `chunkLength` units along z, in world space with their
// colours baked into the vertices: a chunk is one draw. A chunk is merged
// again only when something that changed in it (a renderer placed, moved,
// recoloured, or gone) is in view; changes out of view (tiles taken back
// behind the camera, rows placed past the fog) wait. When merging, faces
// pressed flat against a solid neighbour (a mesh with `fillsBounds`: tile
// slabs and columns) are left out, so the sides between neighbouring tiles
// cost nothing.
//
// Everything else (moving renderers, immediate meshes, mesh particles) is
// drawn instanced: one draw per mesh and material state, the colour per
// instance. Opaque draws go near to far (and their instances too), so the
// depth test rejects hidden pixels before shading; transparent draws far to
// near. With linear fog, whatever lies wholly past the fog's end is left out
// (it would be drawn in the fog colour over the sky's horizon of the same
// colour).
//
// Past the detail distance (a quarter of the way into linear fog) meshes
// marked `dropWhenFar` are left out and merged ones with a `farVersion` take
// it; a chunk switches between its near and far merge when its nearest point
// crosses that distance.
//
// A later pass (a blob shadow under each dynamic renderer, say) can read the
// plan: `dynamicRenderers()` lists the moving renderers in view.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace platform {

class MeshRenderer;

// The part of a material that changes how it is drawn, apart from its
// colour (which travels per instance or per vertex).
struct MaterialState {
    const Texture* texture = nullptr;
    std::uint32_t flags = 0;  // flat, unlit, transparent, double-sided, fog
    float emission[3] = {0, 0, 0};
    float rimStrength = 1, specular = 0;
    static MaterialState Of(const Material& m);
    bool operator==(const MaterialState& o) const;
    std::size_t Hash() const;
};

struct DrawBatch {
    std::shared_ptr<Mesh> mesh;
    const Material* material = nullptr;  // any material of the batch's state
    std::size_t offset = 0;              // first instance's float in instanceData()
    int count = 0;                       // instances
    float nearest = 0;                   // distance of its nearest instance to the camera
    bool merged = false;                 // a chunk mesh (one instance, identity, white)
    std::uint32_t lights = 0;            // bit i: lightSpheres[i] reaches one of its members
};

struct FrustumPlane {
    Vector3 n;
    float d;
};

class DrawPlanner {
public:
    static constexpr int kInstanceFloats = 20;  // column-major matrix, then colour

    float chunkLength = 32.f;   // units along z per chunk
    int stillFrames = 30;       // frames a renderer must stay put to be merged
    bool merge = true;          // false: everything instanced (as before chunks)
    std::size_t maxMergedVertices = 20000;  // bigger meshes stay instanced
    int instancedFrom = 3;      // moving meshes with fewer copies in view are merged each frame
    // Point lights to assign (centre, range; at most 32), set before Plan:
    // each draw is told which of them reach one of its members' bounds, so
    // a pixel pays only for the lights that can touch what it shows.
    std::vector<Vector4> lightSpheres;

    DrawPlanner();
    ~DrawPlanner();
    DrawPlanner(const DrawPlanner&) = delete;
    DrawPlanner& operator=(const DrawPlanner&) = delete;

    // Plans camera `cam` seen at `aspect` (width / height) in frame `frame`
    // (the caller's counter, one step per rendered frame).
    void Plan(const Camera& cam, float aspect, long long frame);

    const std::vector<DrawBatch>& opaque() const { return opaque_; }
    const std::vector<DrawBatch>& transparent() const { return transparent_; }
    const std::vector<float>& instanceData() const { return instanceData_; }
    const std::vector<const MeshRenderer*>& dynamicRenderers() const { return dynamic_; }
    const FrustumPlane* planes() const { return planes_; }
    // Where detail ends in the last plan (< 0: everything in full detail).
    float detailDistance() const { return detail_; }

    struct Stats {
        int culled = 0;        // renderers (and chunks) out of view or past the fog
        int merged = 0;        // renderers drawn through chunk meshes
        int chunks = 0;        // chunk meshes drawn
        int rebuilt = 0;       // chunk meshes merged again this frame
        int removedFaces = 0;  // triangles left out by those merges
        int farChunks = 0;     // chunk meshes drawn in their far version
    };
    const Stats& stats() const { return stats_; }

    // Frustum planes of a view-projection matrix, and the box test on them.
    static void ExtractPlanes(const Matrix4x4& viewProj, FrustumPlane out[6]);
    static bool BoxVisible(const FrustumPlane planes[6], const Bounds& b);

private:
    struct Member {
        const MeshRenderer* renderer;
        std::uint64_t hash;
        Bounds bounds;
        bool operator<(const Member& o) const { return renderer < o.renderer; }
    };
    struct ChunkKey {
        MaterialState state;
        int layer;
        int cell;
        bool operator==(const ChunkKey& o) const { return state == o.state && layer == o.layer && cell == o.cell; }
    };
    struct ChunkKeyHash {
        std::size_t operator()(const ChunkKey& k) const noexcept;
    };
    struct Chunk {
        std::shared_ptr<Mesh> mesh;
        const Material* material = nullptr;
        std::vector<Member> built;   // what the mesh holds, by renderer
        std::vector<Member> now;     // this frame's members
        long long lastFrame = -1;
        long long lastPlan = -1;
        bool far = false;            // the mesh holds the far versions
    };
    struct BatchKey {
        std::uint64_t mesh;
        MaterialState state;
        bool operator==(const BatchKey& o) const { return mesh == o.mesh && state == o.state; }
    };
    struct BatchKeyHash {
        std::size_t operator()(const BatchKey& k) const noexcept;
    };
    struct Instanced {
        std::shared_ptr<Mesh> mesh;
        const Material* material = nullptr;
        std::vector<float> data;                        // kInstanceFloats a copy
        std::vector<std::pair<float, int>> order;       // distance, copy
        std::uint32_t lights = 0;
    };

    bool InView(const Bounds& b) const;
    float DistanceTo(const Bounds& b) const;
    void AddInstance(const std::shared_ptr<Mesh>& mesh, const Material* mat, const Matrix4x4& m, Color c, float dist,
                     std::uint32_t lights);
    std::uint32_t LightsReaching(const Bounds& b) const;
    bool NeedsRebuild(Chunk& c) const;
    void Rebuild(Chunk& c, bool far);

    FrustumPlane planes_[6];
    Vector3 camPos_, camForward_;
    float fogEnd_ = -1;  // < 0: no fog cull
    float detail_ = -1;  // < 0: no far versions
    long long planNumber_ = 0;

    std::unordered_map<ChunkKey, std::unique_ptr<Chunk>, ChunkKeyHash> chunks_;
    std::vector<Chunk*> touched_;
    std::unordered_map<BatchKey, std::size_t, BatchKeyHash> batchIndex_;
    std::vector<Instanced> batches_;
    std::size_t batchCount_ = 0;
    std::vector<DrawBatch> opaque_, transparent_;
    std::vector<float> instanceData_;
    std::vector<const MeshRenderer*> dynamic_;
    // Moving meshes with few copies, merged each frame per state.
    struct LoneMerge {
        MaterialState state;
        std::shared_ptr<Mesh> mesh;
        const Material* material = nullptr;
        float nearest = 0;
        std::uint32_t lights = 0;
        bool used = false;
    };
    struct LoneCopy {
        float dist;
        int batch, copy;
    };
    std::vector<LoneMerge> lone_;
    std::vector<LoneCopy> loneOrder_;
    // Merging scratch: solid boxes and the grid cells that hold them.
    std::vector<Bounds> solids_;
    std::vector<std::pair<std::int64_t, int>> solidCells_;
    std::vector<std::pair<float, int>> mergeOrder_;
    std::vector<std::uint32_t> remap_;
    Mesh compactScratch_{"CompactScratch"};
    Stats stats_;
};

}  // namespace platform
