#pragma once
// The program's settings file: the plug-in's state document (the ten parameters and the
// editor size) in $XDG_CONFIG_HOME/hummerlin/live.json, written atomically. A change is saved
// once the values have stayed put for a moment, so a slider drag writes one file, not fifty.

#include "lib/editor_state.hpp"
#include "lib/parameter_set.hpp"
#include "lib/parameter_specs.hpp"

#include <array>
#include <chrono>
#include <string>
#include <vector>

namespace hummerlin::tools::live {

/// $XDG_CONFIG_HOME/hummerlin/live.json when XDG_CONFIG_HOME is an absolute path, otherwise
/// ~/.config/hummerlin/live.json; empty when no home folder is known either.
std::string settings_path();

/// What a start made of the settings file.
struct SettingsStart {
    std::vector<std::string> reports; // one line each, in order; none for a first run
    /// False when there is nowhere to save: no home folder, or a path that names something
    /// other than a regular file (a FIFO, a device, a folder), which is never replaced.
    bool can_save = true;
};

/// Applies the file at `path` to `params`, or with `reset` leaves the defaults (the file is
/// replaced at the next save). A missing file is the first run and leaves the defaults
/// silently; a file that cannot be read or is not a valid document is moved to `path` + ".bad"
/// and the defaults stay; a path that is not a regular file is never opened for reading
/// (a FIFO would block) and never replaced. Values and a window size that had to be limited,
/// and the settings that differ from the defaults, are reported.
SettingsStart load_settings(const std::string& path, lib::ParameterSet& params, bool reset = false);

/// The settings that differ from the defaults, as the command line would set them
/// ("octave +1, bend on"), then a window size other than the default; empty when none do.
std::string non_default_settings(const lib::ParameterSet& params);

/// Writes the document for `params` to `path` (creating its folder). False with a reason.
bool save_settings(const std::string& path, const lib::ParameterSet& params, std::string& error);

/// The values the file holds, to notice changes without building the document.
struct SettingsSnapshot {
    std::array<double, lib::PARAM_COUNT> plain{};
    lib::EditorSize editor_size;
    friend bool operator==(const SettingsSnapshot&, const SettingsSnapshot&) = default;
};
SettingsSnapshot snapshot_of(const lib::ParameterSet& params) noexcept;

/// Saves `params` after changes, debounced; main thread only.
class SettingsKeeper {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds DEBOUNCE{500};

    /// An empty `path` saves nothing (load_settings said why).
    SettingsKeeper(std::string path, const lib::ParameterSet& params);

    /// Called from the main loop: saves when the values changed and then stayed unchanged for
    /// DEBOUNCE. Returns a line to report when a save fails (once per distinct failure).
    std::string poll(Clock::time_point now);
    /// Saves now if anything is unsaved (at exit); same report as poll().
    std::string flush();

    const std::string& path() const noexcept { return path_; }

private:
    std::string save();

    std::string path_;
    const lib::ParameterSet& params_;
    SettingsSnapshot saved_;
    SettingsSnapshot seen_;
    Clock::time_point seen_at_;
    bool ever_saved_ = false;
    std::string last_error_;
};

} // namespace hummerlin::tools::live
