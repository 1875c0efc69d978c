// The module's exported entry points. Hosts on Linux call ModuleEntry/ModuleExit around
// loading (Windows hosts call InitDll/ExitDll instead); there is nothing to set up or tear
// down, so both answer true.

#include "host/vst3/factory.hpp"

#include "pluginterfaces/base/ipluginbase.h"

#include <new>

#ifdef _WIN32
#define HUMMERLIN_EXPORT extern "C" __declspec(dllexport)
#else
#define HUMMERLIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

HUMMERLIN_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory() {
    // Each call hands out a factory of its own, already holding the caller's reference.
    return new (std::nothrow) hummerlin::host::vst3::Factory();
}

#ifdef _WIN32
HUMMERLIN_EXPORT bool InitDll() {
    return true;
}
HUMMERLIN_EXPORT bool ExitDll() {
    return true;
}
#else
HUMMERLIN_EXPORT bool ModuleEntry(void*) {
    return true;
}
HUMMERLIN_EXPORT bool ModuleExit() {
    return true;
}
#endif
