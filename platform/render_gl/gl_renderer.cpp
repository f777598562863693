// Index of this file:
// [SECTION] programs, GPU meshes and textures
// [SECTION] set-up and the GPU copies of meshes and textures
// [SECTION] frames and cameras (lights, clear, the draw order)
// [SECTION] sky, instances and lit meshes
// [SECTION] particles, lines and 3D labels

#include "platform/render_gl/gl_renderer.h"

#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "platform/base/utf8.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "platform/render/text_label_3d.h"
#include "platform/render/draw_planner.h"
#include "platform/render_gl/gl_shaders.h"

namespace platform {

namespace {
// Sizes the light arrays in Frame and bounds the bits of the per-draw light masks, so it must stay
// below 32 for the shifts on those masks.
constexpr int kMaxPointLights = 8;
// The lit draws read these floats as five vec4 attributes, numbers 4 to 8.
constexpr int kInstanceFloats = DrawPlanner::kInstanceFloats;  // mat4 + colour

// GL joins the two source strings, so a #version line in the preamble comes first, as GLSL
// requires. Without a preamble the source must bring its own. Returns 0 after logging when the
// shader does not compile.
GLuint Compile(GLenum type, const char* src, const char* name, const char* preamble) {
    GLuint s = glCreateShader(type);
    const char* parts[2] = {preamble ? preamble : "", src};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::Error(Format("GL: the {0} shader does not compile: {1}", name, log));
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Sends three channels and drops alpha; scale folds an intensity into the colour.
void Rgb(GLint loc, Color c, float scale = 1.f) { glUniform3f(loc, c.r * scale, c.g * scale, c.b * scale); }

// UTF-8 to code points (the one decoder); a malformed byte becomes U+FFFD.
unsigned NextCodepoint(const std::string& s, size_t& i) { return platform::Utf8Next(s, i); }
}  // namespace

// [SECTION] programs, GPU meshes and textures
struct GLRenderer::Program {
    // Owns one linked GL program. GL keeps uniform values inside the program object even while
    // another is in use, which is why pass and lights can record what was uploaded and spare
    // repeats.
    GLuint id = 0;
    std::unordered_map<std::string, GLint> locs;
    long long pass = -1;           // the lit pass whose frame uniforms it holds
    // All bits set matches no real mask, since a draw has at most kMaxPointLights low bits, so the
    // first comparison leads to an upload.
    std::uint32_t lights = ~0u;    // the point lights (bits of the frame's) it holds
    GLint operator[](const char* name) {
        auto it = locs.find(name);
        if (it != locs.end()) return it->second;
        GLint l = glGetUniformLocation(id, name);
        // A missing uniform is cached as -1 too. GL ignores writes to location -1, so a variant
        // without some uniform needs no special case.
        locs.emplace(name, l);
        return l;
    }
    ~Program() {
        if (id) glDeleteProgram(id);
    }
    // `preamble` (the version and defines of a variant) goes before both sources.
    static std::unique_ptr<Program> Build(const char* vs, const char* fs, const char* name, const char* preamble = nullptr) {
        GLuint v = Compile(GL_VERTEX_SHADER, vs, name, preamble);
        GLuint f = Compile(GL_FRAGMENT_SHADER, fs, name, preamble);
        // Both stages are compiled before this test, so one run logs the errors of both.
        if (!v || !f) {
            if (v) glDeleteShader(v);
            if (f) glDeleteShader(f);
            return nullptr;
        }
        auto p = std::make_unique<Program>();
        p->id = glCreateProgram();
        glAttachShader(p->id, v);
        glAttachShader(p->id, f);
        glLinkProgram(p->id);
        // An attached shader is only marked here; GL frees it together with the program.
        glDeleteShader(v);
        glDeleteShader(f);
        GLint ok = 0;
        glGetProgramiv(p->id, GL_LINK_STATUS, &ok);
        // On this path p goes out of scope and its destructor deletes the program.
        if (!ok) {
            char log[2048];
            glGetProgramInfoLog(p->id, sizeof log, nullptr, log);
            Log::Error(Format("GL: the {0} program does not link: {1}", name, log));
            return nullptr;
        }
        return p;
    }
};

// GPU copy of one mesh. version tells MeshFor when the source has changed, and the weak owner lets
// Purge see that the mesh is gone without keeping it alive. The destructor makes GL calls, so the
// context must still be current.
struct GLRenderer::GpuMesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei indexCount = 0;
    GLenum mode = GL_TRIANGLES;
    std::uint64_t version = 0;
    std::weak_ptr<Mesh> owner;
    bool smooth = false;
    ~GpuMesh() {
        if (ebo) glDeleteBuffers(1, &ebo);
        if (vbo) glDeleteBuffers(1, &vbo);
        if (vao) glDeleteVertexArrays(1, &vao);
    }
};

// Same scheme as GpuMesh: version triggers a new upload, and the weak owner lets Purge free the
// texture.
struct GLRenderer::GpuTexture {
    GLuint id = 0;
    std::uint64_t version = 0;
    std::weak_ptr<Texture> owner;
    ~GpuTexture() {
        if (id) glDeleteTextures(1, &id);
    }
};

// What the draw steps of one camera share. DrawCamera fills it on its stack. Without a directional
// light the defaults stand: a black light, which adds nothing.
struct GLRenderer::Frame {
    Matrix4x4 view, proj, viewProj;
    Vector3 camPos, camRight, camUp, camForward;
    FrustumPlane planes[6];
    int cullingMask = ~0;
    int pointCount = 0;
    Vector4 pointPosRange[kMaxPointLights];
    Color pointColor[kMaxPointLights];
    Vector3 lightDir{0, -1, 0};
    Color lightColor = Color::black();
};

// [SECTION] set-up and the GPU copies of meshes and textures
GLRenderer::GLRenderer() : planner_(std::make_unique<DrawPlanner>()) {}
// The GL context must still be current here, because Shutdown deletes GL objects.
GLRenderer::~GLRenderer() { Shutdown(); }

// Safe to call again once ready. Programs are built before any buffer is made, so a failed build
// returns with no buffers or vertex arrays to release.
bool GLRenderer::Init() {
    if (ready_) return true;
    // Key 0 has no defines. It is the plain variant that LitVariant falls back on, so it has to
    // exist before any other key is asked for.
    lit_ = LitVariant(0);
    sky_ = Program::Build(gl_shaders::kSkyVertex, gl_shaders::kSkyFragment, "sky");
    particle_ = Program::Build(gl_shaders::kParticleVertex, gl_shaders::kParticleFragment, "particle");
    simple_ = Program::Build(gl_shaders::kSimpleVertex, gl_shaders::kSimpleFragment, "line");
    if (!lit_ || !sky_ || !particle_ || !simple_) return false;

    // Core GL refuses to draw without a bound vertex array, even for the sky, which reads no
    // attributes.
    glGenVertexArrays(1, &emptyVao_);
    // Made before any mesh upload, since MeshFor binds this buffer while setting up each vertex
    // array.
    glGenBuffers(1, &instanceVbo_);

    glGenVertexArrays(1, &particleVao_);
    glGenBuffers(1, &particleVbo_);
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    // Eight floats per particle: position and size, then colour. The divisor of 1 advances them
    // once per disc rather than once per corner.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
    glVertexAttribDivisor(0, 1);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(4 * sizeof(float)));
    glVertexAttribDivisor(1, 1);

    glGenVertexArrays(1, &simpleVao_);
    glGenBuffers(1, &simpleVbo_);
    glBindVertexArray(simpleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, simpleVbo_);
    // Nine floats per vertex: position 3, colour 4, uv 2. DrawLines and DrawLabels share this
    // layout and buffer.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 9 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 9 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 9 * sizeof(float), reinterpret_cast<void*>(7 * sizeof(float)));
    glBindVertexArray(0);

    // One white pixel stands in wherever a material has no texture.
    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // GL's default minifying filter expects mipmaps, and with level 0 alone the texture would
    // count as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    ready_ = true;
    return true;
}

// Frees GL objects while the context is current. Clearing ready_ at the end makes a second call,
// such as the one from the destructor, do nothing.
void GLRenderer::Shutdown() {
    if (!ready_) return;
    meshes_.clear();
    textures_.clear();
    // A plain pointer into litVariants_, so it is dropped before the map frees what it points to.
    lit_ = nullptr;
    litVariants_.clear();
    sky_.reset();
    particle_.reset();
    simple_.reset();
    GLuint vaos[] = {emptyVao_, particleVao_, simpleVao_};
    glDeleteVertexArrays(3, vaos);
    GLuint bufs[] = {instanceVbo_, particleVbo_, simpleVbo_};
    glDeleteBuffers(3, bufs);
    glDeleteTextures(1, &whiteTexture_);
    ready_ = false;
}

// Returns the GPU copy of a mesh, uploading it when it is new or its version has changed. A
// changed mesh keeps its GL names and only gets new contents. The map owns the result, which stays
// valid until Purge or Shutdown erases it.
GLRenderer::GpuMesh* GLRenderer::MeshFor(const std::shared_ptr<Mesh>& mesh) {
    auto& slot = meshes_[mesh->id()];
    if (slot && slot->version == mesh->version()) return slot.get();
    if (!slot) {
        slot = std::make_unique<GpuMesh>();
        glGenVertexArrays(1, &slot->vao);
        glGenBuffers(1, &slot->vbo);
        glGenBuffers(1, &slot->ebo);
    }
    GpuMesh& g = *slot;
    g.owner = mesh;
    g.version = mesh->version();
    g.mode = mesh->topology == MeshTopology::Lines ? GL_LINES : GL_TRIANGLES;
    // Interleaved: position 3, normal 3, colour 4, uv 2.
    const size_t n = mesh->vertices.size();
    scratch_.resize(n * 12);
    for (size_t i = 0; i < n; ++i) {
        float* v = &scratch_[i * 12];
        const Vector3& p = mesh->vertices[i];
        // Attribute arrays may be shorter than the vertices; the rest get an up normal, white and
        // a zero uv.
        Vector3 nn = i < mesh->normals.size() ? mesh->normals[i] : Vector3::up();
        Color c = i < mesh->colors.size() ? mesh->colors[i] : Color::white();
        Vector2 uv = i < mesh->uv.size() ? mesh->uv[i] : Vector2{};
        v[0] = p.x, v[1] = p.y, v[2] = p.z, v[3] = nn.x, v[4] = nn.y, v[5] = nn.z;
        v[6] = c.r, v[7] = c.g, v[8] = c.b, v[9] = c.a, v[10] = uv.x, v[11] = uv.y;
    }
    // Indices out of range would read past the buffer: drop those triangles.
    std::vector<std::uint32_t> idx;
    idx.reserve(mesh->indices.size());
    const size_t per = g.mode == GL_LINES ? 2 : 3;
    // Steps by whole primitives, so leftover indices at the end are dropped: of seven triangle
    // indices, six are looked at.
    for (size_t i = 0; i + per <= mesh->indices.size(); i += per) {
        bool ok = true;
        for (size_t k = 0; k < per; ++k) ok = ok && mesh->indices[i + k] < n;
        if (ok) idx.insert(idx.end(), mesh->indices.begin() + static_cast<long>(i), mesh->indices.begin() + static_cast<long>(i + per));
    }
    if (idx.size() != mesh->indices.size())
        Log::Warning(Format("GL: mesh \"{0}\" has indices past its {1} vertices; those faces are not drawn", mesh->name, n));
    g.indexCount = static_cast<GLsizei>(idx.size());

    // The vertex array records the element buffer binding and the attribute pointers made below,
    // so it has to be bound first.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)), scratch_.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)), idx.data(), GL_STATIC_DRAW);
    const GLsizei stride = 12 * sizeof(float);
    glEnableVertexAttribArray(0);
    // Each pointer also captures the array buffer bound at this moment, which is the mesh's own.
    // Offsets in floats are 0, 3, 6 and 10, matching the packing above.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(10 * sizeof(float)));
    // Per-instance attributes come from the shared instance buffer; their
    // offsets are set for each draw.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // Enabling and divisor belong to the vertex array, so setting them once here is enough;
    // DrawBatches supplies only the pointers.
    for (int k = 0; k < 5; ++k) {
        glEnableVertexAttribArray(static_cast<GLuint>(4 + k));
        glVertexAttribDivisor(static_cast<GLuint>(4 + k), 1);
    }
    // Unbound so that a later element buffer binding cannot change this mesh.
    glBindVertexArray(0);
    return slot.get();
}

// Returns a GL name and leaves the binding to the caller: a cached texture is not bound here,
// while an upload leaves it bound to the active unit.
unsigned GLRenderer::TextureFor(const std::shared_ptr<Texture>& tex) {
    if (!tex) return whiteTexture_;
    auto& slot = textures_[tex->id()];
    if (slot && slot->version == tex->version()) return slot->id;
    if (!slot) {
        slot = std::make_unique<GpuTexture>();
        glGenTextures(1, &slot->id);
    }
    slot->owner = tex;
    slot->version = tex->version();
    glBindTexture(GL_TEXTURE_2D, slot->id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Only level 0 is uploaded, so the filters below must be ones that need no mipmaps.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->width(), tex->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, tex->pixels().data());
    // Filter and wrap are read only during an upload, so a change to them shows once the version
    // changes too.
    GLint filter = tex->filterPoint ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    GLint wrap = tex->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return slot->id;
}

void GLRenderer::Purge() {
    // Free GPU copies of meshes and textures nobody holds any more.
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        // Erasing the entry runs the GpuMesh destructor, which deletes the GL objects; erase
        // returns the next valid iterator.
        if (it->second->owner.expired()) it = meshes_.erase(it);
        else ++it;
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second->owner.expired()) it = textures_.erase(it);
        else ++it;
    }
}

// [SECTION] frames and cameras (lights, clear, the draw order)
void GLRenderer::RenderEmpty(int width, int height, Color c) {
    glViewport(0, 0, width, height);
    // glClear obeys the scissor box, so a box left on would leave part of the window uncleared.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(c.r, c.g, c.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    stats_ = {};
    stats_.drawCalls = 0;
}

void GLRenderer::RenderScene(int width, int height) {
    stats_ = {};
    if (!ready_ || width <= 0 || height <= 0) return;
    ++frameNumber_;
    // Runs before any camera draws, so pointers from MeshFor stay good for the rest of the frame.
    if (frameNumber_ % 120 == 0) Purge();
    std::vector<Camera*> cams = Camera::allCameras();
    // Cameras with a lower depth draw first and higher ones paint over them; the stable sort keeps
    // equal depths in list order.
    std::stable_sort(cams.begin(), cams.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    glDisable(GL_SCISSOR_TEST);
    // With no camera the window is still cleared, so it does not show stale contents.
    if (cams.empty()) {
        Color c = RenderSettings::fogColor;
        glViewport(0, 0, width, height);
        glClearColor(c.r, c.g, c.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    for (const Camera* cam : cams) DrawCamera(*cam, width, height);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    glUseProgram(0);
}

// Builds a variant of the lit program on first use and keeps it. Bit i of the key switches on
// entry i of kLitVariantDefines, so key 5 defines entries 0 and 2. UseMaterial composes the keys,
// and its bits must stay in step with that table.
GLRenderer::Program* GLRenderer::LitVariant(unsigned key) {
    auto& slot = litVariants_[key];
    if (slot) return slot.get();
    std::string preamble = "#version 330 core\n";
    for (unsigned bit = 0; bit < std::size(gl_shaders::kLitVariantDefines); ++bit)
        if (key & (1u << bit)) preamble += Format("#define {0} 1\n", gl_shaders::kLitVariantDefines[bit]);
    slot = Program::Build(gl_shaders::kLitVertex, gl_shaders::kLitFragment, Format("lit {0}", key).c_str(), preamble.c_str());
    if (!slot) {
        // A variant GL refuses falls back on the plain one (built in Init).
        litVariants_.erase(key);
        // The empty slot had to be erased first, because SetFogUniforms dereferences each entry of
        // the map.
        return lit_;
    }
    return slot.get();
}

// Finds the Program behind a GL name to use its location cache; an unknown name does nothing. The
// program must already be in use, since glUniform writes to the current one.
void GLRenderer::SetFogUniforms(unsigned program, bool enabled) {
    Program* p = particle_ && program == particle_->id ? particle_.get() : simple_ && program == simple_->id ? simple_.get() : nullptr;
    for (auto& [key, variant] : litVariants_)
        if (variant->id == program) p = variant.get();
    if (!p) return;
    // 0 means no fog, 1 linear, 2 exponential and 3 exponential squared, whatever the order of the
    // enum.
    int mode = 0;
    if (enabled && RenderSettings::fog) {
        mode = RenderSettings::fogMode == FogMode::Linear ? 1 : RenderSettings::fogMode == FogMode::Exponential ? 2 : 3;
    }
    glUniform1i((*p)["uFogMode"], mode);
    glUniform3f((*p)["uFogParams"], RenderSettings::fogStartDistance, RenderSettings::fogEndDistance,
                RenderSettings::fogDensity);
    Rgb((*p)["uFogColor"], RenderSettings::fogColor);
}

// Draws the scene for one camera: collects view and lights into a Frame, clears the camera's
// rectangle, plans the batches and draws them in an order that blending and depth depend on.
// Statistics add up over cameras, since RenderScene resets them once a frame.
void GLRenderer::DrawCamera(const Camera& cam, int fbW, int fbH) {
    Frame f;
    // The camera's aspect follows its part of the framebuffer.
    int vx = static_cast<int>(std::lround(cam.rect.x * float(fbW)));
    int vy = static_cast<int>(std::lround(cam.rect.y * float(fbH)));
    // The camera rectangle is given as fractions of the framebuffer. At least one pixel each way
    // keeps the aspect division away from zero.
    int vw = std::max(1, static_cast<int>(std::lround(cam.rect.width * float(fbW))));
    int vh = std::max(1, static_cast<int>(std::lround(cam.rect.height * float(fbH))));
    float aspect = float(vw) / float(vh);
    f.view = cam.worldToCameraMatrix();
    f.proj = cam.orthographic
                 ? Matrix4x4::Orthographic(cam.orthographicSize, aspect, cam.nearClipPlane, cam.farClipPlane)
                 : Matrix4x4::Perspective(cam.fieldOfView, aspect, cam.nearClipPlane, cam.farClipPlane);
    // Read from right to left: world to view, then view to clip space.
    f.viewProj = f.proj * f.view;
    const Transform* ct = cam.transform();
    f.camPos = ct->position();
    f.camRight = ct->right();
    f.camUp = ct->up();
    f.camForward = ct->forward();
    f.cullingMask = cam.cullingMask;
    DrawPlanner::ExtractPlanes(f.viewProj, f.planes);

    // Lights: the strongest directional light; point lights nearest first.
    const Light* sun = nullptr;
    std::vector<std::pair<float, const Light*>> points;
    for (const Light* l : Light::All()) {
        // The camera's culling mask picks lights by their object's layer, as it does for particles
        // and labels.
        if (!(cam.cullingMask & (1 << l->gameObject()->layer))) continue;
        if (l->type == LightType::Directional) {
            // The strict comparison lets the first of two equally strong lights win.
            if (!sun || l->intensity > sun->intensity) sun = l;
        } else if (l->range > 0 && l->intensity > 0) {
            Vector3 p = l->transform()->position();
            // Distance to the edge of the light's reach, negative inside it. A light 10 away with
            // range 4 scores 6 and goes before one 7 away with range 0.5, which scores 6.5.
            float d = Vector3::Distance(p, f.camPos) - l->range;
            // A light whose range lies outside the view is left out, so it does not use up one of
            // the few slots.
            if (DrawPlanner::BoxVisible(f.planes, {p, {l->range, l->range, l->range}})) points.push_back({d, l});
        }
    }
    std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (sun) {
        f.lightDir = sun->transform()->forward().normalized();
        f.lightColor = {sun->color.r * sun->intensity, sun->color.g * sun->intensity, sun->color.b * sun->intensity, 1};
    }
    // Only the nearest lights fit. A light's position in these arrays is also its bit number in
    // the batches' light masks.
    f.pointCount = std::min<int>(kMaxPointLights, static_cast<int>(points.size()));
    for (int i = 0; i < f.pointCount; ++i) {
        const Light* l = points[static_cast<size_t>(i)].second;
        Vector3 p = l->transform()->position();
        f.pointPosRange[i] = {p.x, p.y, p.z, l->range};
        f.pointColor[i] = {l->color.r * l->intensity, l->color.g * l->intensity, l->color.b * l->intensity, 1};
    }

    glViewport(vx, vy, vw, vh);
    // glClear ignores the viewport, so the scissor box is what confines the clear to this camera's
    // rectangle.
    glEnable(GL_SCISSOR_TEST);
    glScissor(vx, vy, vw, vh);
    // Clearing also obeys the write masks, so both must be open before the clear below.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    switch (cam.clearFlags) {
        case CameraClearFlags::Skybox:
        case CameraClearFlags::SolidColor: {
            Color c = cam.backgroundColor;
            glClearColor(c.r, c.g, c.b, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        }
        // Keeps the colours of earlier cameras and forgets their depth, so this camera draws over
        // them.
        case CameraClearFlags::Depth:
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::Nothing:
            break;
    }
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Front faces wind clockwise here, the reverse of GL's default.
    glFrontFace(GL_CW);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);

    // Opaque near to far, then the sky behind them at the far depth (only
    // the pixels nothing covered), then lines and transparent far to near.
    planner_->lightSpheres.clear();
    // Must come before Plan, and in the same order as pointPosRange, so that bit i of a batch's
    // mask means light i.
    for (int i = 0; i < f.pointCount; ++i) planner_->lightSpheres.push_back(f.pointPosRange[i]);
    planner_->Plan(cam, aspect, frameNumber_);
    // One upload serves both the opaque and the transparent batches, whose offsets point into the
    // same buffer.
    UploadInstances();
    SetLitUniforms(f);
    DrawBatches(planner_->opaque());
    if (cam.clearFlags == CameraClearFlags::Skybox) DrawSky(f);
    DrawLines(f);
    // Starts a new pass, so each lit variant takes the frame's uniforms afresh at its next use.
    SetLitUniforms(f);
    DrawBatches(planner_->transparent(), true);
    const DrawPlanner::Stats& ps = planner_->stats();
    stats_.culled += ps.culled;
    stats_.chunks += ps.chunks;
    stats_.chunkRebuilds += ps.rebuilt;
    stats_.merged += ps.merged;
    DrawParticles(f);
    DrawLabels(f);
    // It points at the local f, so it must not outlast this call.
    litFrame_ = nullptr;
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// [SECTION] sky, instances and lit meshes
void GLRenderer::DrawSky(const Frame& f) {
    glUseProgram(sky_->id);
    // The inverse takes a screen position back into the world, which gives the sky a view
    // direction for each pixel.
    Matrix4x4 inv = f.viewProj.Inverse();
    glUniformMatrix4fv((*sky_)["uInvViewProj"], 1, GL_FALSE, inv.m);
    glUniform3f((*sky_)["uCamPos"], f.camPos.x, f.camPos.y, f.camPos.z);
    Rgb((*sky_)["uTop"], RenderSettings::skyTopColor);
    Rgb((*sky_)["uHorizon"], RenderSettings::skyHorizonColor);
    // At the far depth with the depth test on: only where nothing was drawn.
    glDepthMask(GL_FALSE);
    // LEQUAL matters here: a fragment at the far depth of 1 has to pass against a cleared depth of
    // 1, which LESS would refuse.
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glBindVertexArray(emptyVao_);
    // One triangle without any attributes, so the vertex shader can tell its corners apart only by
    // their index.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

void GLRenderer::UploadInstances() {
    const std::vector<float>& data = planner_->instanceData();
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // Allocating with no data first lets the driver hand out new storage while draws of an earlier
    // camera may still read the old one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), nullptr, GL_STREAM_DRAW);
    if (!data.empty())
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data());
}

void GLRenderer::SetLitUniforms(const Frame& f) {
    // The frame's uniforms go to each variant when it is first used in this pass.
    litFrame_ = &f;
    // A new number makes the pass stored in each variant stale; UseMaterial sees the difference
    // and uploads then. The Frame must stay alive until the pass is drawn.
    ++litPass_;
}

// Writes to the current program, so p must be in use already. Everything here is the same for all
// materials in a pass.
void GLRenderer::UploadLitFrame(Program& p, const Frame& f) {
    glUniformMatrix4fv(p["uViewProj"], 1, GL_FALSE, f.viewProj.m);
    glUniform3f(p["uCamPos"], f.camPos.x, f.camPos.y, f.camPos.z);
    glUniform3f(p["uLightDir"], f.lightDir.x, f.lightDir.y, f.lightDir.z);
    Rgb(p["uLightColor"], f.lightColor);
    Rgb(p["uAmbSky"], RenderSettings::ambientSkyColor, RenderSettings::ambientIntensity);
    Rgb(p["uAmbGround"], RenderSettings::ambientGroundColor, RenderSettings::ambientIntensity);
    Rgb(p["uRimColor"], RenderSettings::rimColor);
    glUniform1f(p["uRimPower"], RenderSettings::rimPower);
    // The sampler reads texture unit 0, the unit UseMaterial binds to.
    glUniform1i(p["uTex"], 0);
    SetFogUniforms(p.id, true);
}

void GLRenderer::UploadPointLights(Program& p, const Frame& f, std::uint32_t lights) {
    // Only the lights that reach the draw (bits of the frame's lights).
    float pr[kMaxPointLights * 4], pc[kMaxPointLights * 3];
    // Packs the chosen lights without gaps: a mask of binary 101 puts light 0 in slot 0 and light
    // 2 in slot 1, with a count of 2.
    int n = 0;
    for (int i = 0; i < f.pointCount; ++i) {
        if (!(lights & (1u << i))) continue;
        pr[n * 4] = f.pointPosRange[i].x;
        pr[n * 4 + 1] = f.pointPosRange[i].y;
        pr[n * 4 + 2] = f.pointPosRange[i].z;
        pr[n * 4 + 3] = f.pointPosRange[i].w;
        pc[n * 3] = f.pointColor[i].r;
        pc[n * 3 + 1] = f.pointColor[i].g;
        pc[n * 3 + 2] = f.pointColor[i].b;
        ++n;
    }
    glUniform1i(p["uPointCount"], n);
    if (n > 0) {
        glUniform4fv(p["uPointPosRange"], n, pr);
        glUniform3fv(p["uPointColor"], n, pc);
    }
}

void GLRenderer::UseMaterial(const Material& m, std::uint32_t lights) {
    // The variant of the lit program for what this material's pixels do;
    // with point lights only if one reaches the draw.
    const bool points = litFrame_ && lights != 0 && !m.unlit;
    // Each feature is one bit, so materials alike in these respects share a program. A flat,
    // textured, lit material with no fog, specular or point lights and a rim power of 3 gives 1 +
    // 4 + 128 = 133. Unlit materials drop the bits that concern lighting.
    const unsigned key = (m.flatShading && !m.unlit ? 1u : 0u) | (m.unlit ? 2u : 0u) | (m.texture ? 4u : 0u) |
                         (m.doubleSided && !m.flatShading && !m.unlit ? 8u : 0u) |
                         (m.receiveFog && RenderSettings::fog ? 16u : 0u) | (m.specular > 0 && !m.unlit ? 32u : 0u) |
                         (points ? 64u : 0u) | (RenderSettings::rimPower == 3.f ? 128u : 0u);
    Program& p = *LitVariant(key);
    glUseProgram(p.id);
    // Frame uniforms are uploaded at most once per variant and pass, not for each material.
    if (p.pass != litPass_ && litFrame_) {
        UploadLitFrame(p, *litFrame_);
        p.pass = litPass_;
        // The same mask can mean other lights under another camera, so the recorded mask is made
        // invalid together with the pass.
        p.lights = ~0u;
    }
    // A variant built without point lights skips this upload altogether.
    if (points && p.lights != lights) {
        UploadPointLights(p, *litFrame_, lights);
        p.lights = lights;
    }
    Rgb(p["uEmission"], m.emission);
    glUniform1f(p["uRimStrength"], RenderSettings::rimStrength * m.rimStrength);
    glUniform1f(p["uSpecular"], m.specular);
    // Selected before TextureFor, which may bind a texture itself while uploading and would
    // otherwise disturb another unit.
    glActiveTexture(GL_TEXTURE0);
    if (m.texture) glBindTexture(GL_TEXTURE_2D, TextureFor(m.texture));
    else glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    // Set either way for each material, as the previous one may have left culling off.
    if (m.doubleSided) glDisable(GL_CULL_FACE);
    else glEnable(GL_CULL_FACE);
}

// Draws planned batches in the given order, one instanced call each. Blending and depth writes are
// set for the whole list and put back at the end. The instance data must have been uploaded
// before.
void GLRenderer::DrawBatches(const std::vector<DrawBatch>& batches, bool transparent) {
    if (batches.empty()) return;
    if (transparent) {
        glEnable(GL_BLEND);
        // Alpha gets its own factors so that coverage builds up: a source of 0.5 over an opaque 1
        // stays 1, where the colour factors would give 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Transparent surfaces are tested against depth but do not write it, so they cannot hide
        // one another.
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    MaterialState current;
    std::uint32_t currentLights = 0;
    // One bit for each light in the frame: a count of 3 gives binary 111.
    const std::uint32_t frameLights = litFrame_ && litFrame_->pointCount > 0 ? (1u << litFrame_->pointCount) - 1u : 0u;
    bool any = false;
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    for (const DrawBatch& b : batches) {
        // An upload in here binds other buffers and ends with no vertex array bound, so the mesh's
        // array is bound after this call.
        GpuMesh* g = MeshFor(b.mesh);
        if (!g || g->indexCount == 0) continue;
        MaterialState state = MaterialState::Of(*b.material);
        const std::uint32_t lights = b.lights & frameLights;
        // Neighbouring batches with equal state and lights skip the material set-up; any forces it
        // for the first batch drawn.
        if (!any || !(state == current) || lights != currentLights) {
            UseMaterial(*b.material, lights);
            current = state;
            currentLights = lights;
            any = true;
        }
        glBindVertexArray(g->vao);
        // The pointers below capture the buffer bound now, so it must be the instance buffer and
        // not a mesh's.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        const GLsizei stride = kInstanceFloats * sizeof(float);
        // GL 3.3 has no draw call with a base instance, so the batch's start goes into the
        // pointers. offset counts floats: offset 40 and k = 2 give (40 + 8) * 4 = 192 bytes.
        for (int k = 0; k < 5; ++k)
            glVertexAttribPointer(static_cast<GLuint>(4 + k), 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>((b.offset + static_cast<size_t>(k) * 4) * sizeof(float)));
        glDrawElementsInstanced(g->mode, g->indexCount, GL_UNSIGNED_INT, nullptr, b.count);
        ++stats_.drawCalls;
        ++stats_.meshDrawCalls;
        stats_.instances += b.count;
        // Line meshes count as draw calls and instances but add no triangles.
        if (g->mode == GL_TRIANGLES) stats_.triangles += (g->indexCount / 3) * b.count;
    }
    glBindVertexArray(0);
    // The last material may have been double-sided, which leaves culling off.
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// [SECTION] particles, lines and 3D labels
void GLRenderer::DrawParticles(const Frame& f) {
    // Particles of all visible systems go into one array, so at most two draw calls cover them.
    scratch_.clear();
    int additiveFrom = -1;
    // Blended discs first, then additive ones.
    for (int pass = 0; pass < 2; ++pass) {
        // Index of the first additive disc. After 30 blended and 10 additive discs it is 30, and
        // the total of 40 leaves 10 for the second draw.
        if (pass == 1) additiveFrom = static_cast<int>(scratch_.size() / 8);
        for (const ParticleSystem* ps : ParticleSystem::All()) {
            // Systems with a mesh for each particle are not drawn as discs.
            if (ps->renderMesh || ps->particles().empty() || ps->additive != (pass == 1)) continue;
            if (!(f.cullingMask & (1 << ps->gameObject()->layer))) continue;
            const bool local = ps->simulationSpace == ParticleSimulationSpace::Local;
            const Transform* t = ps->transform();
            for (const Particle& p : ps->particles()) {
                // Local particles are placed by the object's transform at draw time, so they
                // follow it as it moves.
                Vector3 w = local ? t->TransformPoint(p.position) : p.position;
                // A disc has a single size, so only the x scale counts; world particles ignore the
                // object's scale.
                float s = p.size * (local ? t->lossyScale().x : 1.f);
                scratch_.insert(scratch_.end(), {w.x, w.y, w.z, s, p.color.r, p.color.g, p.color.b, p.color.a});
            }
        }
    }
    const int total = static_cast<int>(scratch_.size() / 8);
    if (total == 0) return;
    stats_.particles += total;
    glUseProgram(particle_->id);
    Program& p = *particle_;
    glUniformMatrix4fv(p["uViewProj"], 1, GL_FALSE, f.viewProj.m);
    glUniform3f(p["uCamRight"], f.camRight.x, f.camRight.y, f.camRight.z);
    glUniform3f(p["uCamUp"], f.camUp.x, f.camUp.y, f.camUp.z);
    glUniform3f(p["uCamPos"], f.camPos.x, f.camPos.y, f.camPos.z);
    SetFogUniforms(particle_->id, true);
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)), scratch_.data(), GL_STREAM_DRAW);
    glDisable(GL_CULL_FACE);
    // Discs are hidden by the scene but write no depth, or the corners of one would cut into those
    // behind.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    auto draw = [&](int first, int count, bool additive) {
        if (count <= 0) return;
        glUniform1i(p["uAdditive"], additive ? 1 : 0);
        // Adding gives the same sum in any order, so additive discs need no sorting. Coming
        // second, they also are not covered by the blended ones.
        if (additive) glBlendFunc(GL_ONE, GL_ONE);
        else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Moves both attributes to the disc numbered first, at 8 floats apiece, since the draw
        // call itself starts at instance 0.
        for (int k = 0; k < 2; ++k)
            glVertexAttribPointer(static_cast<GLuint>(k), 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                                  reinterpret_cast<void*>((static_cast<size_t>(first) * 8 + static_cast<size_t>(k) * 4) * sizeof(float)));
        // Four strip vertices make one quad for each particle. The corners have no attributes, so
        // the shader spreads them along the camera's right and up vectors.
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, count);
        ++stats_.drawCalls;
    };
    draw(0, additiveFrom, false);
    draw(additiveFrom, total - additiveFrom, true);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
}

void GLRenderer::DrawLines(const Frame& f) {
    // Read without emptying the queue, so each camera draws the same lines; the frame-start
    // handler in RenderSystem clears them.
    const auto& lines = Lines::Pending();
    if (lines.empty()) return;
    scratch_.clear();
    for (const LineSegment& l : lines) {
        for (Vector3 p : {l.a, l.b})
            scratch_.insert(scratch_.end(), {p.x, p.y, p.z, l.color.r, l.color.g, l.color.b, l.color.a, 0.f, 0.f});
    }
    glUseProgram(simple_->id);
    Program& p = *simple_;
    glUniformMatrix4fv(p["uViewProj"], 1, GL_FALSE, f.viewProj.m);
    glUniform3f(p["uCamPos"], f.camPos.x, f.camPos.y, f.camPos.z);
    // The program is shared with DrawLabels, which sets this to 1, so it has to be set on each
    // use.
    glUniform1i(p["uHasTex"], 0);
    SetFogUniforms(simple_->id, true);
    glBindVertexArray(simpleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, simpleVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)), scratch_.data(), GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Two vertices for each segment.
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines.size() * 2));
    ++stats_.drawCalls;
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

void GLRenderer::DrawLabels(const Frame& f) {
    const auto& labels = TextLabel3D::All();
    if (labels.empty() || !font_ || !fontTexture_) return;
    const ImFont* font = static_cast<const ImFont*>(font_);
    // Dividing by the font size below needs a value above zero.
    const float fontSize = font->FontSize > 0 ? font->FontSize : 13.f;
    // Two runs: labels tested against the scene's depth, then those on top.
    for (int pass = 0; pass < 2; ++pass) {
        scratch_.clear();
        for (const TextLabel3D* label : labels) {
            if (label->text.empty() || label->drawOnTop != (pass == 1)) continue;
            if (!(f.cullingMask & (1 << label->gameObject()->layer))) continue;
            Vector3 origin = label->transform()->position();
            // Tests the label's origin alone, by the sign of its distance along the view
            // direction.
            if (Vector3::Dot(origin - f.camPos, f.camForward) <= 0) continue;  // behind the camera
            // World units per font pixel: size 0.5 with a 20 pixel font gives 0.025, so one line
            // is 0.5 units high.
            const float s = label->size / fontSize;
            const Color c = label->color;
            // Lines of text, each centred; the block centred on the origin.
            std::vector<std::string> lines = Split(label->text, '\n');
            const float blockH = fontSize * float(lines.size());
            for (size_t li = 0; li < lines.size(); ++li) {
                const std::string& line = lines[li];
                float width = 0;
                // A first walk measures the line, because its width must be known before the pen
                // can start half of it to the left.
                for (size_t i = 0; i < line.size();) {
                    const ImFontGlyph* g = font->FindGlyph(static_cast<ImWchar>(NextCodepoint(line, i)));
                    if (g) width += g->AdvanceX;
                }
                float pen = -width * 0.5f;
                // Heights count upwards from the origin. Two lines of a 20 pixel font give a block
                // of 40, with tops at 20 and 0.
                const float top = blockH * 0.5f - fontSize * float(li);
                for (size_t i = 0; i < line.size();) {
                    const ImFontGlyph* g = font->FindGlyph(static_cast<ImWchar>(NextCodepoint(line, i)));
                    // Skipped in the measuring walk as well, so the centring holds.
                    if (!g) continue;
                    if (g->Visible) {
                        auto corner = [&](float gx, float gy, float u, float v) {
                            // Glyph coordinates grow downwards while camUp points up, hence the
                            // subtraction. Building on the camera's axes is what turns the text to
                            // face it.
                            Vector3 p = origin + f.camRight * ((pen + gx) * s) + f.camUp * ((top - gy) * s);
                            scratch_.insert(scratch_.end(), {p.x, p.y, p.z, c.r, c.g, c.b, c.a, u, v});
                        };
                        // Six corners make two triangles that share a diagonal; the draw uses no
                        // index buffer.
                        corner(g->X0, g->Y0, g->U0, g->V0);
                        corner(g->X1, g->Y0, g->U1, g->V0);
                        corner(g->X1, g->Y1, g->U1, g->V1);
                        corner(g->X0, g->Y0, g->U0, g->V0);
                        corner(g->X1, g->Y1, g->U1, g->V1);
                        corner(g->X0, g->Y1, g->U0, g->V1);
                    }
                    // Also applies to glyphs with nothing to draw, such as spaces.
                    pen += g->AdvanceX;
                }
            }
        }
        if (scratch_.empty()) continue;
        glUseProgram(simple_->id);
        Program& p = *simple_;
        glUniformMatrix4fv(p["uViewProj"], 1, GL_FALSE, f.viewProj.m);
        glUniform3f(p["uCamPos"], f.camPos.x, f.camPos.y, f.camPos.z);
        glUniform1i(p["uHasTex"], 1);
        glUniform1i(p["uTex"], 0);
        // Labels on top of everything are drawn without fog, so distance does not fade them.
        SetFogUniforms(simple_->id, pass == 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, fontTexture_);
        glBindVertexArray(simpleVao_);
        glBindBuffer(GL_ARRAY_BUFFER, simpleVbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)), scratch_.data(), GL_STREAM_DRAW);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        // Without the depth test these labels show through the scene. It is switched on again
        // after the draw, because the next camera's work relies on it.
        if (pass == 1) glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Nine floats per vertex, as laid out for simpleVao_ in Init.
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(scratch_.size() / 9));
        ++stats_.drawCalls;
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        glDepthMask(GL_TRUE);
        glBindVertexArray(0);
    }
}

}  // namespace platform
