#pragma once
// The built VST3 bundle, loaded as a host loads it: dlopen (LoadLibrary on Windows) the
// module, ModuleEntry (InitDll), then GetPluginFactory. One instance of the plug-in made by
// the module's factory is a `Plugin`.

#include "host_objects.hpp"
#include "vst3_instance.hpp"

#include "shared_library.hpp"

#include "pluginterfaces/base/ipluginbase.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace hummerlin::tests {

/// The module, loaded once for the whole test program (hosts keep it loaded too).
class Vst3Module {
public:
    static Vst3Module& get();
    /// A factory of its own, released by the caller.
    IPluginFactory* new_factory() const;
    void* symbol(const char* name) const;

private:
    Vst3Module();
    SharedLibrary library_;
};

/// The class id bytes as handed out: COM byte order on Windows (first three GUID fields
/// little-endian), the text as it is elsewhere.
#ifdef _WIN32
inline constexpr std::string_view CLASS_ID = "mmuHreilnQuillBw";
#else
inline constexpr std::string_view CLASS_ID = "HummerlinQuillBw";
#endif

/// The one window type the view embeds in on this platform, and one it must refuse.
#ifdef _WIN32
inline constexpr const char* PLATFORM_TYPE = "HWND";
inline constexpr const char* FOREIGN_PLATFORM_TYPE = "X11EmbedWindowID";
#else
inline constexpr const char* PLATFORM_TYPE = "X11EmbedWindowID";
inline constexpr const char* FOREIGN_PLATFORM_TYPE = "HWND";
#endif

/// One instance made by a factory of the module's own; releases them both and checks nothing
/// is left.
struct Plugin : Vst3Instance {
    Plugin();
    ~Plugin();
};

/// UTF-16 text of a String128 field as UTF-8 (ASCII is all the tests compare).
std::string ascii(const Vst::TChar* text);
std::u16string utf16(std::string_view ascii_text);

/// Normalised value of a parameter, by numeric id.
inline constexpr Vst::ParamID GATE_ID = 3165387;
inline constexpr Vst::ParamID OCTAVE_ID = 1125333424;
inline constexpr Vst::ParamID FAST_ID = 3135580;
inline constexpr Vst::ParamID THRU_ID = 3559351;
inline constexpr Vst::ParamID BASS_ID = 3016415;

} // namespace hummerlin::tests
