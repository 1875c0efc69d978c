/*
 * Lays notes out as rows of padded text under a heading, with sample positions turned into
 * seconds. A line with the number of notes closes the table. An empty list still gives the heading
 * and "0 notes".
 */
#include "tools/render/note_table.hpp"

#include <array>
#include <cstdio>

namespace hummerlin::tools {

std::string note_name(int note) {
    static constexpr std::array<const char*, 12> NAMES = {"C",  "C#", "D",  "D#", "E",  "F",
                                                          "F#", "G",  "G#", "A",  "A#", "B"};
    // Integer division rounds toward zero, so a negative note is shifted by 11 first to round
    // down. Note -1 gives -12 / 12 - 1 = -2 here and (-1 + 12) % 12 = 11 below, hence "B-2".
    const int octave = (note >= 0 ? note / 12 : (note - 11) / 12) - 1;
    const int pitch_class = ((note % 12) + 12) % 12;
    return std::string(NAMES[static_cast<std::size_t>(pitch_class)]) + std::to_string(octave);
}

std::string build_note_table(const std::vector<transcription::RenderedNote>& notes,
                             double sample_rate) {
    std::string table = "   #   onset s  offset s  length s  note  name  velocity\n";
    char row[128];
    int number = 0;
    for (const auto& n : notes) {
        const double onset = static_cast<double>(n.onset_sample) / sample_rate;
        const double offset = static_cast<double>(n.offset_sample) / sample_rate;
        std::snprintf(row, sizeof row, "%4d  %8.3f  %8.3f  %8.3f  %4u  %-4s  %8u\n", ++number,
                      onset, offset, offset - onset, static_cast<unsigned>(n.note),
                      note_name(n.note).c_str(), static_cast<unsigned>(n.velocity));
        table += row;
    }
    table += std::to_string(notes.size()) + (notes.size() == 1 ? " note\n" : " notes\n");
    return table;
}

} // namespace hummerlin::tools
