#pragma once
// The proportional family "aero": the first readable typeface file of TYPEFACE_PATHS, baked at
// every size of FONT_SIZES times the scale factor so that text stays crisp on the physical
// pixels, with ImGui's built-in font merged behind it for glyphs the typeface lacks. Without a
// readable file the built-in font alone is baked at the same sizes.

#include "editor/text_styles.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct ImFont;
struct ImFontAtlas;

namespace hummerlin::editor {

// Linux systems have neither of the first two; the common DejaVu Sans stands in there, so that
// the editor's text is not set in the built-in bitmap font scaled up.
#if defined(__linux__)
inline constexpr std::array<const char*, 3> TYPEFACE_PATHS = {
    "C:\\Windows\\Fonts\\Candara.ttf",
    "/System/Library/Fonts/Optima.ttc",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};
#else
inline constexpr std::array<const char*, 2> TYPEFACE_PATHS = {
    "C:\\Windows\\Fonts\\Candara.ttf",
    "/System/Library/Fonts/Optima.ttc",
};
#endif

inline constexpr const char* TYPEFACE_KEY = "aero";

/// The baked fonts of one ImGui context. Holds the typeface bytes, which the atlas reads
/// while it builds, so it must outlive the atlas's last build.
class FontSet {
public:
    /// Adds one font per FONT_SIZES entry to `atlas` (cleared first) and builds it.
    /// `paths` are tried in order; an unreadable or unparsable file counts as missing.
    void build(ImFontAtlas& atlas, float scale_factor,
               std::span<const char* const> paths = TYPEFACE_PATHS);

    /// The font baked for `size` (one of FONT_SIZES), or the first one.
    ImFont* font(float size) const noexcept;
    ImFont* font(TextStyle style) const noexcept { return font(text_style(style).size); }

    /// Path of the typeface in use, or empty when only the built-in font is in use.
    const std::string& typeface_path() const noexcept { return typeface_path_; }

private:
    std::vector<unsigned char> typeface_;
    std::string typeface_path_;
    std::array<ImFont*, FONT_SIZES.size()> fonts_{};
};

/// Whole file contents if it is a font stb_truetype can open (face 0), else empty.
std::vector<unsigned char> read_typeface(const char* path);

} // namespace hummerlin::editor
