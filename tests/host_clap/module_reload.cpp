// A scanning host's round: load the built module, create an instance, activate it, process a
// block, destroy it, unload the module; as many times as asked. Run under valgrind, the memory
// left behind after the last unload is what every such round loses.
// usage: module_reload MODULE [ROUNDS]

#include "clap_test_host.hpp"
#include "clap_test_instance.hpp"

#include "shared_library.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <vector>

using namespace hummerlin::host::clap;

namespace {

void round(const char* path) {
    hummerlin::tests::SharedLibrary lib = hummerlin::tests::open_shared_library(path);
    const auto* entry = static_cast<const clap_plugin_entry*>(lib.symbol("clap_entry"));
    if (entry == nullptr || !entry->init(path)) {
        throw std::runtime_error(lib.error.empty() ? "no clap_entry" : lib.error);
    }
    {
        test::TestHost host(true, CLAP_NOTE_DIALECT_MIDI);
        test::Instance inst(host, static_cast<const clap_plugin_factory*>(
                                      entry->get_factory(CLAP_PLUGIN_FACTORY_ID)));
        std::vector<float> buf(512, 0.25f);
        if (!inst.activate(48000.0, 512) ||
            inst.process(512, {buf.data()}, {buf.data()}) == CLAP_PROCESS_ERROR) {
            throw std::runtime_error("the instance did not process");
        }
        inst.p->stop_processing(inst.p);
        inst.p->deactivate(inst.p);
    }
    entry->deinit();
    if (!hummerlin::tests::close_shared_library(lib)) {
        throw std::runtime_error("the module did not unload");
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: module_reload MODULE [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 50;
    try {
        for (int i = 0; i < rounds; ++i) {
            round(argv[1]);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "module_reload: %s\n", e.what());
        return 1;
    }
    std::printf("module_reload: %d rounds of load, create, process, destroy, unload\n", rounds);
    return 0;
}
