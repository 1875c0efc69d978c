#pragma once
// The evaluation's clips: GM SoundFont renderings of generated melodies (made with
// fluidsynth and kept in a cache folder), synthetic hums, silence, room noise, rumble and
// dither.

#include "melodies.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hummerlin::eval {

enum class ClipSet { Tuning, HeldOut };

struct Source {
    std::string name;
    int program = -1; // GM program (0-based); -1: synthetic
    int lo = 60;
    int hi = 72;
    bool bass = false; // transcribed with "Bass range" on
};

/// The instruments and voices, in report order; the synthetic hum last.
const std::vector<Source>& sources();

struct Clip {
    std::string source; // a Source name, or "silence" / "room noise"
    std::string path;   // the WAV file
    bool bass = false;
    bool empty = false; // holds no note: every transcribed note is a false one
    std::vector<TrueNote> truth;
    double seconds = 0.0;
};

/// Where fluidsynth and the GM SoundFont are, if they are installed.
struct Synth {
    std::string fluidsynth;
    std::string soundfont;
};
std::optional<Synth> find_synth();

/// A GM SoundFont the real-time section renders with, and whether methods may be tuned on it
/// (the others are held out).
struct SoundFont {
    std::string name;
    std::string path;
    bool tuning = false;
};
/// The installed ones among Debian's GM SoundFonts, tuning ones first.
std::vector<SoundFont> installed_soundfonts();

/// Makes (or finds in `cache_dir`) every clip of `set`. Returns false with a reason.
bool build_clips(const Synth& synth, ClipSet set, const std::string& cache_dir,
                 std::vector<Clip>& clips, std::string& error);

} // namespace hummerlin::eval
