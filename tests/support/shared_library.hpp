#pragma once
// A built module opened as a host opens it: dlopen on Linux, LoadLibrary on Windows. Tests keep
// it loaded for as long as they run, as hosts do; a scanning host's unload is close.

#include <string>

namespace hummerlin::tests {

struct SharedLibrary {
    void* handle = nullptr;
    std::string error; // why the module did not open

    /// The exported symbol, or null (also when the module did not open).
    void* symbol(const char* name) const;
};

SharedLibrary open_shared_library(const char* path);

/// Unloads the module (dlclose, FreeLibrary); false when the system refused.
bool close_shared_library(SharedLibrary& lib);

} // namespace hummerlin::tests
