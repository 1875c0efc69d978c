#pragma once
// The built plug-in module, loaded as a host loads it (dlopen, or LoadLibrary on Windows),
// once per test run with its entry initialised once; it stays loaded, as hosts keep it.

#include "host/clap/clap_abi.hpp"

#include <string>

namespace hummerlin::host::clap::test {

struct ClapModule {
    const clap_plugin_entry* entry = nullptr;
    const clap_plugin_factory* factory = nullptr;
    std::string error; // why entry or factory is missing
    static const ClapModule& get();
};

} // namespace hummerlin::host::clap::test
