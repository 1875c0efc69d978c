/*
 * Opens a module through LoadLibraryA or dlopen, looks up its symbols and unloads it. A null
 * handle marks a module that did not open, with the loader's reason in error, and both lookup and
 * close test it before they call the system.
 */
#include "shared_library.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace hummerlin::tests {

SharedLibrary open_shared_library(const char* path) {
    SharedLibrary lib;
#ifdef _WIN32
    lib.handle = reinterpret_cast<void*>(LoadLibraryA(path));
    if (lib.handle == nullptr) {
        const DWORD code = GetLastError(); // before anything else can overwrite it
        lib.error = std::string("LoadLibrary ") + path + ": error " + std::to_string(code);
    }
#else
    // RTLD_NOW makes an unresolved function fail here, not at its first call.
    lib.handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (lib.handle == nullptr) {
        lib.error = std::string("dlopen ") + path + ": " + dlerror();
    }
#endif
    return lib;
}

void* SharedLibrary::symbol(const char* name) const {
    if (handle == nullptr) {
        return nullptr;
    }
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
#else
    return dlsym(handle, name);
#endif
}

bool close_shared_library(SharedLibrary& lib) {
    if (lib.handle == nullptr) {
        return false;
    }
#ifdef _WIN32
    const bool closed = FreeLibrary(static_cast<HMODULE>(lib.handle)) != 0;
#else
    const bool closed = dlclose(lib.handle) == 0;
#endif
    // Cleared even when the system refused, so a second close returns false without using the old
    // handle.
    lib.handle = nullptr;
    return closed;
}

} // namespace hummerlin::tests
