#pragma once
// Draws ImGui draw data with OpenGL 3.2 core, blending premultiplied:
// result = src + dst * (1 - src_alpha). The editor's colours are stored premultiplied and the
// font texture is uploaded premultiplied, so a vertex colour times a texel is a premultiplied
// colour again. ImGui's stock OpenGL backend blends straight alpha and would brighten every
// translucent colour.
//
// Must be created, used and destroyed with the window's GL context current.

#include <cstdint>
#include <memory>

struct ImDrawData;
struct ImFontAtlas;

namespace hummerlin::editor {

/// Looks up a GL entry point by name (glXGetProcAddress, wglGetProcAddress...).
using GlProcLoader = void* (*)(const char* name);

class GlRenderer {
public:
    /// Null when the context lacks what the renderer needs (GL 3.2 core, GLSL 1.50).
    static std::unique_ptr<GlRenderer> create(GlProcLoader loader, ImFontAtlas& fonts);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    /// Clears the framebuffer of `width` x `height` physical pixels and draws `data`.
    void render(const ImDrawData& data, int width, int height);

    /// Forgets the GL objects without deleting them, for when the context is already gone.
    void abandon() noexcept { program_ = vao_ = vbo_ = ebo_ = font_texture_ = 0; }

    /// RGBA rows of the current framebuffer, top row first.
    void read_pixels(int width, int height, std::uint8_t* rgba);

    struct Functions;

private:
    GlRenderer() = default;
    bool init(ImFontAtlas& fonts);

    std::unique_ptr<Functions> gl_;
    unsigned program_ = 0;
    unsigned vao_ = 0;
    unsigned vbo_ = 0;
    unsigned ebo_ = 0;
    unsigned font_texture_ = 0;
    int projection_location_ = -1;
    int texture_location_ = -1;
};

} // namespace hummerlin::editor
