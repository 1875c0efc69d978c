#pragma once
// A built module opened as a host opens it: dlopen on Linux, LoadLibrary on Windows. It is
// never closed: hosts keep a plug-in module loaded for as long as they run.

#include <string>

namespace hummerlin::tests {

struct SharedLibrary {
    void* handle = nullptr;
    std::string error; // why the module did not open

    /// The exported symbol, or null (also when the module did not open).
    void* symbol(const char* name) const;
};

SharedLibrary open_shared_library(const char* path);

} // namespace hummerlin::tests
