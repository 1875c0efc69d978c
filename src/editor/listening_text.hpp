#pragma once
// Texts and fill of the listening display, as pure functions of one MeterState snapshot.

#include <cstdint>
#include <optional>
#include <string>

namespace hummerlin::editor {

inline constexpr const char* MIDDLE_DOT = "\xC2\xB7"; // U+00B7
inline constexpr const char* CENT_SIGN = "\xC2\xA2";  // U+00A2

/// Sharp note name and octave, 60 -> "C4", 0 -> "C-1", 127 -> "G9".
std::string note_name(std::int32_t note);

/// Level meter caption: "quiet" at or below -59.5 dB, else the level rounded half to even
/// followed by " dB".
std::string level_caption(float level_db);

/// Meter fill 0..1, linear from -60 dB (empty) to 0 dB (full); nothing for NaN.
std::optional<float> meter_fill(float level_db);

/// Pitch readout: note name, a space, signed cents and the cent sign; "·" without a pitch.
std::string pitch_text(float pitch);

/// The out line: "out", two spaces and the note name, or the middle dot for no note.
std::string out_text(std::int32_t note);

} // namespace hummerlin::editor
