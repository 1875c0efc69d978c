#pragma once
// Every text the editor draws, with its size (logical pixels, as the font atlas counts them)
// and colour, declared once. All of them use the proportional family; none is bold or italic.

#include "editor/palette.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace hummerlin::editor {

enum class TextStyle : std::uint8_t {
    ProductName,
    Subtitle,
    Chip,
    ChipSelected,
    SliderName,
    Footer,
    Title, // "LISTENING", "DETECTION"
    Hint,
    OutLabel,
    SliderValue,
    MeterCaption,
    Badge,
    Octave,
    PitchReadout,
};

struct TextStyleSpec {
    TextStyle key;
    float size;
    Colour colour;
};

inline constexpr std::array<TextStyleSpec, 14> TEXT_STYLES = {{
    {TextStyle::ProductName, 20.0f, Colour::Ink},
    {TextStyle::Subtitle, 12.5f, Colour::Muted},
    {TextStyle::Chip, 12.5f, Colour::Ink},
    {TextStyle::ChipSelected, 12.5f, Colour::InkOn},
    {TextStyle::SliderName, 12.0f, Colour::Muted},
    {TextStyle::Footer, 11.5f, Colour::Muted},
    {TextStyle::Title, 11.0f, Colour::Muted},
    {TextStyle::Hint, 11.0f, Colour::Muted},
    {TextStyle::OutLabel, 11.0f, Colour::Muted},
    {TextStyle::SliderValue, 11.0f, Colour::Ink},
    {TextStyle::MeterCaption, 11.0f, Colour::Ink},
    {TextStyle::Badge, 11.0f, Colour::Accent},
    {TextStyle::Octave, 10.5f, Colour::Muted},
    {TextStyle::PitchReadout, 22.0f, Colour::Accent},
}};

static_assert(rows_in_key_order(TEXT_STYLES), "each style row must sit at its style's value");
static_assert(TEXT_STYLES.size() == static_cast<std::size_t>(TextStyle::PitchReadout) + 1);

constexpr const TextStyleSpec& text_style(TextStyle s) noexcept {
    return TEXT_STYLES[static_cast<std::size_t>(s)];
}

/// The distinct sizes of TEXT_STYLES, each baked once into the font atlas.
inline constexpr std::array<float, 7> FONT_SIZES = {10.5f, 11.0f, 11.5f, 12.0f,
                                                    12.5f, 20.0f, 22.0f};

constexpr bool font_sizes_cover_styles() noexcept {
    for (const auto& s : TEXT_STYLES) {
        bool found = false;
        for (float f : FONT_SIZES) {
            found = found || f == s.size;
        }
        if (!found) {
            return false;
        }
    }
    return true;
}
static_assert(font_sizes_cover_styles());

} // namespace hummerlin::editor
