/*
 * Loads the built CLAP library once for the whole test process and hands its factory to test
 * instances. Loading records a failure as text instead of throwing; the error surfaces as an
 * exception when an instance is made from the module's factory.
 */
#include "clap_module.hpp"

#include "clap_test_instance.hpp"

#include "shared_library.hpp"

#include <stdexcept>

namespace hummerlin::host::clap::test {

const ClapModule& ClapModule::get() {
    static const ClapModule module = [] {
        ClapModule m;
        const tests::SharedLibrary lib = tests::open_shared_library(HUMMERLIN_CLAP_PATH);
        if (lib.handle == nullptr) {
            m.error = lib.error;
            return m;
        }
        m.entry = static_cast<const clap_plugin_entry*>(lib.symbol("clap_entry"));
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
        // An empty error with a null factory means that init succeeded but get_factory returned
        // null.
        throw std::runtime_error(m.error.empty() ? "no plug-in factory" : m.error);
    }
    return m.factory;
}

} // namespace

Instance::Instance(TestHost& host, bool init) : Instance(host, module_factory(), init) {}

} // namespace hummerlin::host::clap::test
