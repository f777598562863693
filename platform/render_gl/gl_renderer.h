#pragma once
// Draws the render layer's components with OpenGL 3.3 core: for each active
// camera (in depth order) what its DrawPlanner decides (chunk meshes of still
// renderers, instanced moving ones, opaque near to far), the sky behind them
// at the far depth, lines, transparent draws far to near, particles and 3D
// labels. Lighting: one directional light, up to eight point lights nearest
// the camera (each draw gets those that reach its members), hemisphere
// ambient, rim light and distance fog; the lit program is compiled per
// variant of what a material's pixels need.
//
// Needs a current GL context; the window owns one renderer.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render/camera.h"
#include "platform/render/draw_planner.h"
#include "platform/render/graphics.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace platform {

class GLRenderer {
public:
    GLRenderer();
    ~GLRenderer();
    GLRenderer(const GLRenderer&) = delete;
    GLRenderer& operator=(const GLRenderer&) = delete;

    // Compiles the programs; false (and an error in the log) if GL refuses.
    bool Init();
    void Shutdown();

    // Draws every camera's view into the bound framebuffer of this size.
    void RenderScene(int width, int height);
    // Clears to a colour and draws nothing else.
    void RenderEmpty(int width, int height, Color c);

    const RenderStats& stats() const { return stats_; }

    // The font the 3D labels use: a GL texture holding white glyphs in its
    // alpha, and the font (an ImFont of the window's Dear ImGui context).
    void SetLabelFont(unsigned texture, const void* imFont) {
        fontTexture_ = texture;
        font_ = imFont;
    }

private:
    struct GpuMesh;
    struct GpuTexture;
    struct Program;
    struct Frame;

    GpuMesh* MeshFor(const std::shared_ptr<Mesh>& mesh);
    unsigned TextureFor(const std::shared_ptr<Texture>& tex);
    void DrawCamera(const Camera& cam, int fbW, int fbH);
    void UploadInstances();
    void DrawBatches(const std::vector<DrawBatch>& batches, bool transparent = false);
    void DrawSky(const Frame& f);
    void DrawParticles(const Frame& f);
    void DrawLines(const Frame& f);
    void DrawLabels(const Frame& f);
    void SetLitUniforms(const Frame& f);
    void UploadLitFrame(Program& p, const Frame& f);
    void UploadPointLights(Program& p, const Frame& f, std::uint32_t lights);
    Program* LitVariant(unsigned key);  // built on first use
    void SetFogUniforms(unsigned program, bool enabled);
    void UseMaterial(const Material& m, std::uint32_t lights);
    void Purge();

    std::unique_ptr<Program> sky_, particle_, simple_;
    // The lit program's variants by key (bits of kLitVariantDefines); lit_
    // is the plain one, the fallback.
    std::unordered_map<unsigned, std::unique_ptr<Program>> litVariants_;
    Program* lit_ = nullptr;
    const Frame* litFrame_ = nullptr;
    long long litPass_ = 0;
    unsigned emptyVao_ = 0;
    unsigned instanceVbo_ = 0;
    unsigned particleVao_ = 0, particleVbo_ = 0;
    unsigned simpleVao_ = 0, simpleVbo_ = 0;
    unsigned whiteTexture_ = 0;
    unsigned fontTexture_ = 0;
    const void* font_ = nullptr;

    std::unordered_map<std::uint64_t, std::unique_ptr<GpuMesh>> meshes_;
    std::unordered_map<std::uint64_t, std::unique_ptr<GpuTexture>> textures_;
    std::unique_ptr<DrawPlanner> planner_;
    std::vector<float> scratch_;
    RenderStats stats_;
    long long frameNumber_ = 0;
    bool ready_ = false;
};

}  // namespace platform
