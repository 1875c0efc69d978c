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
    Ink,              // product name, slider value text, unselected chip text, meter caption
    InkOn,            // selected chip text
    Muted,            // section titles, hints, subtitle, footer, slider names, "OCTAVE", out label
    Accent,           // selected chip outline, knob body, badge text, pitch readout
    AccentDeep,       // knob outer ring
    Outline,          // 1-pixel outlines of tracks, chips, badge, meter boxes and cards
    Field,            // fill of slider tracks, unselected chips and the badge
    FieldHover,       // fill of an unselected chip under the pointer
    ChipSelected,     // fill of a selected chip
    GlossTop,         // top of the gloss: white at 110/255, premultiplied in linear light
    KnobShine,        // knob highlight: white at 120/255, premultiplied in linear light
    CardFill,         // card fill: white at 150/255, premultiplied on the sRGB values
    Transparent,      // bottom of the gloss
    InkOnBar,         // meter caption where it lies over the level bar
    BackgroundTop,    // window background gradient: top,
    BackgroundSplit,  // where the two gradients meet (45 % down),
    BackgroundBottom, // and bottom
    MeterTop,         // level meter field gradient
    MeterBottom,
    LevelTop, // level bar gradient
    LevelBottom,
    PitchTop, // pitch box gradient
    PitchBottom,
    LogoFin, // the fish logo
    LogoBody,
    LogoSheen, // grey at 95/255, premultiplied
    LogoEyeWhite,
    LogoPupil,
};

/// A palette row: the colour it names, and its value.
struct PaletteEntry {
    Colour key;
    Rgba rgba;
};

inline constexpr std::array<PaletteEntry, 28> PALETTE = {{
    {Colour::Ink, {12, 24, 32, 255}},
    {Colour::InkOn, {13, 25, 33, 255}},
    {Colour::Muted, {56, 99, 122, 255}},
    {Colour::Accent, {0, 102, 134, 255}},
    {Colour::AccentDeep, {0, 61, 82, 255}},
    {Colour::Outline, {173, 198, 215, 255}},
    {Colour::Field, {235, 246, 253, 255}},
    {Colour::FieldHover, {213, 235, 251, 255}},
    {Colour::ChipSelected, {126, 192, 223, 255}},
    {Colour::GlossTop, {175, 175, 175, 110}},
    {Colour::KnobShine, {182, 182, 182, 120}},
    {Colour::CardFill, {150, 150, 150, 150}},
    {Colour::Transparent, {0, 0, 0, 0}},
    {Colour::InkOnBar, {255, 255, 255, 255}},
    {Colour::BackgroundTop, {236, 248, 255, 255}},
    {Colour::BackgroundSplit, {218, 240, 255, 255}},
    {Colour::BackgroundBottom, {181, 218, 241, 255}},
    {Colour::MeterTop, {201, 223, 239, 255}},
    {Colour::MeterBottom, {238, 248, 255, 255}},
    {Colour::LevelTop, {44, 134, 90, 255}},
    {Colour::LevelBottom, {0, 66, 39, 255}},
    {Colour::PitchTop, {207, 238, 253, 255}},
    {Colour::PitchBottom, {233, 251, 255, 255}},
    {Colour::LogoFin, {47, 143, 104, 255}},
    {Colour::LogoBody, {55, 169, 124, 255}},
    {Colour::LogoSheen, {164, 164, 164, 95}},
    {Colour::LogoEyeWhite, {255, 255, 255, 255}},
    {Colour::LogoPupil, {8, 37, 48, 255}},
}};

/// Whether every row of a table keyed by an enum sits at its key's value, so that a look-up
/// by the enum's value finds it.
template <typename Table> constexpr bool rows_in_key_order(const Table& table) noexcept {
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (static_cast<std::size_t>(table[i].key) != i) {
            return false;
        }
    }
    return true;
}
static_assert(rows_in_key_order(PALETTE), "each palette row must sit at its colour's value");
static_assert(PALETTE.size() == static_cast<std::size_t>(Colour::LogoPupil) + 1);

constexpr Rgba colour(Colour c) noexcept {
    return PALETTE[static_cast<std::size_t>(c)].rgba;
}
constexpr std::uint32_t packed(Colour c) noexcept {
    return colour(c).packed();
}

} // namespace hummerlin::editor
