/*
 * Reaches the plug-in through its linked-in entry points: a CLAP factory from an entry initialised
 * once, and the object behind a VST3 component pointer.
 */
#include "abi_harness.hpp"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace hummerlin::abi_test {

// ---------------------------------------------------------------- CLAP

const clap::clap_plugin_factory* linked_clap_factory() {
    // A throw leaves the static uninitialised, so after a failed init the next call tries again
    // instead of returning null.
    static const auto* factory = [] {
        if (!clap_entry.init("hummerlin-tests")) {
            throw std::runtime_error("clap_entry.init failed");
        }
        return static_cast<const clap::clap_plugin_factory*>(
            clap_entry.get_factory(clap::CLAP_PLUGIN_FACTORY_ID));
    }();
    return factory;
}

// ---------------------------------------------------------------- VST3 plug-in

Vst3Plugin::Vst3Plugin() : Vst3Instance(GetPluginFactory()) {
    handler.recording = false;
}

host::vst3::Instance& Vst3Plugin::instance() const noexcept {
    // The component interface is the first base of the instance.
    return *static_cast<host::vst3::Instance*>(
        static_cast<host::vst3::ComponentStateSlot*>(component));
}

} // namespace hummerlin::abi_test
