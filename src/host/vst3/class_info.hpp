#pragma once
// The fixed texts and flags of our one class record.

#include <cstdint>
#include <string_view>

namespace hummerlin::host::vst3 {

inline constexpr std::string_view CLASS_CATEGORY = "Audio Module Class";
inline constexpr std::uint32_t CLASS_FLAGS = 2; // kSimpleModeSupported
/// Sub-categories Fx and Tools, joined with '|'.
inline constexpr std::string_view CLASS_SUB_CATEGORIES = "Fx|Tools";
inline constexpr std::string_view CLASS_SDK_VERSION = "VST 3.6.14";
inline constexpr std::int32_t FACTORY_FLAGS = 16; // kUnicode

} // namespace hummerlin::host::vst3
