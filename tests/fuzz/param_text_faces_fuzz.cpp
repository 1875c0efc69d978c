// Parameter texts through both faces: CLAP text_to_value and value_to_text (into buffers of
// any capacity), VST3 getParamValueByString and getParamStringByValue (UTF-16). The first byte
// picks the parameter (or a raw id), the next eight are a value to format, one more the text
// capacity; the rest is the text. Properties: parsed values are finite and inside the face's
// range, written texts are terminated inside the buffer.

#include "abi_harness.hpp"
#include "fuzz_check.hpp"
#include "fuzz_input.hpp"

#include "host/param_table.hpp"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace hummerlin::abi_test;
namespace host = hummerlin::host;
using namespace Steinberg;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static hummerlin::host::clap::test::Instance clap_face(linked_clap_factory());
    static Vst3Plugin vst3_face;
    hummerlin::fuzz::FuzzInput in(data, size);
    const std::uint8_t pick = in.byte();
    const std::uint32_t id = pick < 240 ? host::HOST_PARAMS[pick % host::HOST_PARAMS.size()].id
                                        : in.take<std::uint32_t>();
    const double value = in.take<double>();
    const std::uint32_t capacity = in.byte() % 40;
    std::size_t n = in.remaining();
    const std::uint8_t* rest = in.bytes(n);
    const std::string text(reinterpret_cast<const char*>(rest), n);
    const auto hp = host::find_param(id);

    const auto* p = clap_face.p;
    const auto& params = *clap_face.params;
    double parsed = -1.0;
    if (params.text_to_value(p, id, text.c_str(), &parsed)) {
        FUZZ_CHECK(hp.has_value());
        FUZZ_CHECK(std::isfinite(parsed) && parsed >= 0.0 &&
                   parsed <= host::HOST_PARAMS[*hp].clap_max());
    }
    // Exactly `capacity` bytes, so ASan sees any write past them.
    std::vector<char> buffer(capacity);
    if (params.value_to_text(p, id, value, buffer.data(), capacity) && capacity > 0) {
        FUZZ_CHECK(std::memchr(buffer.data(), '\0', capacity) != nullptr);
    }

    Vst::String128 wide{};
    for (std::size_t i = 0; i + 1 < n && i / 2 < 127; i += 2) {
        wide[i / 2] = static_cast<Vst::TChar>(rest[i] | (rest[i + 1] << 8));
    }
    Vst::ParamValue normalized = -1.0;
    if (vst3_face.controller->getParamValueByString(id, wide, normalized) == kResultOk) {
        FUZZ_CHECK(hp.has_value());
        FUZZ_CHECK(std::isfinite(normalized) && normalized >= 0.0 && normalized <= 1.0);
    }
    Vst::String128 shown;
    std::memset(shown, 0xFF, sizeof shown);
    if (vst3_face.controller->getParamStringByValue(id, value, shown) == kResultOk) {
        bool terminated = false;
        for (const Vst::TChar c : shown) {
            terminated = terminated || c == 0;
        }
        FUZZ_CHECK(terminated);
    }
    return 0;
}
