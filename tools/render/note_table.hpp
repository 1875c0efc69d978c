#pragma once
// The human-readable note table printed when no output file is asked for.

#include "transcription/note_list.hpp"

#include <string>
#include <vector>

namespace hummerlin::tools {

/// Scientific pitch name with sharps: 60 -> "C4", 61 -> "C#4", 0 -> "C-1", 127 -> "G9".
std::string note_name(int note);

std::string build_note_table(const std::vector<transcription::RenderedNote>& notes,
                             double sample_rate);

} // namespace hummerlin::tools
