/*
 * Finds, loads and saves the settings file, and decides when a change is worth writing. Loading
 * never aborts the program: whatever goes wrong becomes a report line, and the result says whether
 * saving makes sense. Saving goes through a keeper that compares snapshots of the parameters and
 * writes once they have been still for a while, or on a final flush. A path that names something
 * other than a regular file is neither read nor replaced.
 */
#include "tools/live/live_settings.hpp"

#include "host/state_document.hpp"
#include "lib/param_values.hpp"
#include "tools/common/atomic_file.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hummerlin::tools::live {
namespace {

// A HOME that is empty or relative is ignored, since the result would depend on the working
// directory; the password database is asked next. An empty result means there is no home folder.
std::string home_folder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return home;
    }
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
        return pw->pw_dir;
    }
    return {};
}

// "/a/b.json" gives "/a" and "b.json" gives ".". For "/b.json" the result is empty, which
// make_folders() accepts as nothing to create.
std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// mkdir -p; an existing folder is fine.
bool make_folders(const std::string& folder, std::string& error) {
    // Each slash after the first character, and the end of the string, closes one prefix: "/a/b"
    // creates "/a" at position 2 and "/a/b" at position 4. Starting at 1 skips the root.
    for (std::size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/') {
            continue;
        }
        const std::string part = folder.substr(0, pos);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            error = "cannot create the folder '" + part + "': " + std::strerror(errno);
            return false;
        }
        // EEXIST is also what mkdir gives when a plain file has that name, so the type is checked
        // separately. stat() follows links, so a link to a folder is accepted.
        struct stat st {};
        if (::stat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            error = "cannot create the folder '" + part + "': " + std::strerror(ENOTDIR);
            return false;
        }
    }
    return true;
}

// load_settings() treats each outcome differently: Missing is an ordinary first run, NotRegular
// turns saving off, and Failed moves the file aside.
enum class ReadResult { Read, Missing, NotRegular, Failed };

// The whole file into `bytes`. The file is opened without waiting (a FIFO would block until a
// writer came) and read only when it is a regular file. `err` holds the reason of a failure.
ReadResult read_whole(const std::string& path, std::string& bytes, int& err) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        err = errno;
        // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist
        // either.
        return err == ENOENT || err == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    }
    struct stat st {};
    ReadResult result = ReadResult::Read;
    if (::fstat(fd, &st) != 0) {
        err = errno;
        result = ReadResult::Failed;
    } else if (!S_ISREG(st.st_mode)) {
        result = ReadResult::NotRegular;
    }
    char buffer[4096];
    // Ends once the text is longer than the limit, so a huge file costs at most one buffer of 4096
    // bytes beyond it.
    while (result == ReadResult::Read && bytes.size() <= host::MAX_STATE_BYTES) {
        // Beyond the limit it is too long to be ours; the document check refuses it.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            err = errno;
            result = ReadResult::Failed;
        } else if (n == 0) {
            break;
        } else {
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return result;
}

// False for a path that does not exist, so a first save can create the file. A link is judged by
// what it points to.
bool is_special_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

std::string not_regular_report(const std::string& path) {
    return "settings file '" + path +
           "' is not a regular file; it is left alone, and the settings are neither read from "
           "it nor saved";
}

// One setting as --set would give it: "octave +1", "bend on", "gate -60 dB".
std::string setting_text(const lib::Parameter& p) {
    const lib::ParamSpec& spec = p.spec();
    const double plain = p.base_plain();
    std::string text(spec.id);
    text += ' ';
    if (spec.kind == lib::ParamKind::Toggle) {
        text += plain != 0.0 ? "on" : "off";
        return text;
    }
    if (spec.kind == lib::ParamKind::Integer && plain > 0.0) {
        text += '+';
    }
    text += lib::format_plain(spec, plain, true);
    return text;
}

std::string size_text(lib::EditorSize size) {
    return std::to_string(size.width) + " x " + std::to_string(size.height);
}

// What a load did not take as stored, in one line; empty when it took everything.
std::string limits_report(const std::string& path, const host::StateLoadNotes& notes) {
    // The window size and the limited parameters share one line, joined by "; ", for example
    // "gate, octave were out of range and limited to it" after the file name.
    std::string text;
    if (notes.unusable_size) {
        text = "the window size " + size_text(*notes.unusable_size) + " cannot be used, reset to " +
               size_text(lib::EditorState::DEFAULT_SIZE);
    }
    if (!notes.limited.empty()) {
        text += text.empty() ? "" : "; ";
        for (std::size_t i = 0; i < notes.limited.size(); ++i) {
            text += (i == 0 ? "" : ", ") + std::string(notes.limited[i]);
        }
        text += notes.limited.size() == 1 ? " was" : " were";
        text += " out of range and limited to it";
    }
    return text.empty() ? text : "settings file '" + path + "': " + text;
}

} // namespace

// XDG_CONFIG_HOME counts only when absolute, as the XDG base directory rules demand. An empty
// result means there is nowhere to keep settings; loading, saving and the keeper each check for
// it.
std::string settings_path() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        const std::string home = home_folder();
        if (home.empty()) {
            return {};
        }
        base = home + "/.config";
    }
    return base + "/hummerlin/live.json";
}

// The comparison is exact, with the float default widened to double first, so even a tiny
// difference is listed. Returns an empty string when everything is at its default.
std::string non_default_settings(const lib::ParameterSet& params) {
    std::string text;
    for (std::size_t i = 0; i < lib::ParameterSet::size(); ++i) {
        const lib::Parameter& p = params.at(i);
        if (p.base_plain() != static_cast<double>(p.spec().default_value)) {
            text += (text.empty() ? "" : ", ") + setting_text(p);
        }
    }
    if (const lib::EditorSize size = params.editor_state()->size();
        size != lib::EditorState::DEFAULT_SIZE) {
        text += (text.empty() ? "" : ", ") + ("window " + size_text(size));
    }
    return text;
}

// `params` must hold the defaults on entry: with --reset, an empty path or a missing file they are
// left as they are, and that is what "using the defaults" rests on. Reports are lines for the
// user, and a first run with no file gives none.
SettingsStart load_settings(const std::string& path, lib::ParameterSet& params, bool reset) {
    SettingsStart start;
    if (path.empty()) {
        start.reports.push_back("no home folder to keep the settings in; they will not be saved");
        start.can_save = false;
        return start;
    }
    if (reset) {
        // Checked even though --reset reads nothing, because the later save would otherwise be
        // aimed at that special file.
        if (is_special_file(path)) {
            start.reports.push_back(not_regular_report(path));
            start.can_save = false;
        } else {
            start.reports.push_back("starting from the default settings (--reset); '" + path +
                                    "' will hold them");
        }
        return start;
    }
    std::string bytes;
    int err = 0;
    std::string problem;
    host::StateLoadNotes notes;
    switch (read_whole(path, bytes, err)) {
    case ReadResult::Missing:
        return start;
    case ReadResult::NotRegular:
        start.reports.push_back(not_regular_report(path));
        start.can_save = false;
        return start;
    case ReadResult::Failed:
        problem = std::string("cannot be read (") + std::strerror(err) + ")";
        break;
    case ReadResult::Read:
        if (!host::apply_state_document(params, bytes, &notes)) {
            problem = "is not a valid settings document";
        }
        break;
    }
    // The file was accepted. Corrections are reported first, then the values that differ from the
    // defaults, which by now include those corrections.
    if (problem.empty()) {
        if (std::string limits = limits_report(path, notes); !limits.empty()) {
            start.reports.push_back(std::move(limits));
        }
        if (const std::string changed = non_default_settings(params); !changed.empty()) {
            start.reports.push_back("settings from " + path + ": " + changed);
        }
        return start;
    }
    const std::string aside = path + ".bad";
    // Moving the file away keeps its contents from being overwritten by the next save. rename()
    // replaces an earlier ".bad" file, so only the latest one is kept.
    if (::rename(path.c_str(), aside.c_str()) == 0) {
        start.reports.push_back("settings file '" + path + "' " + problem + "; kept as '" + aside +
                                "', using the defaults");
    } else {
        start.reports.push_back("settings file '" + path + "' " + problem +
                                " and could not be moved aside (" + std::strerror(errno) +
                                "); using the defaults");
    }
    return start;
}

// Returns false with `error` filled when the file was not saved. The document is built before any
// folder is made, so a failure there leaves the disk untouched.
bool save_settings(const std::string& path, const lib::ParameterSet& params, std::string& error) {
    if (path.empty()) {
        error = "no home folder to keep the settings in";
        return false;
    }
    if (is_special_file(path)) {
        error = "'" + path + "' is not a regular file; it is not replaced";
        return false;
    }
    const auto document = host::build_state_document(params);
    if (!document) {
        error = "cannot build the settings document";
        return false;
    }
    if (!make_folders(folder_of(path), error)) {
        return false;
    }
    AtomicFile file;
    // The commit runs only if the whole write succeeded.
    return file.write(path, *document, error) && file.commit(error);
}

// A plain copy of the values and the window size, so that the keeper can detect changes by
// comparison without being notified of them.
SettingsSnapshot snapshot_of(const lib::ParameterSet& params) noexcept {
    SettingsSnapshot s;
    for (std::size_t i = 0; i < lib::ParameterSet::size(); ++i) {
        s.plain[i] = params.at(i).base_plain();
    }
    s.editor_size = params.editor_state()->size();
    return s;
}

// The current values count as already saved, so the keeper should be created after loading;
// otherwise the loaded settings would look like a change and be written back.
SettingsKeeper::SettingsKeeper(std::string path, const lib::ParameterSet& params)
    : path_(std::move(path)), params_(params), saved_(snapshot_of(params)), seen_(saved_),
      seen_at_(Clock::now()) {}

// Needs to be called regularly. Each change restarts the wait, so dragging a control leads to one
// write after it comes to rest. A value put back before the wait is over equals `saved_` again and
// causes no write. Returns a message for the user, or an empty string.
std::string SettingsKeeper::poll(Clock::time_point now) {
    const SettingsSnapshot current = snapshot_of(params_);
    if (current != seen_) {
        seen_ = current;
        seen_at_ = now;
    }
    if (seen_ != saved_ && now - seen_at_ >= DEBOUNCE) {
        return save();
    }
    return {};
}

// Skips the wait, so a change made just before exit is not lost.
std::string SettingsKeeper::flush() {
    seen_ = snapshot_of(params_);
    // At exit the file is written even without a change, so a first run leaves the defaults
    // on disk for the user to find and edit.
    if (seen_ != saved_ || !ever_saved_) {
        return save();
    }
    return {};
}

std::string SettingsKeeper::save() {
    // `seen_` was taken before the file is written, so a change arriving during the write still
    // differs from `saved_`, and a later poll() writes it.
    const SettingsSnapshot values = seen_;
    // Marking the values as saved keeps poll() from trying again on every call; load_settings()
    // has its own report for an empty path.
    if (path_.empty()) {
        saved_ = values;
        return {};
    }
    std::string error;
    if (!save_settings(path_, params_, error)) {
        saved_ = values; // retried after the next change, not in a loop
        // The same failure is reported once, not after each change. A successful save clears
        // `last_error_`, so a later recurrence is reported again.
        if (error == last_error_) {
            return {};
        }
        last_error_ = error;
        return "cannot save the settings: " + error;
    }
    saved_ = values;
    ever_saved_ = true;
    last_error_.clear();
    return {};
}

} // namespace hummerlin::tools::live
