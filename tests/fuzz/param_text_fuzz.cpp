// Text typed into a host's parameter field, for every parameter. The first byte picks the
// parameter; the next four, read as a float, are a normalised value whose display text must
// parse back to the value it shows; everything after the first byte is also the typed text.
// Properties: a parsed value is
// finite and inside the range (0 or 1 for a toggle), and displayed texts always parse back.

#include "fuzz_check.hpp"
#include "lib/param_values.hpp"
#include "lib/parameter_specs.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using namespace hummerlin::lib;

void check_parsed(const ParamSpec& spec, const std::optional<double>& v) {
    if (spec.kind == ParamKind::Toggle) {
        FUZZ_CHECK(v.has_value() && (*v == 0.0 || *v == 1.0));
        return;
    }
    if (v) {
        FUZZ_CHECK(std::isfinite(*v));
        FUZZ_CHECK(*v >= static_cast<double>(spec.min) && *v <= static_cast<double>(spec.max));
    }
}

void check_display_round_trip(const ParamSpec& spec, float normalized) {
    const double shown = plain_from_normalized(spec, normalized);
    for (const bool with_unit : {false, true}) {
        const std::string text = format_normalized(spec, normalized, with_unit);
        const auto back = parse_text(spec, text);
        FUZZ_CHECK(back.has_value());
        FUZZ_CHECK(static_cast<float>(*back) == static_cast<float>(shown));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const ParamSpec& spec = PARAM_SPECS[data[0] % PARAM_COUNT];
    data += 1;
    size -= 1;
    if (size >= 4) {
        float normalized = 0.0f;
        std::memcpy(&normalized, data, sizeof normalized);
        check_display_round_trip(spec, normalized);
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_parsed(spec, parse_text(spec, text));
    return 0;
}
