/*
 * Draws the bar over itself by returning to the start of the line. The last percentage shown
 * decides whether update draws again and whether finish has anything to erase. finish also
 * disables the bar, so the call from the destructor does nothing after an explicit one.
 */
#include "tools/render/progress_bar.hpp"

#include <unistd.h>

#include <algorithm>
#include <string>

namespace hummerlin::tools {

void ProgressBar::update(double fraction) {
    if (!enabled_) {
        return;
    }
    constexpr int WIDTH = 40;
    const double f = std::clamp(fraction, 0.0, 1.0);
    const int percent = static_cast<int>(f * 100.0);
    if (percent == shown_percent_) {
        return;
    }
    shown_percent_ = percent;
    const int filled = static_cast<int>(f * WIDTH);
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(WIDTH - filled), '.');
    std::fprintf(stream_, "\r[%s] %3d%%", bar.c_str(), percent);
    std::fflush(stream_);
}

void ProgressBar::finish() {
    if (!enabled_) {
        return;
    }
    if (shown_percent_ >= 0) {
        // A drawn bar takes 47 columns: two brackets, 40 cells, a space and four for the
        // percentage. 48 blanks therefore cover it.
        std::fprintf(stream_, "\r%*s\r", 48, "");
        std::fflush(stream_);
    }
    enabled_ = false;
}

bool progress_wanted(std::FILE* stream, double seconds, bool quiet) {
    return !quiet && seconds > PROGRESS_MIN_SECONDS && isatty(fileno(stream)) == 1;
}

} // namespace hummerlin::tools
