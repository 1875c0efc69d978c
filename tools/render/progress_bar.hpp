#pragma once
// A one-line progress bar redrawn in place on a terminal. Disabled bars print nothing.

#include <cstdio>

namespace hummerlin::tools {

/// Files shorter than this finish before a bar would be worth looking at.
inline constexpr double PROGRESS_MIN_SECONDS = 10.0;

class ProgressBar {
public:
    ProgressBar(bool enabled, std::FILE* stream) : enabled_(enabled), stream_(stream) {}
    ~ProgressBar() { finish(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    /// Redraws when the shown percentage changes; `fraction` is limited to 0..1.
    void update(double fraction);
    /// Clears the line; later calls do nothing.
    void finish();

private:
    bool enabled_;
    std::FILE* stream_;
    int shown_percent_ = -1;
};

/// Whether a file of `seconds` should show a bar on `stream` (a terminal, not --quiet).
bool progress_wanted(std::FILE* stream, double seconds, bool quiet);

} // namespace hummerlin::tools
