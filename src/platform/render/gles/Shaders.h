#pragma once

namespace Engine::Gles::Shaders {

// Attribute locations shared by the mesh programs and the vertex arrays of the mesh cache.
inline constexpr unsigned kPosition = 0;
inline constexpr unsigned kNormal = 1;
inline constexpr unsigned kUv = 2;
inline constexpr unsigned kModel = 3;   // four columns: 3…6, one per instance
inline constexpr unsigned kColor = 7;   // per vertex: bent skinned meshes, particles, lines and UI
inline constexpr unsigned kBones = 8;   // skinned meshes, read by the skin program: four bone indices,
inline constexpr unsigned kWeights = 9; // their four weights,
inline constexpr unsigned kSlot = 10;   // and the material slot

/// Meshes drawn instanced, lit by one directional light with hemisphere ambient (the sky's colour on
/// faces turned up, the ground's bounce on faces turned down, blended by the normal's height) and a
/// cascaded shadow map, or unlit in their colour. Colours arrive linear (the renderer converts the
/// materials' and the light's sRGB colours); light adds up in linear space and the result is encoded to
/// sRGB for the 8-bit target. A rigid mesh takes its material's colour (uColor); a skinned mesh, bent
/// into the world by the skin program beforehand, brings a colour per vertex (uVertexColors).
inline constexpr const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec4 uColor;
uniform int uVertexColors;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vColor = uVertexColors == 1 ? aColor : uColor;
    vec4 world = model * vec4(aPosition, 1.0);
    mat3 m = mat3(model);
    // The cofactor matrix keeps normals right under non-uniform scale without an inverse.
    mat3 cofactor = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    float handedness = dot(m[0], cross(m[1], m[2])) < 0.0 ? -1.0 : 1.0;
    vWorld = world.xyz;
    vNormal = cofactor * aNormal * handedness;
    gl_Position = uViewProjection * world;
}
)";

inline constexpr const char* kMeshFragment = R"(#version 300 es
precision highp float;
precision highp sampler2DArrayShadow;
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
uniform vec3 uEmission;
uniform int uLit;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform float uShadowStrength;
uniform vec3 uCameraPosition;
uniform vec3 uCameraForward;
uniform int uCascades;
uniform float uCascadeSplit;
uniform float uShadowDistance;
uniform mat4 uShadowMatrix[2];
uniform float uShadowTexel[2];
uniform sampler2DArrayShadow uShadowMap;
out vec4 fragColor;

float ShadowVisibility(vec3 n, float ndl) {
    // Surfaces turned away from the light get no direct light to shade: no taps needed.
    if (uCascades == 0 || ndl <= 0.0) {
        return 1.0;
    }
    float depth = dot(vWorld - uCameraPosition, uCameraForward);
    if (depth > uShadowDistance) {
        return 1.0;
    }
    int cascade = (uCascades > 1 && depth > uCascadeSplit) ? 1 : 0;
    float texel = uShadowTexel[cascade];
    // Normal offset against acne, larger where the light grazes the surface.
    vec3 p = vWorld + n * texel * (1.5 + 2.0 * (1.0 - ndl));
    vec4 s = uShadowMatrix[cascade] * vec4(p, 1.0);
    if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) {
        return 1.0;
    }
    float layer = float(cascade);
    // Slope-scaled depth bias: where the light grazes the surface one shadow texel spans more depth, so
    // the comparison needs more slack there; facing the light, little enough that contact shadows stay.
    float slope = sqrt(max(1.0 - ndl * ndl, 0.0)) / max(ndl, 0.05);
    float reference = s.z - 0.0008 - 0.0006 * min(slope, 4.0);
    vec2 texelUv = vec2(1.0 / float(textureSize(uShadowMap, 0).x));
    // Percentage-closer filtering: each tap is a hardware depth compare filtered over 2 x 2 texels;
    // four taps one texel off the centre on the diagonals tile 4 x 4 texels evenly, a soft penumbra
    // whose weights fall off the same way in every direction (an uneven kernel leaves a plaid of
    // light and dark texels inside small shadows).
    float sum = texture(uShadowMap, vec4(s.xy + texelUv * vec2(-1.0, -1.0), layer, reference));
    sum += texture(uShadowMap, vec4(s.xy + texelUv * vec2(1.0, -1.0), layer, reference));
    sum += texture(uShadowMap, vec4(s.xy + texelUv * vec2(-1.0, 1.0), layer, reference));
    sum += texture(uShadowMap, vec4(s.xy + texelUv * vec2(1.0, 1.0), layer, reference));
    float visibility = sum * 0.25;
    float fade = smoothstep(uShadowDistance * 0.85, uShadowDistance, depth);
    return mix(visibility, 1.0, fade);
}

vec3 ToSrgb(vec3 linear) {
    return pow(clamp(linear, 0.0, 1.0), vec3(1.0 / 2.2));
}

void main() {
    if (uLit == 0) {
        fragColor = vec4(ToSrgb(vColor.rgb + uEmission), vColor.a);
        return;
    }
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) {
        n = -n;
    }
    vec3 l = -uLightDirection;
    float ndl = max(dot(n, l), 0.0);
    float visibility = mix(1.0, ShadowVisibility(n, ndl), uShadowStrength);
    vec3 v = normalize(uCameraPosition - vWorld);
    vec3 h = normalize(l + v);
    float specular = pow(max(dot(n, h), 0.0), 24.0) * 0.15 * ndl;
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, 0.5 + 0.5 * n.y);
    vec3 lit = vColor.rgb * (ambient + uLightColor * ndl * visibility) +
               uLightColor * specular * visibility + uEmission;
    fragColor = vec4(ToSrgb(lit), vColor.a);
}
)";

/// Depth only, for the shadow map (skinned meshes arrive bent, as in the mesh program).
inline constexpr const char* kDepthVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
uniform mat4 uViewProjection;
void main() {
    gl_Position = uViewProjection * mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0);
}
)";

// Depth is written without any shader output, but GL ES links a program only with a fragment stage
// present.
inline constexpr const char* kDepthFragment = R"(#version 300 es
precision mediump float;
void main() {}
)";

/// Bends a skinned mesh into the world once a frame, each vertex once, nothing rasterised: its outputs
/// are captured (transform feedback) in the order of kSkinOutputs, which is the layout of a mesh cache
/// vertex, so that the shadow and scene passes draw the result as a rigid mesh. Each vertex is moved by
/// up to four of uBones (linear blend; three rows of an affine matrix per bone, fewer fetches to compile
/// and run than a mat4) and coloured by the material of its slot.
inline constexpr int kMaxBones = 16;
inline constexpr int kMaxSlots = 8;
inline constexpr const char* kSkinVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 8) in vec4 aBones;
layout(location = 9) in vec4 aWeights;
layout(location = 10) in float aSlot;
uniform vec4 uBones[48];
uniform vec4 uSlotColors[8];
uniform vec4 uSlotBaseColors[2];
uniform vec3 uTintOrigin;
uniform float uTintReach;
out vec3 vPosition;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
    // Each bone is the three rows of its affine matrix; the weighted rows blend the bones.
    ivec4 b = ivec4(aBones) * 3;
    vec4 r0 = uBones[b.x] * aWeights.x + uBones[b.y] * aWeights.y + uBones[b.z] * aWeights.z +
              uBones[b.w] * aWeights.w;
    vec4 r1 = uBones[b.x + 1] * aWeights.x + uBones[b.y + 1] * aWeights.y + uBones[b.z + 1] * aWeights.z +
              uBones[b.w + 1] * aWeights.w;
    vec4 r2 = uBones[b.x + 2] * aWeights.x + uBones[b.y + 2] * aWeights.y + uBones[b.z + 2] * aWeights.z +
              uBones[b.w + 2] * aWeights.w;
    vec4 p = vec4(aPosition, 1.0);
    vPosition = vec3(dot(r0, p), dot(r1, p), dot(r2, p));
    vNormal = vec3(dot(r0.xyz, aNormal), dot(r1.xyz, aNormal), dot(r2.xyz, aNormal));
    vUv = aUv;
    int slot = int(aSlot + 0.5);
    vColor = uSlotColors[slot];
    // The skin's tint spreads from its origin: beyond its reach the skin keeps its own colour.
    if (slot < 2 && uTintReach >= 0.0) {
        float spread = 1.0 - smoothstep(uTintReach - 0.15, uTintReach, distance(vPosition, uTintOrigin));
        vColor = mix(uSlotBaseColors[slot], vColor, spread);
    }
    gl_Position = vec4(vPosition, 1.0);
}
)";

inline constexpr const char* kSkinFragment = R"(#version 300 es
precision mediump float;
out vec4 fragColor;
void main() {
    fragColor = vec4(0.0);
}
)";

/// The skin program's captured outputs: position, normal, uv and colour, as a mesh cache vertex holds them.
inline constexpr const char* kSkinOutputs[] = {"vPosition", "vNormal", "vUv", "vColor"};

/// Camera-facing particle quads in their vertex colour: round and soft-edged, or hearts.
inline constexpr const char* kParticleVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUv;
layout(location = 7) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// The 1.5 threshold lies midway between the two uv ranges: x = 2.3 selects the heart and becomes
// 0.3. Taking abs(p.x) lets one half of the heart serve for both. The dot is solid out to 0.55 of
// its radius and gone at 1. Alpha up to 0.003 is below one 8-bit step (1/255, about 0.0039), so
// such fragments are dropped.
inline constexpr const char* kParticleFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;

float Dot2(vec2 v) {
    return dot(v, v);
}

// Signed distance to a heart of about unit height standing on the origin.
float Heart(vec2 p) {
    p.x = abs(p.x);
    if (p.y + p.x > 1.0) {
        return sqrt(Dot2(p - vec2(0.25, 0.75))) - 0.35355;
    }
    return sqrt(min(Dot2(p - vec2(0.0, 1.0)), Dot2(p - 0.5 * max(p.x + p.y, 0.0)))) * sign(p.x - p.y);
}

void main() {
    // The shape rides on the uv's x: 0…1 a round dot, 2…3 a heart.
    bool heart = vUv.x >= 1.5;
    vec2 uv = vec2(heart ? vUv.x - 2.0 : vUv.x, vUv.y);
    float alpha;
    vec3 color = vColor.rgb;
    if (heart) {
        float d = Heart(vec2((uv.x - 0.5) * 1.3, uv.y * 1.3 - 0.12));
        alpha = 1.0 - smoothstep(-0.04, 0.01, d);
        // A pale glint on the upper left lobe.
        color = mix(color, vec3(1.0), 0.45 * (1.0 - smoothstep(0.0, 0.12, length(uv - vec2(0.32, 0.72)))));
    } else {
        float r = length(uv * 2.0 - 1.0);
        alpha = 1.0 - smoothstep(0.55, 1.0, r);
    }
    alpha *= vColor.a;
    if (alpha <= 0.003) {
        discard;
    }
    fragColor = vec4(color, alpha);
}
)";

/// Diagnostic lines in their vertex colour.
inline constexpr const char* kLineVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 7) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// No sRGB encoding happens here, so vertex colours must arrive as they should appear on screen.
inline constexpr const char* kLineFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

/// UI graphics in canvas pixels: RGBA textures (sprites) or single-channel coverage (glyphs).
inline constexpr const char* kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 2) in vec2 aUv;
layout(location = 7) in vec4 aColor;
uniform vec2 uScreenSize;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreenSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

// A single-channel texture samples as (r, 0, 0, 1), so multiplying by it would lose green and
// blue. Coverage mode therefore scales just the alpha: coverage 0.5 under vertex alpha 0.8 gives
// 0.4. The vertex stage puts canvas position (0, 0) at the lower-left corner.
inline constexpr const char* kUiFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform int uCoverage;
out vec4 fragColor;
void main() {
    vec4 texel = texture(uTexture, vUv);
    fragColor = uCoverage == 1 ? vec4(vColor.rgb, vColor.a * texel.r) : vColor * texel;
}
)";

/// The scene's image stretched over the viewport: four corners made from the vertex index, no buffers.
inline constexpr const char* kPresentVertex = R"(#version 300 es
out vec2 vUv;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    vUv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

/// With uSmoothEdges set, edges are softened as FXAA does: where the four diagonal neighbours' brightness
/// differs enough, the pixel is blended with its neighbours along the edge (across the brightness
/// gradient). Part of the one present program, so that
/// turning it on costs no further shader build.
inline constexpr const char* kPresentFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
uniform sampler2D uImage;
uniform int uSmoothEdges;
out vec4 fragColor;

float Luma(vec3 c) {
    return dot(c, vec3(0.299, 0.587, 0.114));
}

void main() {
    vec3 centre = texture(uImage, vUv).rgb;
    if (uSmoothEdges == 0) {
        fragColor = vec4(centre, 1.0);
        return;
    }
    // The neighbours are read unfiltered (texelFetch): a software GL builds far less code for them
    // than for filtered reads, which keeps this program quick to build on the first frame.
    ivec2 size = textureSize(uImage, 0);
    ivec2 at = clamp(ivec2(vUv * vec2(size)), ivec2(0), size - 1);
    ivec2 last = size - 1;
    float nw = Luma(texelFetch(uImage, clamp(at + ivec2(-1, -1), ivec2(0), last), 0).rgb);
    float ne = Luma(texelFetch(uImage, clamp(at + ivec2(1, -1), ivec2(0), last), 0).rgb);
    float sw = Luma(texelFetch(uImage, clamp(at + ivec2(-1, 1), ivec2(0), last), 0).rgb);
    float se = Luma(texelFetch(uImage, clamp(at + ivec2(1, 1), ivec2(0), last), 0).rgb);
    float m = Luma(centre);
    float lumaMin = min(m, min(min(nw, ne), min(sw, se)));
    float lumaMax = max(m, max(max(nw, ne), max(sw, se)));
    // Flat areas and faint gradients keep their pixel: only real edges are touched.
    if (lumaMax - lumaMin < max(0.0312, lumaMax * 0.125)) {
        fragColor = vec4(centre, 1.0);
        return;
    }
    // Along the edge (across the brightness gradient), to the nearest neighbouring texel: the centre
    // blended with the texels before and after it on that line turns each stair step into a ramp.
    vec2 along = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
    ivec2 step = ivec2(round(along / max(length(along), 1e-4)));
    vec3 before = texelFetch(uImage, clamp(at - step, ivec2(0), last), 0).rgb;
    vec3 after = texelFetch(uImage, clamp(at + step, ivec2(0), last), 0).rgb;
    fragColor = vec4(centre * 0.5 + (before + after) * 0.25, 1.0);
}
)";

} // namespace Engine::Gles::Shaders
