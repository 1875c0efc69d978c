#pragma once
// The editor's colours, declared once. Values are 8-bit sRGB with premultiplied alpha, stored
// exactly as the draw lists carry them; the renderer blends them premultiplied
// (src + dst * (1 - src_alpha)), which is why translucent entries such as GLOSS_TOP have colour
// channels below 255 and cannot be read as straight-alpha colours.

#include <array>
#include <cstddef>
#include <cstdint>

namespace hummerlin::editor {

/// One premultiplied RGBA colour.
struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
    /// Packed the way ImGui's draw lists store colours (IM_COL32 layout: R in the low byte).
    constexpr std::uint32_t packed() const noexcept {
        return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
               (static_cast<std::uint32_t>(b) << 16) | (static_cast<std::uint32_t>(a) << 24);
    }
    friend constexpr bool operator==(const Rgba&, const Rgba&) = default;
};

enum class Colour : std::uint8_t {
    Ink,          // product name, slider value text, unselected chip text, meter caption
    InkOn,        // selected chip text
    Muted,        // section titles, hints, subtitle, footer, slider names, "OCTAVE", out label
    Accent,       // selected chip outline, knob body, badge text, pitch readout
    AccentDeep,   // knob outer ring
    Outline,      // 1-pixel outlines of tracks, chips, badge, meter boxes and cards
    Field,        // fill of slider tracks, unselected chips and the badge
    FieldHover,   // fill of an unselected chip under the pointer
    ChipSelected, // fill of a selected chip
    GlossTop,     // top of the gloss: white at 110/255, premultiplied in linear light
    KnobShine,    // knob highlight: white at 120/255, premultiplied in linear light
    CardFill,     // card fill: white at 150/255, premultiplied on the sRGB values
    Transparent,  // bottom of the gloss
    InkOnBar,     // meter caption where it lies over the level bar
};

inline constexpr std::array<Rgba, 14> PALETTE = {{
    {12, 24, 32, 255},
    {13, 25, 33, 255},
    {56, 99, 122, 255},
    {0, 102, 134, 255},
    {0, 61, 82, 255},
    {173, 198, 215, 255},
    {235, 246, 253, 255},
    {213, 235, 251, 255},
    {126, 192, 223, 255},
    {175, 175, 175, 110},
    {182, 182, 182, 120},
    {150, 150, 150, 150},
    {0, 0, 0, 0},
    {255, 255, 255, 255},
}};

constexpr Rgba colour(Colour c) noexcept {
    return PALETTE[static_cast<std::size_t>(c)];
}
constexpr std::uint32_t packed(Colour c) noexcept {
    return colour(c).packed();
}
constexpr std::uint32_t packed_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept {
    return Rgba{r, g, b, 255}.packed();
}

} // namespace hummerlin::editor
