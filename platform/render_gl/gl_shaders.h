#pragma once
// GLSL 3.30 sources of the renderer's programs.
namespace platform::gl_shaders {

// Shared fog: 0 off, 1 linear, 2 exponential, 3 exponential squared.
#define MEWLARK_FOG_GLSL                                                          \
    "uniform int uFogMode;\n"                                                     \
    "uniform vec3 uFogParams;\n" /* start, end, density */                        \
    "uniform vec3 uFogColor;\n"                                                   \
    "vec3 applyFog(vec3 c, float d) {\n"                                          \
    "  float f = 1.0;\n"                                                          \
    "  if (uFogMode == 1) f = clamp((uFogParams.y - d) / max(uFogParams.y - uFogParams.x, 1e-4), 0.0, 1.0);\n" \
    "  else if (uFogMode == 2) f = exp(-uFogParams.z * d);\n"                     \
    "  else if (uFogMode == 3) { float x = uFogParams.z * d; f = exp(-x * x); }\n" \
    "  return mix(uFogColor, c, f);\n"                                            \
    "}\n"

// Lit meshes, one instance per renderer: placement and colour per instance.
// Built in variants, one per material state that changes the work a pixel
// does (see kLitVariantDefines): each variant compiles only its own path, so
// a software rasteriser runs no branch it does not need.
//   FLAT        face normals from the surface's slopes (no vertex normal)
//   UNLIT       the base colour only
//   TEX         times the texture
//   DOUBLE      back faces lit as front faces
//   FOG         distance fog
//   SPECULAR    a highlight of the directional light
//   POINTS      the point lights (uPointCount of them)
//   RIM_CUBE    the rim light's power is 3 (a product instead of pow)
inline const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUV;
layout(location = 4) in vec4 iM0;
layout(location = 5) in vec4 iM1;
layout(location = 6) in vec4 iM2;
layout(location = 7) in vec4 iM3;
layout(location = 8) in vec4 iColor;
uniform mat4 uViewProj;
out vec3 vWorld;
#if !defined(FLAT) && !defined(UNLIT)
out vec3 vNormal;
#endif
out vec4 vColor;
#ifdef TEX
out vec2 vUV;
#endif
void main() {
  vec4 wp = mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0);
  vWorld = wp.xyz;
#if !defined(FLAT) && !defined(UNLIT)
  // The cofactor matrix turns normals as the inverse transpose does, up to
  // a scale (the determinant, whose sign is put back): no inverse a vertex.
  vec3 c0 = iM0.xyz, c1 = iM1.xyz, c2 = iM2.xyz;
  mat3 cof = mat3(cross(c1, c2), cross(c2, c0), cross(c0, c1));
  vNormal = normalize(cof * aNormal) * (dot(c0, cross(c1, c2)) < 0.0 ? -1.0 : 1.0);
#endif
  vColor = aColor * iColor;
#ifdef TEX
  vUV = aUV;
#endif
  gl_Position = uViewProj * wp;
}
)";

inline const char* kLitFragment = MEWLARK_FOG_GLSL R"(
in vec3 vWorld;
#if !defined(FLAT) && !defined(UNLIT)
in vec3 vNormal;
#endif
in vec4 vColor;
#ifdef TEX
in vec2 vUV;
uniform sampler2D uTex;
#endif
uniform vec3 uCamPos;
uniform vec3 uLightDir;    // direction the light travels
uniform vec3 uLightColor;  // colour times intensity (black: no directional light)
uniform vec3 uAmbSky;
uniform vec3 uAmbGround;
uniform int uPointCount;
uniform vec4 uPointPosRange[8];
uniform vec3 uPointColor[8];
uniform vec3 uEmission;
uniform vec3 uRimColor;
uniform float uRimStrength;
uniform float uRimPower;
uniform float uSpecular;
out vec4 fragColor;
void main() {
  vec4 base = vColor;
#ifdef TEX
  base *= texture(uTex, vUV);
#endif
  vec3 toCam = uCamPos - vWorld;
  float camDist = length(toCam);
#ifdef UNLIT
  vec3 col = base.rgb;
#else
  vec3 v = toCam / max(camDist, 1e-5);
#ifdef FLAT
  // Face normal from the surface's screen-space slopes: the low-poly look.
  vec3 n = normalize(cross(dFdy(vWorld), dFdx(vWorld)));
  if (dot(n, v) < 0.0) n = -n;
#else
  vec3 n = normalize(vNormal);
#ifdef DOUBLE
  if (!gl_FrontFacing) n = -n;
#endif
#endif
  vec3 l = -uLightDir;
  // Wrapped diffuse: soft terminators for a pastel look.
  float wrap = clamp((dot(n, l) + 0.3) / 1.3, 0.0, 1.0);
  vec3 light = mix(uAmbGround, uAmbSky, n.y * 0.5 + 0.5) + uLightColor * wrap;
#ifdef POINTS
  for (int i = 0; i < uPointCount; ++i) {
    vec3 d = uPointPosRange[i].xyz - vWorld;
    float dist = length(d);
    float x = clamp(dist / max(uPointPosRange[i].w, 1e-4), 0.0, 1.0);
    float att = (1.0 - x * x) * (1.0 - x * x);
    float nd = clamp((dot(n, d / max(dist, 1e-4)) + 0.25) / 1.25, 0.0, 1.0);
    light += uPointColor[i] * att * nd;
  }
#endif
  vec3 col = base.rgb * light;
#ifdef SPECULAR
  vec3 h = normalize(l + v);
  col += uLightColor * pow(max(dot(n, h), 0.0), 24.0) * uSpecular;
#endif
#ifdef RIM_CUBE
  float rimBase = 1.0 - clamp(dot(n, v), 0.0, 1.0);
  float rim = rimBase * rimBase * rimBase * uRimStrength;
#else
  float rim = pow(1.0 - clamp(dot(n, v), 0.0, 1.0), uRimPower) * uRimStrength;
#endif
  col += uRimColor * rim * (0.4 + 0.6 * wrap);
#endif
  col += uEmission;
#ifdef FOG
  col = applyFog(col, camDist);
#endif
  fragColor = vec4(col, base.a);
}
)";

// The defines of a lit variant, by bit of its key.
inline const char* const kLitVariantDefines[] = {"FLAT", "UNLIT", "TEX", "DOUBLE", "FOG", "SPECULAR", "POINTS", "RIM_CUBE"};

// Sky gradient drawn behind everything: a full-screen triangle.
inline const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
uniform vec3 uTop;
uniform vec3 uHorizon;
out vec4 fragColor;
void main() {
  vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - uCamPos);
  float t = clamp(dir.y, 0.0, 1.0);
  vec3 c = mix(uHorizon, uTop, pow(t, 0.65));
  if (dir.y < 0.0) c = mix(uHorizon, uHorizon * 0.96, clamp(-dir.y * 3.0, 0.0, 1.0));
  fragColor = vec4(c, 1.0);
}
)";

// Camera-facing soft discs, one instance per particle.
inline const char* kParticleVertex = R"(#version 330 core
layout(location = 0) in vec4 iPosSize;
layout(location = 1) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uCamRight;
uniform vec3 uCamUp;
out vec2 vCorner;
out vec4 vColor;
out vec3 vWorld;
void main() {
  vec2 c = vec2((gl_VertexID & 1) == 1 ? 1.0 : -1.0, (gl_VertexID & 2) == 2 ? 1.0 : -1.0);
  vec3 wp = iPosSize.xyz + (uCamRight * c.x + uCamUp * c.y) * (iPosSize.w * 0.5);
  vCorner = c;
  vColor = iColor;
  vWorld = wp;
  gl_Position = uViewProj * vec4(wp, 1.0);
}
)";

inline const char* kParticleFragment = "#version 330 core\n" MEWLARK_FOG_GLSL R"(
in vec2 vCorner;
in vec4 vColor;
in vec3 vWorld;
uniform vec3 uCamPos;
uniform int uAdditive;
out vec4 fragColor;
void main() {
  float d = length(vCorner);
  if (d > 1.0) discard;
  float a = vColor.a * smoothstep(1.0, 0.55, d);
  vec3 c = vColor.rgb * (1.05 - 0.25 * d);
  if (uAdditive == 1) {
    // Added light fades with the fog instead of turning into fog colour.
    float f = length(applyFog(vec3(1.0), length(uCamPos - vWorld)) - uFogColor) / max(length(vec3(1.0) - uFogColor), 1e-3);
    fragColor = vec4(c * a * clamp(f, 0.0, 1.0), 1.0);
  } else {
    fragColor = vec4(applyFog(c, length(uCamPos - vWorld)), a);
  }
}
)";

// Unlit coloured lines and textured quads (3D labels), fogged.
inline const char* kSimpleVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUV;
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vUV;
out vec3 vWorld;
void main() {
  vColor = aColor;
  vUV = aUV;
  vWorld = aPos;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

inline const char* kSimpleFragment = "#version 330 core\n" MEWLARK_FOG_GLSL R"(
in vec4 vColor;
in vec2 vUV;
in vec3 vWorld;
uniform vec3 uCamPos;
uniform int uHasTex;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
  vec4 c = vColor;
  if (uHasTex == 1) c *= texture(uTex, vUV);
  if (c.a <= 0.003) discard;
  fragColor = vec4(applyFog(c.rgb, length(uCamPos - vWorld)), c.a);
}
)";

#undef MEWLARK_FOG_GLSL

}  // namespace platform::gl_shaders
