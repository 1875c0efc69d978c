#include "tools/live/live_settings.hpp"

#include "host/state_document.hpp"
#include "tools/common/atomic_file.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hummerlin::tools::live {
namespace {

std::string home_folder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return home;
    }
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
        return pw->pw_dir;
    }
    return {};
}

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// mkdir -p; an existing folder is fine.
bool make_folders(const std::string& folder, std::string& error) {
    for (std::size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/') {
            continue;
        }
        const std::string part = folder.substr(0, pos);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            error = "cannot create the folder '" + part + "': " + std::strerror(errno);
            return false;
        }
        struct stat st {};
        if (::stat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            error = "cannot create the folder '" + part + "': " + std::strerror(ENOTDIR);
            return false;
        }
    }
    return true;
}

// The whole file, or nothing with errno-style reason; ENOENT/ENOTDIR mean "no file".
bool read_whole(const std::string& path, std::string& bytes, int& err) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        err = errno;
        return false;
    }
    char buffer[4096];
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
        bytes.append(buffer, n);
        if (bytes.size() > host::MAX_STATE_BYTES) {
            break; // too long to be ours; the document check refuses it
        }
        if (n < sizeof buffer) {
            if (std::ferror(f) != 0) {
                err = errno != 0 ? errno : EIO;
                ok = false;
            }
            break;
        }
    }
    std::fclose(f);
    return ok;
}

} // namespace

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

void load_settings(const std::string& path, lib::ParameterSet& params, std::string& report) {
    report.clear();
    std::string bytes;
    int err = 0;
    std::string problem;
    if (!read_whole(path, bytes, err)) {
        if (err == ENOENT || err == ENOTDIR) {
            return;
        }
        problem = std::string("cannot be read (") + std::strerror(err) + ")";
    } else if (!host::apply_state_document(params, bytes)) {
        problem = "is not a valid settings document";
    } else {
        return;
    }
    const std::string aside = path + ".bad";
    if (::rename(path.c_str(), aside.c_str()) == 0) {
        report = "settings file '" + path + "' " + problem + "; kept as '" + aside +
                 "', using the defaults";
    } else {
        report = "settings file '" + path + "' " + problem + " and could not be moved aside (" +
                 std::strerror(errno) + "); using the defaults";
    }
}

bool save_settings(const std::string& path, const lib::ParameterSet& params, std::string& error) {
    if (path.empty()) {
        error = "no home folder to keep the settings in";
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
    return file.write(path, *document, error) && file.commit(error);
}

SettingsSnapshot snapshot_of(const lib::ParameterSet& params) noexcept {
    SettingsSnapshot s;
    for (std::size_t i = 0; i < lib::ParameterSet::size(); ++i) {
        s.plain[i] = params.at(i).base_plain();
    }
    s.editor_size = params.editor_state()->size();
    return s;
}

SettingsKeeper::SettingsKeeper(std::string path, const lib::ParameterSet& params)
    : path_(std::move(path)), params_(params), saved_(snapshot_of(params)), seen_(saved_),
      seen_at_(Clock::now()) {}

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
    const SettingsSnapshot values = seen_;
    std::string error;
    if (!save_settings(path_, params_, error)) {
        saved_ = values; // retried after the next change, not in a loop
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
