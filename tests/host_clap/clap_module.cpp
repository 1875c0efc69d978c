#include "clap_module.hpp"

#include "instance.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <stdexcept>

namespace hummerlin::host::clap::test {

const ClapModule& ClapModule::get() {
    static const ClapModule module = [] {
        ClapModule m;
#ifdef _WIN32
        HMODULE handle = LoadLibraryA(HUMMERLIN_CLAP_PATH);
        if (handle == nullptr) {
            m.error =
                "LoadLibrary " HUMMERLIN_CLAP_PATH ": error " + std::to_string(GetLastError());
            return m;
        }
        m.entry = reinterpret_cast<const clap_plugin_entry*>(GetProcAddress(handle, "clap_entry"));
#else
        void* handle = dlopen(HUMMERLIN_CLAP_PATH, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            m.error = std::string("dlopen " HUMMERLIN_CLAP_PATH ": ") + dlerror();
            return m;
        }
        m.entry = static_cast<const clap_plugin_entry*>(dlsym(handle, "clap_entry"));
#endif
        if (m.entry == nullptr) {
            m.error = "no clap_entry in " HUMMERLIN_CLAP_PATH;
        } else if (!m.entry->init(HUMMERLIN_CLAP_PATH)) {
            m.error = "clap_entry.init failed";
        } else {
            m.factory = static_cast<const clap_plugin_factory*>(
                m.entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
        }
        return m;
    }();
    return module;
}

namespace {

const clap_plugin_factory* module_factory() {
    const ClapModule& m = ClapModule::get();
    if (m.factory == nullptr) {
        throw std::runtime_error(m.error.empty() ? "no plug-in factory" : m.error);
    }
    return m.factory;
}

} // namespace

Instance::Instance(TestHost& host, bool init) : Instance(host, module_factory(), init) {}

} // namespace hummerlin::host::clap::test
