#pragma once
// What the tests of the built CLAP module share: the host, the instance made by the loaded
// module's factory, core events, and the ids hosts store.

#include "clap_module.hpp"
#include "clap_test_events.hpp"
#include "clap_test_host.hpp"
#include "clap_test_instance.hpp"
#include "clap_test_objects.hpp"

#include "test_signals.hpp"

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace hummerlin::host::clap::test {

/// The one window api the gui offers on this platform, and one it must refuse.
#ifdef _WIN32
inline constexpr const char* GUI_API = "win32";
inline constexpr const char* FOREIGN_GUI_API = "x11";
#else
inline constexpr const char* GUI_API = "x11";
inline constexpr const char* FOREIGN_GUI_API = "win32";
#endif

using tests::sine;

// Parameter ids as hosts store them.
inline constexpr clap_id GATE = 3165387;
inline constexpr clap_id SPLIT = 109648666;
inline constexpr clap_id CONF = 3059492;
inline constexpr clap_id SETTLE = 1241715019;
inline constexpr clap_id REL = 112793;
inline constexpr clap_id BASS = 3016415;
inline constexpr clap_id OCTAVE = 1125333424;
inline constexpr clap_id BEND = 3020089;
inline constexpr clap_id THRU = 3559351;
inline constexpr clap_id FAST = 3135580;

} // namespace hummerlin::host::clap::test
