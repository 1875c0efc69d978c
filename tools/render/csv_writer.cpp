/*
 * Turns notes into CSV text, dividing each sample position by the sample rate to get seconds: at
 * 48000 Hz, sample 72000 becomes 1.500000.
 */
#include "tools/render/csv_writer.hpp"

#include <cstdio>

namespace hummerlin::tools {

std::string build_notes_csv(const std::vector<transcription::RenderedNote>& notes,
                            double sample_rate) {
    std::string csv = "onset_s,offset_s,note,velocity\n";
    // A row too long for this buffer would be cut by snprintf, its newline included.
    char row[96];
    for (const auto& n : notes) {
        // Six decimals resolve single samples up to 1 MHz.
        std::snprintf(row, sizeof row, "%.6f,%.6f,%u,%u\n",
                      static_cast<double>(n.onset_sample) / sample_rate,
                      static_cast<double>(n.offset_sample) / sample_rate,
                      static_cast<unsigned>(n.note), static_cast<unsigned>(n.velocity));
        csv += row;
    }
    return csv;
}

} // namespace hummerlin::tools
