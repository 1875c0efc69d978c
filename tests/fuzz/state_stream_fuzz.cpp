// State loading through each face's framing: CLAP's state extension (8-byte length, then the
// document, read in chunks of any size) and VST3's setState (the stream's remaining bytes).
// The first byte picks the face, the read chunk size and whether the instance is active; the
// rest is the stream. Properties: a refused stream changes nothing; an accepted one leaves every
// value in range and saves to a document that the other face loads to the same values.

#include "abi_harness.hpp"
#include "fuzz_check.hpp"
#include "fuzz_input.hpp"
#include "state_ranges.hpp"

#include <cstdint>
#include <string>

using namespace hummerlin::abi_test;
using hummerlin::host::clap::test::framed;
using hummerlin::host::clap::test::Instance;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hummerlin::fuzz::FuzzInput in(data, size);
    const std::uint8_t mode = in.byte();
    const std::size_t chunk = 1 + (mode >> 3) * 37;
    std::size_t n = in.remaining();
    const std::uint8_t* rest = in.bytes(n);
    const std::string stream(reinterpret_cast<const char*>(rest), n);

    // Kept across inputs: an active instance re-initialises on every accepted load, and
    // making one per input would be most of the time spent.
    static Instance clap_idle(linked_clap_factory());
    static Vst3Plugin vst3_idle;
    static Instance clap_active(linked_clap_factory());
    static Vst3Plugin vst3_active;
    static const bool activated = clap_active.p->activate(clap_active.p, 48000.0, 1, 512) &&
                                  vst3_active.activate(48000.0, 512, 2);
    FUZZ_CHECK(activated);
    Instance& clap_face = (mode & 2) ? clap_active : clap_idle;
    Vst3Plugin& vst3_face = (mode & 2) ? vst3_active : vst3_idle;
    std::string clap_before;
    std::string vst3_before;
    FUZZ_CHECK(clap_face.save(clap_before) && vst3_face.save(vst3_before));

    if (mode & 1) {
        if (!vst3_face.load(stream, static_cast<std::int32_t>(chunk))) {
            std::string after;
            FUZZ_CHECK(vst3_face.save(after) && after == vst3_before);
            return 0;
        }
        FUZZ_CHECK(hummerlin::fuzz::state_in_range(vst3_face.instance().core().params()));
        std::string document;
        FUZZ_CHECK(vst3_face.save(document));
        FUZZ_CHECK(clap_face.load(framed(document), chunk));
        std::string through_clap;
        FUZZ_CHECK(clap_face.save(through_clap) && through_clap == framed(document));
    } else {
        if (!clap_face.load(stream, chunk)) {
            std::string after;
            FUZZ_CHECK(clap_face.save(after) && after == clap_before);
            return 0;
        }
        FUZZ_CHECK(hummerlin::fuzz::state_in_range(linked_instance(clap_face).core().params()));
        std::string saved;
        FUZZ_CHECK(clap_face.save(saved) && saved.size() >= 8);
        const std::string document = saved.substr(8);
        FUZZ_CHECK(vst3_face.load(document, static_cast<std::int32_t>(chunk)));
        std::string through_vst3;
        FUZZ_CHECK(vst3_face.save(through_vst3) && through_vst3 == document);
    }
    return 0;
}
