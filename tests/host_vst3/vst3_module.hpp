#pragma once
// The built VST3 bundle, loaded as a host loads it: dlopen (LoadLibrary on Windows) the
// module, ModuleEntry (InitDll), then GetPluginFactory. One instance of the plug-in with all its
// interfaces is a `Plugin`.

#include "host_objects.hpp"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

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
    void* handle_ = nullptr;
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

/// One instance and its interfaces; releases them all and checks nothing is left.
struct Plugin {
    Plugin();
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    /// setupProcessing at `rate` (block 8192, 32-bit, real time), setActive, setProcessing.
    void start(double rate = 48000.0);

    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller = nullptr;
};

/// UTF-16 text of a String128 field as UTF-8 (ASCII is all the tests compare).
std::string ascii(const Vst::TChar* text);
std::u16string utf16(std::string_view ascii_text);

/// Normalised value of a parameter, by numeric id.
inline constexpr Vst::ParamID GATE_ID = 3165387;
inline constexpr Vst::ParamID OCTAVE_ID = 1125333424;
inline constexpr Vst::ParamID THRU_ID = 3559351;
inline constexpr Vst::ParamID BASS_ID = 3016415;

} // namespace hummerlin::tests
