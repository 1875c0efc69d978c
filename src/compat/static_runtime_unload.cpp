// Linked into the plug-in module when it carries its own C++ runtime (see
// cmake/self_contained.cmake). That runtime's static initialisers allocate memory that nothing
// frees, the emergency pool for exceptions thrown when memory runs out above all (72,704
// bytes); a host that scans plug-ins by loading and unloading the module again and again would
// lose that much at every unload. The runtime is private to the module (its symbols are not
// exported), so when the module is unloaded nothing can use it any more, and its memory is
// given back. The host's own C++ runtime is a different copy and keeps its pool.

namespace __gnu_cxx {
void __freeres() noexcept; // libstdc++'s own, for memory checkers; declared in no header
} // namespace __gnu_cxx

namespace {

// Runs at dlclose (and at process exit), after the module's static objects were destroyed.
__attribute__((destructor)) void free_static_runtime() {
    __gnu_cxx::__freeres();
}

} // namespace
