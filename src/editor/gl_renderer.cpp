/*
 * Draws ImGui draw data with OpenGL through function pointers fetched at run time. create loads
 * the pointers and then runs init, which builds the shader program, the vertex layout and the font
 * texture; render uploads and draws one list after another, and read_pixels copies the result
 * back. Colours stay premultiplied all the way from texture and vertex to blending. The GL context
 * must be current on the calling thread for these calls and for the destructor, since the object
 * ids belong to it.
 */
#include "editor/gl_renderer.hpp"

#include <GL/glcorearb.h>
#include <imgui.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace hummerlin::editor {

// One list drives both the declarations and the loading in Functions, so a new GL function is
// added here alone. The second name is the GL name without its gl prefix, which load puts back:
// Clear becomes glClear.
#define HUMMERLIN_GL_FUNCTIONS(X)                                                                  \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                                       \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                                         \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                                             \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                                             \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                                           \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                                   \
    X(PFNGLBLENDEQUATIONPROC, BlendEquation)                                                       \
    X(PFNGLBLENDFUNCPROC, BlendFunc)                                                               \
    X(PFNGLBUFFERDATAPROC, BufferData)                                                             \
    X(PFNGLCLEARPROC, Clear)                                                                       \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                                             \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                                       \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                       \
    X(PFNGLCREATESHADERPROC, CreateShader)                                                         \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                       \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                       \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                                         \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                                     \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                             \
    X(PFNGLDISABLEPROC, Disable)                                                                   \
    X(PFNGLDRAWELEMENTSBASEVERTEXPROC, DrawElementsBaseVertex)                                     \
    X(PFNGLENABLEPROC, Enable)                                                                     \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                                   \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                                             \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                                           \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                                   \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                         \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                           \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                             \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                           \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                           \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                                             \
    X(PFNGLSCISSORPROC, Scissor)                                                                   \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                         \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                             \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                                       \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                                               \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                                                 \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                                             \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                           \
    X(PFNGLVIEWPORTPROC, Viewport)

// Pointers start out null, and the destructor tests one of them before it calls GL.
struct GlRenderer::Functions {
#define HUMMERLIN_GL_DECLARE(type, name) type name = nullptr;
    HUMMERLIN_GL_FUNCTIONS(HUMMERLIN_GL_DECLARE)
#undef HUMMERLIN_GL_DECLARE

    bool load(GlProcLoader loader) {
        // A missing function does not stop the loading; the remaining pointers are still fetched
        // and the result stays false.
        bool ok = true;
#define HUMMERLIN_GL_LOAD(type, name)                                                              \
    name = reinterpret_cast<type>(loader("gl" #name));                                             \
    ok = ok && name != nullptr;
        HUMMERLIN_GL_FUNCTIONS(HUMMERLIN_GL_LOAD)
#undef HUMMERLIN_GL_LOAD
        return ok;
    }
};

namespace {

// The attribute names must match those given to BindAttribLocation in init, and the uniform name
// the one looked up there.
constexpr const char* VERTEX_SHADER = R"(#version 150
uniform mat4 projection;
in vec2 position;
in vec2 uv;
in vec4 colour;
out vec2 frag_uv;
out vec4 frag_colour;
void main() {
    frag_uv = uv;
    // Anti-aliased edges fade a colour by zeroing only its alpha; premultiplied, that vertex
    // must be fully transparent, or the fringe would add its colour to the background.
    frag_colour = colour.a == 0.0 ? vec4(0.0) : colour;
    gl_Position = projection * vec4(position, 0.0, 1.0);
}
)";

// Multiplying all four channels keeps the result premultiplied: vertex colour (0.4, 0.2, 0, 0.4)
// with coverage 0.5 gives (0.2, 0.1, 0, 0.2).
constexpr const char* FRAGMENT_SHADER = R"(#version 150
uniform sampler2D atlas;
in vec2 frag_uv;
in vec4 frag_colour;
out vec4 out_colour;
void main() {
    out_colour = frag_colour * texture(atlas, frag_uv);
}
)";

enum Attribute : GLuint { POSITION = 0, UV = 1, COLOUR = 2 };

// Returns 0 on failure, which GL never uses as the name of a shader, and deletes the failed object
// first so the caller has nothing to free.
GLuint compile(const GlRenderer::Functions& gl, GLenum type, const char* source) {
    const GLuint shader = gl.CreateShader(type);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint ok = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

// Gives null for a missing loader, a missing GL function or a failed init. The unique_ptr holds
// the renderer throughout, so a failure part way runs the destructor, which frees what init had
// stored.
std::unique_ptr<GlRenderer> GlRenderer::create(GlProcLoader loader, ImFontAtlas& fonts) {
    if (loader == nullptr) {
        return nullptr;
    }
    std::unique_ptr<GlRenderer> renderer(new GlRenderer());
    renderer->gl_ = std::make_unique<Functions>();
    if (!renderer->gl_->load(loader) || !renderer->init(fonts)) {
        return nullptr;
    }
    return renderer;
}

bool GlRenderer::init(ImFontAtlas& fonts) {
    const Functions& gl = *gl_;
    const GLuint vs = compile(gl, GL_VERTEX_SHADER, VERTEX_SHADER);
    const GLuint fs = compile(gl, GL_FRAGMENT_SHADER, FRAGMENT_SHADER);
    if (vs == 0 || fs == 0) {
        if (vs != 0) {
            gl.DeleteShader(vs);
        }
        if (fs != 0) {
            gl.DeleteShader(fs);
        }
        return false;
    }
    program_ = gl.CreateProgram();
    gl.AttachShader(program_, vs);
    gl.AttachShader(program_, fs);
    // Attribute locations take effect at the next link, so these calls have to come before
    // LinkProgram.
    gl.BindAttribLocation(program_, POSITION, "position");
    gl.BindAttribLocation(program_, UV, "uv");
    gl.BindAttribLocation(program_, COLOUR, "colour");
    gl.LinkProgram(program_);
    // An attached shader is only marked for deletion; GL frees it once the program that holds it
    // is deleted.
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint linked = GL_FALSE;
    gl.GetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        return false;
    }
    projection_location_ = gl.GetUniformLocation(program_, "projection");
    texture_location_ = gl.GetUniformLocation(program_, "atlas");

    gl.GenVertexArrays(1, &vao_);
    gl.GenBuffers(1, &vbo_);
    gl.GenBuffers(1, &ebo_);
    gl.BindVertexArray(vao_);
    gl.BindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The vertex array records this element buffer binding. Each VertexAttribPointer below records
    // the array buffer bound at that moment, so vbo_ has to be bound first.
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    gl.EnableVertexAttribArray(POSITION);
    gl.EnableVertexAttribArray(UV);
    gl.EnableVertexAttribArray(COLOUR);
    gl.VertexAttribPointer(POSITION, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                           reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
    gl.VertexAttribPointer(UV, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                           reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
    // GL_TRUE maps each byte from 0..255 to 0..1, so 255 reaches the shader as 1.0.
    gl.VertexAttribPointer(COLOUR, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                           reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
    gl.BindVertexArray(0);

    // The atlas holds white glyphs with coverage in alpha; premultiplied that is (a, a, a, a).
    unsigned char* alpha = nullptr;
    int width = 0;
    int height = 0;
    fonts.GetTexDataAsAlpha8(&alpha, &width, &height);
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        for (int c = 0; c < 4; ++c) {
            rgba[i * 4 + c] = alpha[i];
        }
    }
    gl.GenTextures(1, &font_texture_);
    gl.BindTexture(GL_TEXTURE_2D, font_texture_);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                  rgba.data());
    // The id travels through the atlas into the draw commands, and render casts it back, so this
    // must happen before a frame that draws text is built.
    fonts.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(font_texture_)));
    return true;
}

// An id of 0 means the object was never made, so this also works after init stopped early.
GlRenderer::~GlRenderer() {
    if (!gl_ || gl_->DeleteProgram == nullptr) {
        return;
    }
    const Functions& gl = *gl_;
    if (font_texture_ != 0) {
        gl.DeleteTextures(1, &font_texture_);
    }
    if (vbo_ != 0) {
        gl.DeleteBuffers(1, &vbo_);
    }
    if (ebo_ != 0) {
        gl.DeleteBuffers(1, &ebo_);
    }
    if (vao_ != 0) {
        gl.DeleteVertexArrays(1, &vao_);
    }
    if (program_ != 0) {
        gl.DeleteProgram(program_);
    }
}

void GlRenderer::render(const ImDrawData& data, int width, int height) {
    const Functions& gl = *gl_;
    gl.Viewport(0, 0, width, height);
    // Clear obeys the scissor rectangle, so the test must be off for the whole surface to be
    // cleared.
    gl.Disable(GL_SCISSOR_TEST);
    gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    if (width <= 0 || height <= 0) {
        return;
    }

    gl.Enable(GL_BLEND);
    gl.BlendEquation(GL_FUNC_ADD);
    // The source is already multiplied by its alpha, hence GL_ONE: half-transparent red (0.5, 0,
    // 0, 0.5) over white gives (1, 0.5, 0.5).
    gl.BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.Disable(GL_CULL_FACE);
    gl.Disable(GL_DEPTH_TEST);
    gl.Enable(GL_SCISSOR_TEST);

    // Maps display coordinates to clip space with y turned over, since ImGui's y runs down and
    // GL's runs up. The array is stored column by column. For a display at (0, 0) of 800 by 600, x
    // = 0 and 800 become -1 and 1, while y = 0 and 600 become 1 and -1.
    const float l = data.DisplayPos.x;
    const float r = data.DisplayPos.x + data.DisplaySize.x;
    const float t = data.DisplayPos.y;
    const float b = data.DisplayPos.y + data.DisplaySize.y;
    const float projection[16] = {
        2.0f / (r - l), 0.0f, 0.0f, 0.0f,  0.0f, 2.0f / (t - b),    0.0f,
        0.0f,           0.0f, 0.0f, -1.0f, 0.0f, (r + l) / (l - r), (t + b) / (b - t),
        0.0f,           1.0f,
    };
    gl.UseProgram(program_);
    gl.UniformMatrix4fv(projection_location_, 1, GL_FALSE, projection);
    // This is the texture unit number, matching GL_TEXTURE0 below, not a texture id.
    gl.Uniform1i(texture_location_, 0);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindVertexArray(vao_);
    gl.BindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);

    // Pixels per display unit, needed for the clip rectangles only; the viewport already stretches
    // the vertices. A width of 1600 pixels over a display size of 800 gives 2.
    const float sx = static_cast<float>(width) / data.DisplaySize.x;
    const float sy = static_cast<float>(height) / data.DisplaySize.y;
    constexpr GLenum INDEX_TYPE = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList* list = data.CmdLists[n];
        // Replaces the previous list's data. Offsets in the commands count from the start of their
        // own list, so both buffers must be filled before its commands are drawn.
        gl.BufferData(GL_ARRAY_BUFFER,
                      static_cast<GLsizeiptr>(list->VtxBuffer.Size) * sizeof(ImDrawVert),
                      list->VtxBuffer.Data, GL_STREAM_DRAW);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                      static_cast<GLsizeiptr>(list->IdxBuffer.Size) * sizeof(ImDrawIdx),
                      list->IdxBuffer.Data, GL_STREAM_DRAW);
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback != nullptr || cmd.ElemCount == 0) {
                continue; // the editor adds no callbacks
            }
            const float x0 = (cmd.ClipRect.x - l) * sx;
            const float y0 = (cmd.ClipRect.y - t) * sy;
            const float x1 = (cmd.ClipRect.z - l) * sx;
            const float y1 = (cmd.ClipRect.w - t) * sy;
            // Scissor rejects a negative size and would keep the old rectangle, so empty clips are
            // skipped.
            if (x1 <= x0 || y1 <= y0) {
                continue;
            }
            // GL measures the scissor box from the bottom edge: with height 600, a clip from y =
            // 100 to 150 starts at 600 - 150 = 450 and is 50 high.
            gl.Scissor(static_cast<GLint>(x0), static_cast<GLint>(static_cast<float>(height) - y1),
                       static_cast<GLsizei>(x1 - x0), static_cast<GLsizei>(y1 - y0));
            gl.BindTexture(GL_TEXTURE_2D,
                           static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(cmd.GetTexID())));
            // IdxOffset counts indices but GL wants a byte offset: 300 with 2-byte indices becomes
            // 600. VtxOffset is added to each index, so 16-bit indices can reach beyond vertex
            // 65535.
            gl.DrawElementsBaseVertex(
                GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount), INDEX_TYPE,
                reinterpret_cast<void*>(static_cast<std::uintptr_t>(cmd.IdxOffset) *
                                        sizeof(ImDrawIdx)),
                static_cast<GLint>(cmd.VtxOffset));
        }
    }
    gl.Disable(GL_SCISSOR_TEST);
    gl.BindVertexArray(0);
    gl.UseProgram(0);
}

// The caller provides width * height * 4 bytes in rgba, which is filled with the top row first.
void GlRenderer::read_pixels(int width, int height, std::uint8_t* rgba) {
    const Functions& gl = *gl_;
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * height * 4);
    gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    // ReadPixels delivers the bottom row first, so rows are copied in reverse: with height 3,
    // output row 0 comes from row 2.
    for (int y = 0; y < height; ++y) {
        std::copy_n(rows.data() + static_cast<std::size_t>(height - 1 - y) * stride, stride,
                    rgba + static_cast<std::size_t>(y) * stride);
    }
}

} // namespace hummerlin::editor
