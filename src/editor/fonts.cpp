#include "editor/fonts.hpp"

#include <imgui.h>
#include <stb_truetype.h>

#include <cstdio>

namespace hummerlin::editor {
namespace {

// Latin-1 covers every text the editor draws, including the cent sign, the middle dot and the
// plus-minus sign of the hints.
constexpr ImWchar GLYPH_RANGES[] = {0x0020, 0x00FF, 0};

} // namespace

std::vector<unsigned char> read_typeface(const char* path) {
    std::vector<unsigned char> bytes;
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        return bytes;
    }
    unsigned char chunk[65536];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    // The atlas asserts on data it cannot parse, so check here and treat such a file as missing.
    const int offset = bytes.empty() ? -1 : stbtt_GetFontOffsetForIndex(bytes.data(), 0);
    stbtt_fontinfo info;
    if (failed || offset < 0 || stbtt_InitFont(&info, bytes.data(), offset) == 0) {
        bytes.clear();
    }
    return bytes;
}

void FontSet::build(ImFontAtlas& atlas, float scale_factor, std::span<const char* const> paths) {
    atlas.Clear();
    typeface_.clear();
    typeface_path_.clear();
    for (const char* path : paths) {
        typeface_ = read_typeface(path);
        if (!typeface_.empty()) {
            typeface_path_ = path;
            break;
        }
    }
    const float scale = scale_factor > 0.0f ? scale_factor : 1.0f;
    for (std::size_t i = 0; i < FONT_SIZES.size(); ++i) {
        const float pixels = FONT_SIZES[i] * scale;
        ImFontConfig builtin;
        builtin.SizePixels = pixels;
        builtin.GlyphRanges = GLYPH_RANGES;
        if (typeface_.empty()) {
            fonts_[i] = atlas.AddFontDefault(&builtin);
            continue;
        }
        ImFontConfig face;
        face.FontDataOwnedByAtlas = false; // the bytes stay in typeface_
        face.FontNo = 0;
        face.GlyphOffset = ImVec2(0.0f, 0.0f);
        std::snprintf(face.Name, sizeof face.Name, "%s %.1f", TYPEFACE_KEY, FONT_SIZES[i]);
        fonts_[i] = atlas.AddFontFromMemoryTTF(typeface_.data(), static_cast<int>(typeface_.size()),
                                               pixels, &face, GLYPH_RANGES);
        // Merged glyphs never replace the typeface's own, so the built-in font only fills gaps.
        builtin.MergeMode = true;
        atlas.AddFontDefault(&builtin);
    }
    atlas.Build();
}

ImFont* FontSet::font(float size) const noexcept {
    for (std::size_t i = 0; i < FONT_SIZES.size(); ++i) {
        if (FONT_SIZES[i] == size) {
            return fonts_[i];
        }
    }
    return fonts_[0];
}

} // namespace hummerlin::editor
