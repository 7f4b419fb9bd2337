/*
 * Draws one frame of the scene with OpenGL. Particle and trail effects advance first, even with no
 * GPU. Then visible meshes and terrain patches are gathered once into draw items, and each camera
 * runs through the same passes: shadow map, opaque meshes, terrain, sky, blended geometry. The
 * result lands straight on the target framebuffer, or in a scene image that is copied there
 * through the camera's effects. Shaders, buffers and targets live in Gpu, which is built on the
 * first drawn frame and must be created and destroyed with the GL context current.
 */
#include "engine/render/render_system.hpp"

#include "engine/core/reflection.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/image_effects.hpp"
#include "engine/render/particle_system.hpp"
#include "engine/render/quality.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/screen.hpp"
#include "engine/render/terrain.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

namespace zk {

namespace {

// The function-local static is one flag for the whole process, shared by every RenderSystem. It
// starts false, so render draws nothing until set_gpu_available(true) has been called.
bool& gpu_flag() {
    static bool available = false;
    return available;
}

bool& window_alpha_flag() {
    static bool on = false;
    return on;
}

// ---------------------------------------------------------------------------
// Shaders

const char* kLitVert = R"(#version 330 core
// Depth the shadow test takes off a point, so a lit face does not shadow itself.
#define SHADOW_BIAS 0.0015
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
uniform mat4 u_model;
uniform mat4 u_view_proj;
uniform mat3 u_normal_mat;
uniform mat4 u_light_vp;
uniform vec4 u_main_st;
uniform vec4 u_bump_st;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec2 v_uv_bump;
out vec4 v_color;
// Where the point falls in the shadow map (0..1 across, its depth less the bias). The
// light's projection is orthographic, so this is exact per vertex and interpolated.
out vec3 v_shadow;
void main() {
    vec4 w = u_model * vec4(a_pos, 1.0);
    v_world = w.xyz;
    v_normal = u_normal_mat * a_normal;
    v_uv = a_uv * u_main_st.xy + u_main_st.zw;
    v_uv_bump = a_uv * u_bump_st.xy + u_bump_st.zw;
    v_color = a_color;
    v_shadow = (u_light_vp * w).xyz * 0.5 + 0.5 - vec3(0.0, 0.0, SHADOW_BIAS);
    gl_Position = u_view_proj * w;
}
)";

// Needs the preprocessor lines that lit_variant puts in place of its first line. A fully shadowed
// point keeps 1 - strength of the sun: with strength 0.7 that is 0.3, and with 3 of the 9 soft
// samples lit it is 0.3 + 0.7 / 3, about 0.53. Points outside the shadow map count as lit. Fog
// fades with distance: at density 0.01 and 100 units away a surface keeps exp(-1), about 37%, of
// its own colour. Unlit materials skip light and emission but still take fog.
const char* kLitFrag = R"(#version 330 core
#define SHADOW_BIAS 0.0015
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec2 v_uv_bump;
in vec4 v_color;
in vec3 v_shadow;
uniform sampler2D u_main;
uniform sampler2D u_bump;
uniform sampler2DShadow u_shadow;
uniform vec4 u_color;
uniform vec3 u_emission;
uniform vec3 u_light_dir;
uniform vec3 u_light_color;
uniform vec3 u_ambient;
uniform int u_lit;
uniform float u_shadow_strength;
uniform float u_shadow_texel;
uniform vec3 u_cam_pos;
uniform vec3 u_fog_color;
uniform float u_fog_density;
uniform float u_alpha_clip;
out vec4 o_color;

float shadow_factor() {
#if SHADOWS == 0
    return 1.0;
#else
    vec3 p = v_shadow;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0 - SHADOW_BIAS) return 1.0;
#if SHADOWS == 1
    float lit = texture(u_shadow, p);
#else
    float lit = 0.0;
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j)
            lit += texture(u_shadow, p + vec3(float(i), float(j), 0.0) * u_shadow_texel);
    lit /= 9.0;
#endif
    return mix(1.0 - u_shadow_strength, 1.0, lit);
#endif
}

void main() {
    vec4 albedo = texture(u_main, v_uv) * u_color * v_color;
#ifdef ALPHA_CLIP
    if (albedo.a < u_alpha_clip) discard;
#endif
    vec3 rgb = albedo.rgb;
    if (u_lit != 0) {
        vec3 n = normalize(v_normal);
        if (!gl_FrontFacing) n = -n;
#ifdef BUMP
        {
            // Tangent frame from screen-space derivatives: no tangents needed in the mesh.
            vec3 dp1 = dFdx(v_world), dp2 = dFdy(v_world);
            vec2 duv1 = dFdx(v_uv_bump), duv2 = dFdy(v_uv_bump);
            vec3 dp2perp = cross(dp2, n), dp1perp = cross(n, dp1);
            vec3 t = dp2perp * duv1.x + dp1perp * duv2.x;
            vec3 b = dp2perp * duv1.y + dp1perp * duv2.y;
            float m = max(dot(t, t), dot(b, b));
            if (m > 1e-12) {
                float inv = inversesqrt(m);
                vec3 tn = texture(u_bump, v_uv_bump).xyz * 2.0 - 1.0;
                n = normalize(mat3(t * inv, b * inv, n) * tn);
            }
        }
#endif
        float diffuse = max(dot(n, -u_light_dir), 0.0) * shadow_factor();
        rgb = albedo.rgb * (u_ambient + u_light_color * diffuse) + u_emission;
    }
    float d = length(v_world - u_cam_pos);
    float fog = exp(-u_fog_density * d);
    rgb = mix(u_fog_color, rgb, clamp(fog, 0.0, 1.0));
    o_color = vec4(rgb, albedo.a);
}
)";

// Position-only pass for the shadow map. It reads attribute 0 alone, so it can draw from the same
// vertex arrays as the lit shader.
const char* kDepthVert = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
uniform mat4 u_model;
uniform mat4 u_light_vp;
void main() { gl_Position = u_light_vp * u_model * vec4(a_pos, 1.0); }
)";

// Writes no colour because the shadow framebuffer has no colour attachment; the depth comes from
// rasterisation.
const char* kDepthFrag = R"(#version 330 core
void main() {}
)";

/// A triangle covering the screen, handing its normalised device coordinates to the
/// fragment shader.
const char* kFullScreenVert = R"(#version 330 core
out vec2 v_ndc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_ndc = p * 2.0 - 1.0;
    gl_Position = vec4(v_ndc, 0.0, 1.0);
}
)";

// The sky's vertices carry the far plane's point under them (homogeneous, so it
// interpolates exactly); each pixel only divides and normalises.
const char* kSkyVert = R"(#version 330 core
uniform mat4 u_inv_view_proj;
out vec4 v_far;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    v_far = u_inv_view_proj * vec4(p, 1.0, 1.0);
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Colours a pixel by its view direction. Above the horizon it blends towards the sky colour;
// below, it darkens to 0.55 of the horizon colour, reached once dir.y is -0.25 (0.25 * 4 = 1). The
// sun is looked for along -u_light_dir, since that vector points the way the light travels; the
// high power makes the small bright disc and the low one its wide faint glow.
const char* kSkyFrag = R"(#version 330 core
in vec4 v_far;
uniform vec3 u_cam_pos;
uniform vec3 u_sky;
uniform vec3 u_horizon;
uniform vec3 u_light_dir;
uniform vec3 u_light_color;
out vec4 o_color;
void main() {
    vec3 dir = normalize(v_far.xyz / v_far.w - u_cam_pos);
    float up = dir.y;
    vec3 col = up >= 0.0 ? mix(u_horizon, u_sky, pow(clamp(up, 0.0, 1.0), 0.55))
                         : mix(u_horizon, u_horizon * 0.55, clamp(-up * 4.0, 0.0, 1.0));
    float sun = max(dot(dir, -u_light_dir), 0.0);
    col += u_light_color * (pow(sun, 600.0) * 2.0 + pow(sun, 12.0) * 0.12);
    o_color = vec4(col, 1.0);
}
)";

// The order matters: tone mapping brings bright values into 0..1 first, then saturation and the
// curve table work on the clamped colour. With type 0 the white point maps exactly to 1: x = w
// gives w * (1 + 1/w) / (1 + w) = 1. The table coordinates hit texel centres: 0 reads at 0.5/256
// and 1 at 255.5/256, so the end entries are not blended or missed. The key test compares the
// final colour before the tint.
const char* kPostFrag = R"(#version 330 core
in vec2 v_ndc;
uniform sampler2D u_image;
uniform sampler2D u_lut;
uniform vec4 u_rect;
uniform int u_curves;
uniform float u_saturation;
uniform int u_tonemap;
uniform int u_tonemap_type;
uniform float u_exposure;
uniform float u_white;
uniform vec4 u_tint;
uniform int u_key;
uniform vec3 u_key_color;
uniform float u_key_tolerance;
out vec4 o_color;
vec3 tonemap(vec3 v) {
    vec3 x = v * u_exposure;
    if (u_tonemap_type == 0) return x * (1.0 + x / (u_white * u_white)) / (1.0 + x);
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}
void main() {
    vec2 uv = u_rect.xy + (v_ndc * 0.5 + 0.5) * u_rect.zw;
    vec3 c = texture(u_image, uv).rgb;
    if (u_tonemap != 0) c = tonemap(c);
    c = clamp(c, 0.0, 1.0);
    if (u_curves != 0) {
        float l = dot(c, vec3(0.2126, 0.7152, 0.0722));
        c = clamp(mix(vec3(l), c, u_saturation), 0.0, 1.0);
        c = vec3(texture(u_lut, vec2(c.r * 255.0 / 256.0 + 0.5 / 256.0, 0.5)).r,
                 texture(u_lut, vec2(c.g * 255.0 / 256.0 + 0.5 / 256.0, 0.5)).g,
                 texture(u_lut, vec2(c.b * 255.0 / 256.0 + 0.5 / 256.0, 0.5)).b);
    }
    o_color = vec4(c, 1.0) * u_tint;
    // The see-through window's key: the desktop shows where the picture is the key colour.
    if (u_key != 0 && all(lessThanEqual(abs(c - u_key_color), vec3(u_key_tolerance)))) o_color = vec4(0.0);
}
)";

// A failed compile is logged and the shader handle is still returned, so the caller goes on to
// link and reports that failure as well.
GLuint compile(GLenum kind, const char* src) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        log_error(std::string("render: shader did not compile: ") + log);
    }
    return s;
}

// A linked shader program with its uniform locations cached by name. It does not free its handle;
// ~Gpu deletes the programs. Copying one would give two objects the same GL program.
struct Program {
    GLuint id = 0;
    /// The camera whose uniforms it holds (see the lit variants in render).
    unsigned long long camera = 0;
    std::unordered_map<std::string, GLint> locations;
    GLint loc(const char* name) {
        auto it = locations.find(name);
        if (it != locations.end()) return it->second;
        const GLint l = glGetUniformLocation(id, name);
        // A name the program lacks is cached as -1, and GL silently ignores writes to location -1.
        // That lets the callers set one common list of uniforms on every lit variant, although
        // u_bump or u_alpha_clip may have been left out of some of them.
        locations.emplace(name, l);
        return l;
    }
    // On a link error the id stays non-zero. For a lit variant that means the error is logged
    // once, because lit_variant takes a non-zero id as already built and does not try again each
    // frame.
    void build(const char* vs, const char* fs) {
        GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
        id = glCreateProgram();
        glAttachShader(id, v);
        glAttachShader(id, f);
        glLinkProgram(id);
        GLint ok = 0;
        glGetProgramiv(id, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[2048];
            glGetProgramInfoLog(id, sizeof log, nullptr, log);
            log_error(std::string("render: shader did not link: ") + log);
        }
        // The shaders are still attached, so GL only marks them here and frees them together with
        // the program.
        glDeleteShader(v);
        glDeleteShader(f);
    }
    // The setters write to the program currently in use, not to `id`, so glUseProgram must have
    // selected this program first.
    void set(const char* n, int v) { glUniform1i(loc(n), v); }
    void set(const char* n, float v) { glUniform1f(loc(n), v); }
    void set(const char* n, const Vec2& v) { glUniform2f(loc(n), v.x, v.y); }
    void set(const char* n, const Vec3& v) { glUniform3f(loc(n), v.x, v.y, v.z); }
    void set(const char* n, const Vec4& v) { glUniform4f(loc(n), v.x, v.y, v.z, v.w); }
    void set(const char* n, const Color& c) { glUniform4f(loc(n), c.r, c.g, c.b, c.a); }
    // GLM stores matrices column by column as GL expects, hence no transpose.
    void set(const char* n, const Mat4& m) { glUniformMatrix4fv(loc(n), 1, GL_FALSE, &m[0][0]); }
    void set(const char* n, const glm::mat3& m) { glUniformMatrix3fv(loc(n), 1, GL_FALSE, &m[0][0]); }
};

// The uploaded copy of one mesh. The starting version ~0 stands for "nothing uploaded yet", so the
// first call of Gpu::mesh fills the buffers. `owner` and `last_used` let collect() decide when the
// copy can go.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    uint64_t version = ~0ull;
    std::weak_ptr<const Mesh> owner;
    unsigned long long last_used = 0;
};

// Describes Vertex to the vertex array bound at the time, reading from the buffer bound to
// GL_ARRAY_BUFFER; both must be bound before the call. The indices 0..3 match the layout locations
// in the lit vertex shader, so a change to Vertex or to that shader has to be made here too.
void setup_vertex_layout() {
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
}

Vec3 to_vec3(const Color& c) { return {c.r, c.g, c.b}; }

/// Six planes (a, b, c, d with a·p + d >= 0 inside) of a view-projection matrix.
std::array<Vec4, 6> frustum_planes(const Mat4& vp) {
    // The planes are sums and differences of the matrix's rows, and GLM indexes columns, so the
    // transpose makes m[i] a row. Dividing by the normal's length turns the plane's result into a
    // true distance in world units, which sphere_visible needs to compare with a radius.
    const Mat4 m = glm::transpose(vp);
    std::array<Vec4, 6> p{m[3] + m[0], m[3] - m[0], m[3] + m[1], m[3] - m[1], m[3] + m[2], m[3] - m[2]};
    for (auto& pl : p) pl /= glm::length(Vec3(pl));
    return p;
}

/// Shadow casters switch to their lower-detail forms at half the distance.
constexpr float kShadowLodBias = 0.5f;

// Rejects a sphere only when it lies wholly behind one plane: with radius 2, a centre 1.5 outside
// is kept and one 2.5 outside is dropped. Near a corner of the frustum a sphere that is really out
// of view may be kept, which costs a draw but loses nothing from the picture.
bool sphere_visible(const std::array<Vec4, 6>& planes, const Vec3& c, float r) {
    for (const auto& p : planes)
        if (dot(Vec3(p), c) + p.w < -r) return false;
    return true;
}

// One mesh to draw this frame, with its bounding sphere in world space. `keep` holds the mesh
// alive until the frame is done, while `material` merely points at the renderer's material or the
// default one, so the item must not outlive the frame.
struct DrawItem {
    const Mesh* mesh = nullptr;
    std::shared_ptr<const Mesh> keep;
    Mat4 model{1};
    const Material* material = nullptr;
    bool cast_shadows = true;
    Vec3 centre{0};
    float radius = 0;
    /// World size of the pieces the mesh's lower-detail forms simplify.
    float lod_size = 0;
    int layer = 0;
};

/// The form of the item's mesh to draw seen from `eye`: the last lower-detail one whose
/// distance (in multiples of the item's piece size, over the quality's lod bias) the
/// nearest point of its bounding sphere has reached.
const MeshLod* lod_for(const DrawItem& d, const Vec3& eye, float lod_bias) {
    // Relies on `lods` being sorted by rising `from`, since the loop stops at the first one out of
    // reach. Null means the full mesh is drawn.
    const auto& lods = d.mesh->lods;
    if (lods.empty() || d.lod_size <= 0 || lod_bias <= 0) return nullptr;
    // Example: an eye 30 from the centre, radius 2, piece size 4 and bias 1 give (30 - 2) / 4 = 7,
    // so the last form with `from` at or below 7 is used. The shadow pass halves the bias, which
    // doubles this to 14 and picks coarser forms sooner. Inside the sphere the distance is 0.
    const float away = std::max(0.0f, glm::length(eye - d.centre) - d.radius) / (d.lod_size * lod_bias);
    const MeshLod* out = nullptr;
    for (const MeshLod& l : lods) {
        if (away < l.from) break;
        // A form without triangles is passed over, so the previous usable one stays chosen instead
        // of the object vanishing.
        if (l.mesh && !l.mesh->indices.empty()) out = &l;
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// GL state of one engine

struct RenderSystem::Gpu {
    // The lit shader is built per set of features (bump map, shadow filter, alpha
    // clip) rather than switching them by uniforms: Mesa's software renderer runs both
    // sides of a branch, so a feature switched off still cost every pixel. Built when
    // first drawn with.
    std::unordered_map<unsigned, Program> lit;
    Program depth, sky, post;
    GLuint empty_vao = 0;
    GLuint dyn_vao = 0, dyn_vbo = 0;
    std::unordered_map<uint64_t, GpuMesh> meshes;
    // Holds the GL handle with the Texture version it was filled from. Entries stay until ~Gpu;
    // collect() deals with meshes only.
    std::unordered_map<const Texture*, std::pair<GLuint, uint64_t>> textures;
    GLuint white = 0, flat_normal = 0, particle = 0, lut = 0;
    // Scene image (HDR) and its depth; `ms_*` when multisampled.
    GLuint scene_fbo = 0, scene_color = 0, scene_depth = 0;
    GLuint ms_fbo = 0, ms_color = 0, ms_depth = 0;
    int scene_w = 0, scene_h = 0, scene_samples = -1;
    bool scene_hdr = false;
    GLuint shadow_fbo = 0, shadow_tex = 0;
    int shadow_size = 0;
    unsigned long long frame = 0;

    // Compiles shaders and creates objects at once, so a GL context must be current. The dynamic
    // vertex array records dyn_vbo and its layout here; later uploads refill that same buffer, and
    // the layout need not be set again.
    Gpu() {
        depth.build(kDepthVert, kDepthFrag);
        // The sky sits on the far plane and is drawn after the opaque objects, so only
        // the pixels nothing covers run its shader.
        sky.build(kSkyVert, kSkyFrag);
        post.build(kFullScreenVert, kPostFrag);
        glGenVertexArrays(1, &empty_vao);
        glGenVertexArrays(1, &dyn_vao);
        glGenBuffers(1, &dyn_vbo);
        glBindVertexArray(dyn_vao);
        glBindBuffer(GL_ARRAY_BUFFER, dyn_vbo);
        setup_vertex_layout();
        glBindVertexArray(0);
        std::string err;
        // Made first because texture() falls back to `white` for a null texture. These three
        // handles are also entries of `textures`, which is why the destructor frees them through
        // that map and deletes only `lut` by itself.
        white = texture(load_texture("builtin:white", err).get());
        flat_normal = texture(load_texture("builtin:flat_normal", err).get());
        particle = texture(load_texture("builtin:particle", err).get());
        glGenTextures(1, &lut);
    }

    // Needs the context that owns these objects to be current. Handles that are still 0 may be
    // passed to the glDelete calls, which ignore them.
    ~Gpu() {
        for (auto& [id, m] : meshes) free_mesh(m);
        for (auto& [t, tex] : textures) glDeleteTextures(1, &tex.first);
        glDeleteTextures(1, &lut);
        free_targets();
        if (shadow_fbo) glDeleteFramebuffers(1, &shadow_fbo);
        if (shadow_tex) glDeleteTextures(1, &shadow_tex);
        glDeleteBuffers(1, &dyn_vbo);
        glDeleteVertexArrays(1, &dyn_vao);
        glDeleteVertexArrays(1, &empty_vao);
        for (auto& [key, p] : lit) glDeleteProgram(p.id);
        for (Program* p : {&depth, &sky, &post}) glDeleteProgram(p->id);
    }

    /// Features of a lit variant.
    static constexpr unsigned kBump = 1, kClip = 2, kShadowShift = 2; // shadows 0..2 in bits 2-3

    // The key packs the features into bits. For example 9 = 1 + (2 << 2) is a bump map with soft
    // shadows, and 6 = 2 + (1 << 2) is alpha clip with hard shadows. The returned reference stays
    // valid when more variants are added, because unordered_map does not move its elements; render
    // depends on this when it keeps a pointer to the current one.
    Program& lit_variant(unsigned key) {
        Program& p = lit[key];
        if (p.id) return p;
        std::string defines = "#version 330 core\n";
        if (key & kBump) defines += "#define BUMP 1\n";
        if (key & kClip) defines += "#define ALPHA_CLIP 1\n";
        defines += "#define SHADOWS " + std::to_string(key >> kShadowShift) + "\n";
        // GLSL wants #version before anything else, so the defines cannot simply go in front. The
        // source's own first line is replaced by a block that starts with the same line, and
        // kLitFrag must therefore keep beginning with exactly that text.
        const std::string fs = std::string(kLitFrag).replace(0, std::strlen("#version 330 core\n"), defines);
        p.build(kLitVert, fs.c_str());
        return p;
    }

    static void free_mesh(GpuMesh& m) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        glDeleteVertexArrays(1, &m.vao);
    }

    // Returns the GL texture for `t`, uploading when it is new or its version has changed. An
    // upload binds the texture on whichever unit is active, so callers select the unit before
    // calling and then bind the result themselves.
    GLuint texture(const Texture* t) {
        if (!t) return white;
        auto it = textures.find(t);
        if (it != textures.end() && it->second.second == t->version) return it->second.first;
        // A changed texture keeps its handle and has its contents replaced, so no second GL object
        // is made for it.
        GLuint id = it != textures.end() ? it->second.first : 0;
        if (!id) glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->rgba.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        const GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        textures[t] = {id, t->version};
        return id;
    }

    // Finds the GPU copy by the mesh's id and uploads again only when the version differs. A mesh
    // passed without an owner, as the grass is, has an empty weak pointer that counts as expired,
    // so only recent use protects its copy from collect().
    GpuMesh& mesh(const Mesh& m, const std::shared_ptr<const Mesh>& owner) {
        GpuMesh& g = meshes[m.id];
        g.last_used = frame;
        if (owner) g.owner = owner;
        if (g.version == m.version) return g;
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
        }
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(Vertex)), m.vertices.data(),
                     GL_STATIC_DRAW);
        setup_vertex_layout();
        // The index buffer binding belongs to the vertex array. It must be bound while this array
        // is bound, and the array unbound before anything else touches GL_ELEMENT_ARRAY_BUFFER, or
        // the array would be left pointing at another mesh's indices.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)),
                     m.indices.data(), GL_STATIC_DRAW);
        glBindVertexArray(0);
        g.count = static_cast<GLsizei>(m.indices.size());
        g.version = m.version;
        return g;
    }

    /// Drops GPU copies of meshes nobody holds any more.
    void collect() {
        for (auto it = meshes.begin(); it != meshes.end();) {
            // Both conditions must hold. For an expired owner at frame 120, a mesh last drawn in
            // frame 118 stays (120 - 118 is not above 2) and one last drawn in 117 goes. If a
            // dropped mesh is drawn again later, mesh() uploads it afresh.
            if (it->second.owner.expired() && frame - it->second.last_used > 2) {
                free_mesh(it->second);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Setting the handles to 0 matters: `ms_fbo` doubles as the sign that multisampling is in use,
    // and a later second call must find nothing left to delete.
    void free_targets() {
        GLuint fbos[] = {scene_fbo, ms_fbo};
        glDeleteFramebuffers(2, fbos);
        GLuint texs[] = {scene_color, scene_depth};
        glDeleteTextures(2, texs);
        GLuint rbs[] = {ms_color, ms_depth};
        glDeleteRenderbuffers(2, rbs);
        scene_fbo = ms_fbo = scene_color = scene_depth = ms_color = ms_depth = 0;
    }

    /// `hdr`: values above 1 survive (tone mapping needs them; the frame asks for it
    /// only where a camera tone-maps).
    void ensure_targets(int w, int h, int samples, bool hdr) {
        // Called every frame that is not drawn directly, so it returns early while nothing has
        // changed. Any difference rebuilds all the targets together, as their sizes and sample
        // counts have to agree.
        if (w == scene_w && h == scene_h && samples == scene_samples && hdr == scene_hdr) return;
        free_targets();
        scene_w = w;
        scene_h = h;
        // Keeps the count that was asked for, even if multisampling then turns out to be
        // unavailable. The same request next frame matches and is not tried again.
        scene_samples = samples;
        scene_hdr = hdr;
        const GLenum format = hdr ? GL_RGBA16F : GL_RGBA8;
        glGenFramebuffers(1, &scene_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, scene_fbo);
        glGenTextures(1, &scene_color);
        glBindTexture(GL_TEXTURE_2D, scene_color);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w, h, 0, GL_RGBA, hdr ? GL_FLOAT : GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scene_color, 0);
        glGenTextures(1, &scene_depth);
        glBindTexture(GL_TEXTURE_2D, scene_depth);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, scene_depth, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            log_error("render: the scene image could not be made");
        // Multisampled drawing goes to renderbuffers, which shaders here do not read. The plain
        // scene texture above is still needed as the place they are resolved into and the post
        // shader samples from.
        if (samples > 0) {
            glGenFramebuffers(1, &ms_fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, ms_fbo);
            glGenRenderbuffers(1, &ms_color);
            glBindRenderbuffer(GL_RENDERBUFFER, ms_color);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, ms_color);
            glGenRenderbuffers(1, &ms_depth);
            glBindRenderbuffer(GL_RENDERBUFFER, ms_depth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, ms_depth);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                log_warning("render: multisampling is not available; drawing without it");
                glDeleteFramebuffers(1, &ms_fbo);
                // A zero ms_fbo makes render draw into scene_fbo instead. The two renderbuffers
                // stay allocated until the next free_targets().
                ms_fbo = 0;
            }
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // Leaves framebuffer 0 bound after a rebuild, so it has to run before the caller binds the
    // target it wants to draw to. Handles are reused; only the storage changes with the size.
    void ensure_shadow(int size) {
        if (size == shadow_size) return;
        if (!shadow_fbo) glGenFramebuffers(1, &shadow_fbo);
        if (!shadow_tex) glGenTextures(1, &shadow_tex);
        shadow_size = size;
        glBindTexture(GL_TEXTURE_2D, shadow_tex);
        // 16 bits resolve the light's depth range to a few millimetres, far finer than
        // the shadow bias, and halve what each lookup reads.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // The lit shader samples this through sampler2DShadow, which needs comparison mode. A
        // lookup then gives 1 where the point's depth is at or before the stored one (lit) and 0
        // where something nearer to the sun was drawn.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_tex, 0);
        // There is no colour attachment, so colour drawing and reading are turned off. The setting
        // is stored in this framebuffer and does not affect the others.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
};

// ---------------------------------------------------------------------------

RenderSystem::RenderSystem(Engine&) {}

// Letting go of the pointer skips ~Gpu, whose GL calls need a live context. When the flag still
// says the GPU is available, the member is destroyed normally, so the context must then still be
// current.
RenderSystem::~RenderSystem() {
    // The context may already be gone when the engine closes without a window.
    if (gpu_ && !gpu_available()) (void)gpu_.release();
}

bool RenderSystem::gpu_available() { return gpu_flag(); }
void RenderSystem::set_gpu_available(bool available) { gpu_flag() = available; }
bool RenderSystem::window_alpha() { return window_alpha_flag(); }
void RenderSystem::set_window_alpha(bool on) { window_alpha_flag() = on; }

// Runs ~Gpu, so call it while the context is current. A later render builds a new Gpu if the flag
// is still set.
void RenderSystem::release_gpu() { gpu_.reset(); }

// Starts from default settings each time, so nothing carries over from the scene before. A missing
// or wrongly typed "render" object leaves the defaults in place, and so does a fog density that is
// not a number.
void RenderSystem::scene_loaded(Engine&, const nlohmann::json& scene_settings) {
    settings = RenderSettings{};
    if (!scene_settings.is_object() || !scene_settings.contains("render")) return;
    const auto& r = scene_settings["render"];
    if (!r.is_object()) return;
    if (r.contains("ambient"))
        (void)Codec<Color>::from_json(r["ambient"], settings.ambient, nullptr);
    if (r.contains("fog_density") && json_float(r["fog_density"]))
        settings.fog_density = *json_float(r["fog_density"]);
    // The flag is raised only when the codec returns an empty result. While it is down, render
    // fogs each camera's picture with that camera's own horizon colour.
    if (r.contains("fog_color") &&
        Codec<Color>::from_json(r["fog_color"], settings.fog_color, nullptr).empty())
        settings.fog_color_set = true;
}

namespace {

// These defaults light the scene when no enabled Light exists: white light from above at a slant,
// without shadows.
struct Sun {
    Vec3 direction = normalized(Vec3(0.4f, -0.8f, 0.45f));
    Vec3 color{1};
    int shadows = 0;
    float strength = 0.7f;
};

// Builds an orthographic view-projection looking along the light. With radius 30, a point 30 to
// the right of `centre` lands at x = 1, and one 45 further along the light at z = 45 / 90 = 0.5.
Mat4 light_matrix(const Vec3& dir, const Vec3& centre, float radius) {
    const Vec3 f = normalized(dir);
    // With the light almost vertical, its cross product with the usual up vector shrinks towards
    // zero and gives no usable right axis, so another axis stands in.
    const Vec3 up = std::abs(f.y) > 0.99f ? Vec3(0, 0, 1) : kUp;
    const Vec3 r = normalized(cross(up, f));
    const Vec3 u = cross(f, r);
    // The box reaches three times as far along the light as it does sideways, so casters standing
    // well towards the sun from the visible area still fall inside the map.
    const float depth = radius * 3;
    Mat4 m(1.0f);
    // Rows: right/radius, up/radius, forward/depth, so the box around `centre` maps to -1..1.
    for (int i = 0; i < 3; ++i) {
        m[i][0] = r[i] / radius;
        m[i][1] = u[i] / radius;
        m[i][2] = f[i] / depth;
        m[i][3] = 0;
    }
    m[3][0] = -dot(r, centre) / radius;
    m[3][1] = -dot(u, centre) / radius;
    m[3][2] = -dot(f, centre) / depth;
    m[3][3] = 1;
    return m;
}

// Adds two triangles, a-b-c and a-c-d, as six separate vertices for glDrawArrays. The fixed normal
// is a filler: lines, trails and particles are drawn with u_lit at 0 and with face culling off, so
// neither the normal nor the winding affects them.
void push_quad(std::vector<Vertex>& out, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d,
               const Vec4& ca, const Vec4& cb, const Vec4& cc, const Vec4& cd, Vec2 ua = {0, 0}, Vec2 ub = {1, 0},
               Vec2 uc = {1, 1}, Vec2 ud = {0, 1}) {
    const Vec3 n(0, 1, 0);
    out.push_back({a, n, ua, ca});
    out.push_back({b, n, ub, cb});
    out.push_back({c, n, uc, cc});
    out.push_back({a, n, ua, ca});
    out.push_back({c, n, uc, cc});
    out.push_back({d, n, ud, cd});
}

Vec4 v4(const Color& c) { return {c.r, c.g, c.b, c.a}; }
Vec4 lerp4(const Color& a, const Color& b, float t) { return v4(a) + (v4(b) - v4(a)) * t; }

/// A camera-facing strip through `pts`, widths and colours interpolated along it.
void strip(std::vector<Vertex>& out, const std::vector<Vec3>& pts, const Vec3& eye, float w0, float w1,
           const Color& c0, const Color& c1) {
    // Fewer than two points make no strip, and the check also keeps n - 1 from being zero in the
    // divisions below.
    if (pts.size() < 2) return;
    const size_t n = pts.size();
    std::vector<Vec3> side(n);
    for (size_t i = 0; i < n; ++i) {
        // The direction at a point runs from its previous neighbour to its next one, so both
        // segments share one edge at a bend. The end points use themselves in place of the
        // neighbour they lack.
        const Vec3 along = normalized(pts[std::min(i + 1, n - 1)] - pts[i == 0 ? 0 : i - 1]);
        Vec3 s = normalized(cross(along, pts[i] - eye));
        // A proper side vector has length 1. Anything shorter means the strip runs straight at the
        // eye or its points coincide, and a fixed axis is used instead.
        if (glm::length(s) < 0.5f) s = kRight;
        const float t = static_cast<float>(i) / static_cast<float>(n - 1);
        // Half the width goes to each side. With widths 1 to 0 over five points, point 1 has t =
        // 0.25 and width 0.75, so its offset is 0.375.
        side[i] = s * ((w0 + (w1 - w0) * t) * 0.5f);
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        const float t0 = static_cast<float>(i) / static_cast<float>(n - 1);
        const float t1 = static_cast<float>(i + 1) / static_cast<float>(n - 1);
        const Vec4 a = lerp4(c0, c1, t0), b = lerp4(c0, c1, t1);
        push_quad(out, pts[i] - side[i], pts[i] + side[i], pts[i + 1] + side[i + 1], pts[i + 1] - side[i + 1], a, a,
                  b, b, {0, t0}, {1, t0}, {1, t1}, {0, t1});
    }
}

} // namespace

namespace {
const Material& default_material() {
    static const Material m;
    return m;
}
} // namespace

// Steps the effects, then draws all cameras into target_framebuffer. The effects are stepped
// before view_override is applied, so they run with the game's own camera pose.
void RenderSystem::render(Engine& engine) {
    stats_ = RenderStats{};
    // Effects move with game time whether or not anything is drawn.
    const float dt = engine.time.delta_time;
    // Copies: a step may switch an effect off.
    const std::vector<ParticleSystem*> particle_systems = particle_systems_;
    for (ParticleSystem* p : particle_systems) p->step(dt);
    const std::vector<TrailRenderer*> trails = trails_;
    for (TrailRenderer* t : trails) t->step(engine.time.time);

    if (!gpu_available()) return;
    // The GL objects are made on the first frame that can draw, when the context is known to
    // exist.
    if (!gpu_) gpu_ = std::make_unique<Gpu>();
    Gpu& g = *gpu_;
    ++g.frame;

    const int sw = Screen::width(), sh = Screen::height();
    const QualityPreset& q = QualitySettings::current();
    const auto cameras = Camera::all_cameras();
    // The viewer's pose for the drawing only; the camera's own is back when this returns.
    struct PoseBack {
        Transform* t = nullptr;
        Transform::SavedPose saved;
        // Runs on every way out of render, including the early return without cameras, so the
        // override cannot leak into game logic.
        ~PoseBack() {
            if (t) t->restore_pose(saved);
        }
    } pose_back;
    if (Camera* main = Camera::main(); main && view_override) {
        pose_back.t = &main->transform();
        pose_back.saved = pose_back.t->save_pose();
        pose_back.t->set_position_and_rotation(view_override->position, view_override->rotation);
    }
    // The scene image is drawn at the render scale and stretched over the screen by the
    // copy through the cameras' effects; the HUD is drawn over that at full size.
    const float scale = QualitySettings::render_scale();
    // For example, a 1920 by 1080 window at scale 0.5 gives a 960 by 540 image. The lower limit of
    // 1 keeps a tiny or zero-sized window from asking for an empty texture.
    const int tw = std::max(1, static_cast<int>(std::lround(static_cast<float>(sw) * scale)));
    const int th = std::max(1, static_cast<int>(std::lround(static_cast<float>(sh) * scale)));
    // Where no camera has an effect or a copy of its picture, the image is full size and
    // not multisampled, the cameras draw straight onto the screen: the copy would move
    // every pixel once more for nothing.
    bool tone_mapped = false, effects = false;
    // Looks at all cameras first because they share one scene image and one decision: a single
    // camera with an effect sends every camera through the copy. An image copy counts as an effect
    // since it samples the scene texture, which direct drawing does not fill.
    for (Camera* cam : cameras) {
        auto* tone = cam->get_component<Tonemapping>();
        auto* curves = cam->get_component<ColorCorrectionCurves>();
        if (tone && tone->is_active_and_enabled()) tone_mapped = true;
        if (tone_mapped || (curves && curves->is_active_and_enabled())) effects = true;
        for (CameraImageCopy* copy : cam->game_object().get_components<CameraImageCopy>())
            if (copy->is_active_and_enabled()) effects = true;
    }
    const bool see_through = see_through_key && window_alpha();
    const bool direct = !effects && !see_through && tw == sw && th == sh && QualitySettings::anti_aliasing() == 0;
    // A high-range image only pays where a camera maps it down to the screen's range;
    // without tone mapping the copy clamps it as an 8-bit image would.
    if (!direct) g.ensure_targets(tw, th, QualitySettings::anti_aliasing(), q.high_range && tone_mapped);
    // Factors from screen pixels to scene image pixels. They come from the rounded sizes rather
    // than from `scale`, so a camera covering the full window covers the full image.
    const float to_tw = static_cast<float>(tw) / static_cast<float>(std::max(sw, 1));
    const float to_th = static_cast<float>(th) / static_cast<float>(std::max(sh, 1));

    using Clock = std::chrono::steady_clock;
    Clock::time_point mark = Clock::now();
    long long counted_triangles = 0;
    int counted_draw_calls = 0;
    // Books the triangles and draw calls made since the previous call under the given pass, so it
    // must follow each pass directly. Calling it again with nothing drawn between adds zero to the
    // counts.
    auto pass_done = [&](size_t pass) {
        stats_.pass_triangles[pass] += stats_.triangles - counted_triangles;
        stats_.pass_draw_calls[pass] += stats_.draw_calls - counted_draw_calls;
        counted_triangles = stats_.triangles;
        counted_draw_calls = stats_.draw_calls;
        if (!measure_passes) return;
        // GL commands run later than they are issued, so timing a pass needs a wait for the GPU.
        // That wait slows the frame, hence it happens only when measuring is on.
        glFinish();
        const Clock::time_point now = Clock::now();
        stats_.pass_ms[pass] += std::chrono::duration<double, std::milli>(now - mark).count();
        mark = now;
    };

    glBindFramebuffer(GL_FRAMEBUFFER, target_framebuffer);
    // glClear obeys the scissor but not the viewport. With the test off, the clear reaches the
    // parts of the window that no camera covers.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, sw, sh);
    // A see-through window shows the desktop where no camera draws.
    glClearColor(0, 0, 0, see_through ? 0 : 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (cameras.empty()) return;

    // --- the sun
    Sun sun;
    for (Light* l : engine.find_objects_of_type<Light>()) {
        if (!l->is_active_and_enabled()) continue;
        sun.direction = l->transform().forward();
        sun.color = to_vec3(l->color) * l->intensity;
        // The lower of the two wins: a light asking for soft shadows (2) under a preset allowing
        // hard ones (1) gets 1. The loop then stops, so only the first enabled light found shines.
        sun.shadows = std::min(l->shadows, q.shadows);
        sun.strength = l->shadow_strength;
        break;
    }

    // --- what there is to draw
    std::vector<DrawItem> opaque;
    std::vector<DrawItem> blended_meshes;
    for (MeshRenderer* r : engine.find_objects_of_type<MeshRenderer>()) {
        if (!r->is_visible()) continue;
        MeshFilter* f = r->get_component<MeshFilter>();
        if (!f) continue;
        auto mesh = f->shared_mesh();
        if (!mesh || mesh->indices.empty()) continue;
        DrawItem d;
        d.mesh = mesh.get();
        d.keep = mesh;
        d.model = r->transform().local_to_world();
        // A renderer without a material draws with the default one; drawing never
        // changes the renderer (a replay without a window must see the same fields).
        d.material = r->materials.empty() ? &default_material() : &r->materials.front();
        d.cast_shadows = r->cast_shadows;
        const Vec3 lo = mesh->bounds_min(), hi = mesh->bounds_max();
        d.centre = Vec3(d.model * Vec4((lo + hi) * 0.5f, 1));
        const Vec3 s = r->transform().lossy_scale();
        // The largest axis scale keeps the sphere around the mesh under uneven scaling: a scale of
        // (1, 3, 2) multiplies the radius by 3. Absolute values cover mirrored objects, whose
        // scale is negative.
        const float largest = std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
        d.radius = glm::length(hi - lo) * 0.5f * largest;
        d.lod_size = mesh->lod_size > 0 ? mesh->lod_size * largest : d.radius;
        d.layer = r->game_object().layer;
        // Transparent and additive items are held back to be drawn after the sky, since they blend
        // with what is already in the image.
        const ShaderKind k = d.material->shader;
        (k == ShaderKind::Transparent || k == ShaderKind::Additive ? blended_meshes : opaque).push_back(d);
    }
    // The terrains' patches of ground and of trees, each culled and given its detail on
    // its own.
    struct TerrainDraw {
        Terrain* terrain;
        Mat4 model;
        std::vector<DrawItem> surface, trees;
    };
    // The terrain's matrix is a pure translation, so the patch's radius and piece size need no
    // scaling here, unlike those of mesh renderers.
    auto patch_item = [](const Mat4& model, const std::shared_ptr<const Mesh>& mesh) {
        DrawItem d;
        d.mesh = mesh.get();
        d.keep = mesh;
        d.model = model;
        const Vec3 lo = mesh->bounds_min(), hi = mesh->bounds_max();
        d.centre = Vec3(model * Vec4((lo + hi) * 0.5f, 1));
        d.radius = glm::length(hi - lo) * 0.5f;
        d.lod_size = mesh->lod_size > 0 ? mesh->lod_size : d.radius;
        return d;
    };
    std::vector<TerrainDraw> terrains;
    for (Terrain* t : engine.find_objects_of_type<Terrain>()) {
        if (!t->is_active_and_enabled()) continue;
        // Only the position is used; rotation or scale on the terrain's transform has no effect on
        // the drawing.
        Mat4 m(1.0f);
        m[3] = Vec4(t->transform().position(), 1);
        TerrainDraw draw{t, m, {}, {}};
        for (const auto& patch : t->surface_patches()) draw.surface.push_back(patch_item(m, patch));
        if (t->draw_trees_and_foliage && q.trees)
            for (const auto& patch : t->tree_patches()) draw.trees.push_back(patch_item(m, patch));
        terrains.push_back(std::move(draw));
    }

    // Bit n of the mask stands for layer n, so layer 5 is tested with 32. The & 31 keeps the shift
    // within the width of an int.
    auto layer_visible = [](const Camera& cam, const Component& c) {
        const int layer = c.game_object().layer;
        return (cam.culling_mask & (1 << (layer & 31))) != 0;
    };

    // Draws with whichever program is in use. The caller must have selected it and set its model
    // matrix beforehand.
    auto draw_mesh = [&](Program& p, const Mesh& m, const std::shared_ptr<const Mesh>& keep) {
        GpuMesh& gm = g.mesh(m, keep);
        glBindVertexArray(gm.vao);
        glDrawElements(GL_TRIANGLES, gm.count, GL_UNSIGNED_INT, nullptr);
        ++stats_.draw_calls;
        stats_.triangles += gm.count / 3;
        (void)p;
    };

    auto draw_item = [&](Program& p, const DrawItem& d, const Vec3& eye, float lod_bias) {
        if (const MeshLod* l = lod_for(d, eye, lod_bias)) {
            draw_mesh(p, *l->mesh, l->mesh);
            ++stats_.lod_draws;
        } else {
            draw_mesh(p, *d.mesh, d.keep);
        }
    };

    // The lit variant in use, the camera whose uniforms it needs and the model matrix
    // last set (a variant taken up mid-way gets both).
    struct LitState {
        Program* current = nullptr;
        unsigned long long camera = 0;
        std::function<void(Program&)> camera_uniforms;
        Mat4 model{1};
        unsigned shadows = 0;
        bool features = true; // bump maps and shadows (the plain shading has neither)
    } lit_state;
    // Goes up once per camera drawn, in every frame. A variant whose stored number differs has
    // stale camera uniforms. It is raised before its first use, so the 0 in a newly built Program
    // matches no camera.
    static unsigned long long camera_serial = 0;
    auto set_model_on = [](Program& p, const Mat4& model) {
        p.set("u_model", model);
        // Normals need the inverse transpose to stay at right angles to a surface under uneven
        // scale: stretching x by 2 halves the normal's x. The shader brings the length back to 1.
        p.set("u_normal_mat", glm::transpose(glm::inverse(glm::mat3(model))));
    };
    // Selects the variant for these features. On a change of program it brings that program up to
    // date: the camera uniforms once per camera, and the last model matrix every time, because
    // another program may have drawn since this one was last used.
    auto use_lit = [&](bool bump, bool clip) -> Program& {
        unsigned key = clip ? Gpu::kClip : 0;
        // Plain shading leaves the bump and shadow bits at 0, so it ends up with key 0, or 2 with
        // alpha clip, whatever the material and sun ask for.
        if (lit_state.features) key |= (bump ? Gpu::kBump : 0) | (lit_state.shadows << Gpu::kShadowShift);
        Program& p = g.lit_variant(key);
        if (&p != lit_state.current) {
            glUseProgram(p.id);
            lit_state.current = &p;
            if (p.camera != lit_state.camera) {
                p.camera = lit_state.camera;
                lit_state.camera_uniforms(p);
            }
            set_model_on(p, lit_state.model);
        }
        return p;
    };

    // Makes the material's variant current and loads its colours and textures. The returned
    // program lets callers override single uniforms afterwards, as the line and particle passes
    // do; the next call sets them again from its own material.
    auto set_material = [&](const Material& mat, bool clip = false) -> Program& {
        const Texture* bump = mat.get_texture(Material::kBumpMap);
        Program& p = use_lit(bump != nullptr, clip);
        const Color tint = Color::white();
        const Color c = mat.color();
        p.set("u_color", Vec4(c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a));
        const auto& ems = mat.colors();
        auto e = ems.find("_EmissionColor");
        p.set("u_emission", e == ems.end() ? Vec3(0) : to_vec3(e->second));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, g.texture(mat.get_texture(Material::kMainTex)));
        const Vec2 ms = mat.get_texture_scale(Material::kMainTex), mo = mat.get_texture_offset(Material::kMainTex);
        p.set("u_main_st", Vec4(ms, mo));
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, bump ? g.texture(bump) : g.flat_normal);
        const Vec2 bs = mat.get_texture_scale(Material::kBumpMap), bo = mat.get_texture_offset(Material::kBumpMap);
        p.set("u_bump_st", Vec4(bs, bo));
        p.set("u_lit", mat.shader == ShaderKind::Standard ? 1 : 0);
        // Unit 0 is left active on purpose: the particle pass binds its texture straight after
        // this call and relies on it.
        glActiveTexture(GL_TEXTURE0);
        return p;
    };

    // Remembers the matrix even when no lit program is current, so it may be called before or
    // after set_material; use_lit applies the remembered one on the next switch.
    auto set_model = [&](const Mat4& model) {
        lit_state.model = model;
        if (lit_state.current) set_model_on(*lit_state.current, model);
    };

    // A depth texture stays bound to the shadow sampler even without shadows, so the
    // sampler never meets a missing texture. Made here, before any target is bound.
    if (!g.shadow_tex) g.ensure_shadow(16);

    for (Camera* cam : cameras) {
        const Vec4 pr = cam->pixel_rect();
        const int vx = static_cast<int>(pr.x), vy = static_cast<int>(pr.y);
        const int vw = static_cast<int>(pr.z), vh = static_cast<int>(pr.w);
        const Mat4 vp = cam->view_projection_matrix();
        const Vec3 eye = cam->transform().position();
        const auto planes = frustum_planes(vp);
        const float detail_far = std::min(cam->far_clip_plane, 1e6f) * q.lod_bias;
        // The camera's rectangle on the scene image.
        const int ix = static_cast<int>(std::lround(pr.x * to_tw)), iy = static_cast<int>(std::lround(pr.y * to_th));
        // Example: a camera on the right half of a 1920 by 1080 window has the rectangle (960, 0,
        // 960, 1080). At render scale 0.5 that becomes (480, 0, 480, 540) on the image. At least
        // one pixel is kept each way.
        const int iw = std::max(1, static_cast<int>(std::lround(pr.z * to_tw)));
        const int ih = std::max(1, static_cast<int>(std::lround(pr.w * to_th)));
        if (measure_passes) {
            // Finishes earlier GPU work and restarts the clock, so that it is not charged to this
            // camera's shadow pass.
            glFinish();
            mark = Clock::now();
        }

        // --- shadow map around the part of the view nearest the camera
        Mat4 light_vp(1.0f);
        const bool shadows = sun.shadows > 0;
        if (shadows) {
            // Half the shadow distance as radius, with the centre that far ahead, makes the box
            // start at the eye and reach the full distance. A distance of 60 gives radius 30 and a
            // centre 30 in front.
            const float radius = std::min(q.shadow_distance, cam->far_clip_plane) * 0.5f;
            const Vec3 centre = eye + cam->transform().forward() * radius;
            light_vp = light_matrix(sun.direction, centre, radius);
            // Comes before the shadow framebuffer is bound because a rebuild ends with framebuffer
            // 0 bound.
            g.ensure_shadow(q.shadow_resolution);
            glBindFramebuffer(GL_FRAMEBUFFER, g.shadow_fbo);
            glViewport(0, 0, g.shadow_size, g.shadow_size);
            glDisable(GL_SCISSOR_TEST);
            glEnable(GL_DEPTH_TEST);
            glDepthMask(GL_TRUE);
            glClear(GL_DEPTH_BUFFER_BIT);
            // Both sides of a surface cast, so a thin or open mesh throws a shadow whichever way
            // it faces the sun.
            glDisable(GL_CULL_FACE);
            glUseProgram(g.depth.id);
            g.depth.set("u_light_vp", light_vp);
            const auto light_planes = frustum_planes(light_vp);
            // Culled against the light's box, not the camera's view: an object behind the viewer
            // can still throw its shadow into the picture.
            for (const DrawItem& d : opaque) {
                if (!d.cast_shadows || !sphere_visible(light_planes, d.centre, d.radius)) continue;
                g.depth.set("u_model", d.model);
                // An outline on the ground tolerates coarser detail than the lit surface.
                draw_item(g.depth, d, eye, q.lod_bias * kShadowLodBias);
            }
            // Trees cast shadows, but the ground patches are not drawn here. The patches of a
            // terrain share its matrix, so it is set once.
            for (const auto& t : terrains) {
                g.depth.set("u_model", t.model);
                for (const DrawItem& d : t.trees)
                    if (sphere_visible(light_planes, d.centre, d.radius))
                        draw_item(g.depth, d, eye, q.lod_bias * kShadowLodBias);
            }
        }
        pass_done(0);

        // --- the scene image: onto the screen, or into the texture (see ensure_targets)
        // to be copied there through the camera's effects.
        const bool ms = !direct && g.ms_fbo != 0;
        glBindFramebuffer(GL_FRAMEBUFFER, direct ? target_framebuffer : ms ? g.ms_fbo : g.scene_fbo);
        glViewport(ix, iy, iw, ih);
        glEnable(GL_SCISSOR_TEST);
        // Limits the clears below to this camera's rectangle, so that the pictures of cameras
        // drawn earlier elsewhere in the image survive.
        glScissor(ix, iy, iw, ih);
        // glClear leaves the depth buffer untouched while depth writes are off, so they are
        // switched on before it.
        glDepthMask(GL_TRUE);
        const Color bg = cam->background_color;
        glClearColor(bg.r, bg.g, bg.b, 1);
        switch (cam->clear_flags) {
        case CameraClear::Skybox:
        case CameraClear::SolidColor: glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); break;
        case CameraClear::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
        case CameraClear::Nothing: break;
        }
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        // "Or equal" is needed for the sky, which is drawn at exactly the far plane. The cleared
        // depth is 1 too, and a strict test would reject the sky everywhere.
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // Outward triangles wind clockwise on screen in this left-handed world.
        glFrontFace(GL_CW);
        // The shadow and post passes select their own programs without telling lit_state.
        // Forgetting the current one forces the next set_material to call glUseProgram again.
        lit_state.current = nullptr;
        lit_state.camera = ++camera_serial;
        lit_state.features = q.shading > 0;
        lit_state.shadows = shadows ? static_cast<unsigned>(std::clamp(sun.shadows, 0, 2)) : 0;
        lit_state.model = Mat4(1);
        const Vec3 fog_color = to_vec3(settings.fog_color_set ? settings.fog_color : cam->horizon_color);
        // Captures this camera's locals by reference, so it is valid only within this turn of the
        // loop; the next camera replaces it before any lit drawing.
        lit_state.camera_uniforms = [&, fog_color](Program& lit) {
            lit.set("u_main", 0);
            lit.set("u_bump", 1);
            lit.set("u_shadow", 2);
            lit.set("u_view_proj", vp);
            lit.set("u_light_vp", light_vp);
            lit.set("u_light_dir", sun.direction);
            lit.set("u_light_color", sun.color);
            lit.set("u_ambient", to_vec3(settings.ambient));
            lit.set("u_shadow_strength", sun.strength);
            lit.set("u_shadow_texel", g.shadow_size > 0 ? 1.0f / static_cast<float>(g.shadow_size) : 0.0f);
            lit.set("u_cam_pos", eye);
            lit.set("u_fog_color", fog_color);
            lit.set("u_fog_density", settings.fog_density);
            // Read only by the variants built with ALPHA_CLIP; for the others the location is -1
            // and the call does nothing.
            lit.set("u_alpha_clip", 0.5f);
        };
        // Unit 2 belongs to the shadow map for the whole camera; set_material touches units 0 and
        // 1 only.
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, g.shadow_tex);
        glActiveTexture(GL_TEXTURE0);

        auto item_visible = [&](const DrawItem& d) {
            return (cam->culling_mask & (1 << (d.layer & 31))) != 0 && sphere_visible(planes, d.centre, d.radius);
        };
        for (const DrawItem& d : opaque) {
            if (!item_visible(d)) continue;
            Program& lit = set_material(*d.material);
            set_model(d.model);
            draw_item(lit, d, eye, q.lod_bias);
        }
        pass_done(1);
        for (const auto& t : terrains) {
            if (!layer_visible(*cam, *t.terrain)) continue;
            set_model(t.model);
            {
                Program& lit = set_material(t.terrain->material);
                for (const DrawItem& d : t.surface)
                    if (sphere_visible(planes, d.centre, d.radius)) draw_item(lit, d, eye, q.lod_bias);
            }
            if (t.terrain->draw_trees_and_foliage) {
                Material plain;
                Program& lit = set_material(plain);
                for (const DrawItem& d : t.trees)
                    if (sphere_visible(planes, d.centre, d.radius)) draw_item(lit, d, eye, q.lod_bias);
                pass_done(2);
                if (q.detail_density > 0 && t.terrain->detail_distance * q.lod_bias > 0 && detail_far > 0) {
                    // Blades are single flat sheets seen from both sides. The shader turns the
                    // normal round on back faces, so they are still lit properly. Culling is
                    // switched on again for the next terrain.
                    glDisable(GL_CULL_FACE);
                    Material blades;
                    std::string err;
                    blades.set_texture(Material::kMainTex, "builtin:grass_blade", err);
                    // Alpha clipping discards the clear parts of the blade texture, so grass can
                    // write depth and be drawn with the opaque geometry without sorting. The
                    // switch to this variant also carries over the terrain's model matrix.
                    set_material(blades, true);
                    auto grass = t.terrain->grass_mesh();
                    GpuMesh& gm = g.mesh(*grass, nullptr);
                    glBindVertexArray(gm.vao);
                    // Tufts are stored in random order, so a prefix is a thinner even spread.
                    const auto n = static_cast<GLsizei>(gm.count * q.detail_density) / 3 * 3;
                    // The count was cut to whole triangles: 999 indices at density 0.5 give 499,
                    // and 499 / 3 * 3 leaves 498, or 166 triangles.
                    glDrawElements(GL_TRIANGLES, n, GL_UNSIGNED_INT, nullptr);
                    ++stats_.draw_calls;
                    stats_.triangles += n / 3;
                    glEnable(GL_CULL_FACE);
                }
                pass_done(3);
            }
            pass_done(2);
        }

        if (cam->clear_flags == CameraClear::Skybox) {
            glDepthMask(GL_FALSE);
            glDisable(GL_CULL_FACE);
            glUseProgram(g.sky.id);
            // Takes the corners of the far plane back to world space; the shader subtracts the eye
            // position to get each pixel's direction.
            g.sky.set("u_inv_view_proj", glm::inverse(vp));
            g.sky.set("u_cam_pos", eye);
            g.sky.set("u_sky", to_vec3(cam->sky_color));
            g.sky.set("u_horizon", to_vec3(cam->horizon_color));
            g.sky.set("u_light_dir", sun.direction);
            g.sky.set("u_light_color", sun.color);
            // The sky's vertices are computed from gl_VertexID, but a core profile refuses to draw
            // without a vertex array bound, so an empty one is used.
            glBindVertexArray(g.empty_vao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++stats_.draw_calls;
            glDepthMask(GL_TRUE);
            // The sky program is now in use, so the blended pass has to select its lit variant
            // again. That variant's camera uniforms are still good and are not resent.
            lit_state.current = nullptr;
        }
        pass_done(4);

        // --- blended: meshes, lines, trails, particles
        glEnable(GL_BLEND);
        // Blended surfaces are still hidden by opaque ones, but do not write depth, so they do not
        // cut holes in each other.
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        for (const DrawItem& d : blended_meshes) {
            if (!item_visible(d)) continue;
            // Additive items add their light to the image; the others cover it by their alpha.
            if (d.material->shader == ShaderKind::Additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            Program& lit = set_material(*d.material);
            set_model(d.model);
            draw_item(lit, d, eye, q.lod_bias);
        }
        // Lines and trails share one vertex list, and each batch records its start and count
        // there, so a single upload serves them all. A line with too few points leaves a count of
        // 0, which draw_dynamic skips.
        std::vector<Vertex> alpha_verts, add_verts;
        std::vector<std::pair<const Material*, std::pair<size_t, size_t>>> line_batches;
        for (LineRenderer* l : engine.find_objects_of_type<LineRenderer>()) {
            if (!l->is_visible() || !layer_visible(*cam, *l)) continue;
            const size_t start = alpha_verts.size();
            strip(alpha_verts, l->world_positions(), eye, l->start_width, l->end_width, l->start_color, l->end_color);
            line_batches.push_back(
                {l->materials.empty() ? &default_material() : &l->materials.front(), {start, alpha_verts.size() - start}});
        }
        for (TrailRenderer* t : trails) {
            if (!t->is_visible() || t->position_count() < 2 || !layer_visible(*cam, *t)) continue;
            std::vector<Vec3> pts;
            // Newest point first, so the start width is at the object.
            for (auto it = t->points().rbegin(); it != t->points().rend(); ++it) pts.push_back(it->position);
            const size_t start = alpha_verts.size();
            strip(alpha_verts, pts, eye, t->start_width, t->end_width, t->start_color, t->end_color);
            line_batches.push_back(
                {t->materials.empty() ? &default_material() : &t->materials.front(), {start, alpha_verts.size() - start}});
        }
        const Vec3 cam_right = cam->transform().right(), cam_up = cam->transform().up();
        struct ParticleBatch {
            bool additive;
            size_t start, count;
        };
        std::vector<ParticleBatch> pbatches;
        std::vector<Vertex> particle_verts;
        for (ParticleSystem* p : particle_systems) {
            if (!p->is_active_and_enabled() || p->particle_count() == 0 || !layer_visible(*cam, *p)) continue;
            const size_t start = particle_verts.size();
            for (const auto& pt : p->particles()) {
                // Half the size, because the corners lie one step to each side of the centre. The
                // two axes are the camera's, turned by the particle's rotation: size 2 at 90
                // degrees makes r the camera's up and u its left.
                const float s = p->size_at(pt) * 0.5f;
                const float a = pt.rotation * kDeg2Rad;
                const Vec3 r = (cam_right * std::cos(a) + cam_up * std::sin(a)) * s;
                const Vec3 u = (cam_up * std::cos(a) - cam_right * std::sin(a)) * s;
                const Vec4 c = v4(p->color_at(pt));
                push_quad(particle_verts, pt.position - r - u, pt.position + r - u, pt.position + r + u,
                          pt.position - r + u, c, c, c, c);
            }
            pbatches.push_back({p->additive, start, particle_verts.size() - start});
        }
        (void)add_verts;
        auto draw_dynamic = [&](const std::vector<Vertex>& verts, size_t start, size_t count) {
            if (count == 0) return;
            glBindVertexArray(g.dyn_vao);
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(start), static_cast<GLsizei>(count));
            ++stats_.draw_calls;
            stats_.triangles += static_cast<long long>(count / 3);
            (void)verts;
        };
        // Strips and particles are already in world space, so they need the identity in place of
        // the last mesh's matrix.
        set_model(Mat4(1));
        if (!alpha_verts.empty()) {
            glBindBuffer(GL_ARRAY_BUFFER, g.dyn_vbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(alpha_verts.size() * sizeof(Vertex)),
                         alpha_verts.data(), GL_STREAM_DRAW);
            for (const auto& [mat, range] : line_batches) {
                if (mat->shader == ShaderKind::Additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
                else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                // Overrides whatever the material's shader kind chose, since the strips carry
                // filler normals that lighting could not use.
                set_material(*mat).set("u_lit", 0);
                draw_dynamic(alpha_verts, range.first, range.second);
            }
        }
        if (!particle_verts.empty()) {
            // Refills the buffer the lines used. This has to follow their draw calls; GL keeps the
            // old contents for draws already issued.
            glBindBuffer(GL_ARRAY_BUFFER, g.dyn_vbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particle_verts.size() * sizeof(Vertex)),
                         particle_verts.data(), GL_STREAM_DRAW);
            Material soft;
            Program& lit = set_material(soft);
            lit.set("u_lit", 0);
            lit.set("u_main_st", Vec4(1, 1, 0, 0));
            // Replaces the main texture that set_material has just bound on unit 0.
            glBindTexture(GL_TEXTURE_2D, g.particle);
            for (const auto& b : pbatches) {
                if (b.additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
                else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                draw_dynamic(particle_verts, b.start, b.count);
            }
        }
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);

        if (ms) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, g.ms_fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.scene_fbo);
            // Averages the samples into the scene texture. Only colour is resolved, as the post
            // shader reads no depth. Source and destination rectangles must be equal for a
            // multisampled blit.
            glBlitFramebuffer(ix, iy, ix + iw, iy + ih, ix, iy, ix + iw, iy + ih, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        pass_done(5);

        // The picture is already on the target, so there is nothing to copy. This path bypasses
        // the frame counters at the end of the loop and therefore raises them itself.
        if (direct) {
            glDisable(GL_SCISSOR_TEST);
            pass_done(6);
            ++cam->frames_rendered;
            ++stats_.cameras;
            continue;
        }

        // --- onto the screen, through the camera's effects
        glBindFramebuffer(GL_FRAMEBUFFER, target_framebuffer);
        glViewport(vx, vy, vw, vh);
        // Moves the scissor from the image rectangle to the screen one. It also limits blits, so
        // keeping the old one would cut off a scaled-up picture.
        glScissor(vx, vy, vw, vh);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        Program& post = g.post;
        glUseProgram(post.id);
        post.set("u_image", 0);
        post.set("u_lut", 1);
        // The camera's rectangle as fractions of the image, for the shader to sample. The right
        // half of the window gives (0.5, 0, 0.5, 1).
        post.set("u_rect", Vec4(static_cast<float>(ix) / static_cast<float>(tw), static_cast<float>(iy) / static_cast<float>(th),
                                static_cast<float>(iw) / static_cast<float>(tw), static_cast<float>(ih) / static_cast<float>(th)));
        auto* curves = cam->get_component<ColorCorrectionCurves>();
        auto* tone = cam->get_component<Tonemapping>();
        const bool use_curves = curves && curves->is_active_and_enabled();
        const bool use_tone = tone && tone->is_active_and_enabled();
        post.set("u_curves", use_curves ? 1 : 0);
        post.set("u_tonemap", use_tone ? 1 : 0);
        if (use_curves) {
            const auto lut = curves->lookup_table();
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, g.lut);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, lut.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            // Clamping, together with the texel-centre coordinates in the shader, keeps the
            // darkest and brightest entries of the table from blending into each other.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            post.set("u_saturation", curves->saturation);
        }
        if (use_tone) {
            post.set("u_tonemap_type", tone->type);
            post.set("u_exposure", tone->exposure);
            post.set("u_white", tone->white_point);
        }
        post.set("u_tint", Vec4(1));
        post.set("u_key", see_through ? 1 : 0);
        if (see_through) {
            const Color& key = see_through_key->color;
            post.set("u_key_color", Vec3(key.r, key.g, key.b));
            post.set("u_key_tolerance", see_through_key->tolerance);
        }
        glActiveTexture(GL_TEXTURE0);
        // Bound before the choice between shader and plain copy, along with the empty vertex
        // array, because the image copies below use both whichever way the picture was brought
        // over.
        glBindTexture(GL_TEXTURE_2D, g.scene_color);
        glBindVertexArray(g.empty_vao);
        // A window with alpha takes the shader's copy, which writes alpha 1 (or the key's
        // 0); the plain copy would carry the scene image's own alpha onto the desktop.
        if (use_curves || use_tone || window_alpha()) {
            glDrawArrays(GL_TRIANGLES, 0, 3);
        } else {
            // Without effects a plain copy (scaled up when the scene image is smaller):
            // much cheaper in the software renderer than the effects' shader, which runs
            // its switched-off parts too.
            glBindFramebuffer(GL_READ_FRAMEBUFFER, g.scene_fbo);
            glBlitFramebuffer(ix, iy, ix + iw, iy + ih, vx, vy, vx + vw, vy + vh, GL_COLOR_BUFFER_BIT,
                              iw == vw && ih == vh ? GL_NEAREST : GL_LINEAR);
            glBindFramebuffer(GL_FRAMEBUFFER, target_framebuffer);
        }
        ++stats_.draw_calls;

        // --- after-render copies of this camera's picture through a material
        for (CameraImageCopy* copy : cam->game_object().get_components<CameraImageCopy>()) {
            if (!copy->is_active_and_enabled()) continue;
            const Material& m = copy->material;
            glEnable(GL_BLEND);
            // Alpha composes as "over" (opaque stays 1; over a see-through pixel the
            // copy's own alpha, its colour premultiplied); an additive copy leaves it.
            if (m.shader == ShaderKind::Additive) glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            // The copies take the scene image without this camera's curves, tone mapping or key,
            // tinted by the material's colour. They reuse u_rect and the viewport from the main
            // copy. An ordinary material with alpha 0.25 gives a quarter of the copy over three
            // quarters of the screen.
            post.set("u_curves", 0);
            post.set("u_tonemap", 0);
            post.set("u_key", 0);
            post.set("u_tint", v4(m.color()));
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++stats_.draw_calls;
            glDisable(GL_BLEND);
            ++copy->copies;
        }
        glDisable(GL_SCISSOR_TEST);
        pass_done(6);
        ++cam->frames_rendered;
        ++stats_.cameras;
    }
    glBindVertexArray(0);
    glUseProgram(0);
    // Looking through all the meshes every frame is not worth it, so unused copies are dropped
    // once in 120 frames.
    if (g.frame % 120 == 0) g.collect();
}

} // namespace zk
