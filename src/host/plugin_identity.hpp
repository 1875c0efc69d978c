#pragma once
// Who the plug-in is, as every host sees it through either face. Declared once here; the CLAP
// descriptor and the VST3 factory and class records are built from these values.

#include "hummerlin_version.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace hummerlin::host {

inline constexpr std::string_view PLUGIN_NAME = PRODUCT_NAME;
inline constexpr std::string_view PLUGIN_VENDOR = "quillbarrowfern";
/// The vendor's page for this plug-in: factory url (VST3), url and manual_url (CLAP).
inline constexpr std::string_view PLUGIN_URL = "https://quillbarrowfern.example/fx/hummerlin";
inline constexpr std::string_view PLUGIN_EMAIL = "";
inline constexpr std::string_view PLUGIN_VERSION = PRODUCT_VERSION;
inline constexpr std::string_view PLUGIN_DESCRIPTION = "Sing into a track, MIDI notes come out.";
inline constexpr std::string_view CLAP_PLUGIN_ID = "com.quillbarrowfern.hummerlin";

/// The class id as text: the 16 bytes hosts store for the VST3 class.
inline constexpr std::string_view CLASS_ID_TEXT = "HummerlinQuillBw";

static_assert(PLUGIN_URL.size() == 44);
static_assert(CLASS_ID_TEXT.size() == 16);

/// The class id in the byte order handed to VST3 hosts. Windows GUIDs store their first three
/// fields little-endian, so COM hosts there expect bytes 0..3 reversed and 4..5, 6..7 swapped;
/// elsewhere the text bytes go out as they are.
inline constexpr std::array<std::uint8_t, 16> VST3_CLASS_ID = [] {
    std::array<std::uint8_t, 16> out{};
    for (std::size_t i = 0; i < 16; ++i) {
        out[i] = static_cast<std::uint8_t>(CLASS_ID_TEXT[i]);
    }
#if defined(_WIN32)
    const auto t = out;
    constexpr std::array<std::size_t, 8> COM_ORDER = {3, 2, 1, 0, 5, 4, 7, 6};
    for (std::size_t i = 0; i < COM_ORDER.size(); ++i) {
        out[i] = t[COM_ORDER[i]];
    }
#endif
    return out;
}();

} // namespace hummerlin::host
