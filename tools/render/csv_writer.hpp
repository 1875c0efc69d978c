#pragma once
// The --notes CSV: header "onset_s,offset_s,note,velocity", one row per note.

#include "transcription/note_list.hpp"

#include <string>
#include <vector>

namespace hummerlin::tools {

std::string build_notes_csv(const std::vector<transcription::RenderedNote>& notes,
                            double sample_rate);

} // namespace hummerlin::tools
