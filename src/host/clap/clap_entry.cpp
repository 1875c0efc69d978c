// The module's one export, clap_entry, with the plug-in factory and the descriptor.

#include "host/clap/clap_abi.hpp"
#include "host/clap/clap_instance.hpp"
#include "host/plugin_identity.hpp"

#include <cstring>
#include <new>
#include <string_view>

namespace hummerlin::host::clap {
namespace {

// The identity texts are literals, so their data() is NUL-terminated.
constexpr const char* FEATURES[] = {"audio-effect", "utility", "note-detector", nullptr};

// The initialisers are positional, in the order of CLAP's descriptor struct: the same URL fills
// both the home page and the manual slot, and the null after them is the support page.
constexpr clap_plugin_descriptor DESCRIPTOR{
    CLAP_VERSION,
    CLAP_PLUGIN_ID.data(),
    PLUGIN_NAME.data(),
    PLUGIN_VENDOR.data(),
    PLUGIN_URL.data(),
    PLUGIN_URL.data(),
    nullptr,
    PLUGIN_VERSION.data(),
    PLUGIN_DESCRIPTION.data(),
    FEATURES,
};

std::uint32_t HUMMERLIN_CLAP_CALL get_plugin_count(const clap_plugin_factory*) {
    return 1;
}

// Index 0 is the one valid index, in step with the count of 1 above; any other gives null.
const clap_plugin_descriptor* HUMMERLIN_CLAP_CALL get_plugin_descriptor(const clap_plugin_factory*,
                                                                        std::uint32_t index) {
    return index == 0 ? &DESCRIPTOR : nullptr;
}

// The host owns the result and releases it through the table's destroy, which deletes the
// ClapInstance. The id is checked before anything is allocated.
const clap_plugin* HUMMERLIN_CLAP_CALL create_plugin(const clap_plugin_factory*,
                                                     const clap_host* host, const char* plugin_id) {
    if (plugin_id == nullptr || std::string_view(plugin_id) != CLAP_PLUGIN_ID) {
        return nullptr;
    }
    // Both the allocation and the constructor can throw, and no exception may cross the C
    // interface, so a failure becomes null.
    try {
        return (new ClapInstance(host))->abi();
    } catch (...) {
        return nullptr;
    }
}

constexpr clap_plugin_factory FACTORY{get_plugin_count, get_plugin_descriptor, create_plugin};

bool HUMMERLIN_CLAP_CALL entry_init(const char*) {
    return true;
}
void HUMMERLIN_CLAP_CALL entry_deinit() {}

const void* HUMMERLIN_CLAP_CALL entry_get_factory(const char* factory_id) {
    if (factory_id == nullptr || std::strcmp(factory_id, CLAP_PLUGIN_FACTORY_ID) != 0) {
        return nullptr;
    }
    return &FACTORY;
}

} // namespace

// ClapInstance's constructor puts this address in its clap_plugin, so factory and instance report
// the same descriptor.
const clap_plugin_descriptor& plugin_descriptor() noexcept {
    return DESCRIPTOR;
}

} // namespace hummerlin::host::clap

extern "C" {
#if defined(_WIN32)
// A namespace-scope const has internal linkage by default; this extern declaration makes the
// definition below visible outside the module.
__declspec(dllexport)
#else
__attribute__((visibility("default")))
#endif
    extern const hummerlin::host::clap::clap_plugin_entry clap_entry;

const hummerlin::host::clap::clap_plugin_entry clap_entry{
    hummerlin::host::clap::CLAP_VERSION,
    hummerlin::host::clap::entry_init,
    hummerlin::host::clap::entry_deinit,
    hummerlin::host::clap::entry_get_factory,
};
}
