// The state document loader on arbitrary bytes. Properties: a rejected document changes
// nothing; an accepted one leaves every value in its parameter's range and the editor size
// usable, and, saved again, reads back to the same values and saves to the same bytes.

#include "fuzz_check.hpp"
#include "host/state_document.hpp"
#include "lib/parameter_set.hpp"
#include "state_ranges.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using hummerlin::lib::EditorSize;
using hummerlin::lib::ParameterSet;

struct Snapshot {
    std::array<double, ParameterSet::size()> plain{};
    std::array<float, ParameterSet::size()> normalized{};
    EditorSize size;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const ParameterSet& params) {
    Snapshot s;
    for (std::size_t i = 0; i < ParameterSet::size(); ++i) {
        s.plain[i] = params.at(i).base_plain();
        s.normalized[i] = params.at(i).base_normalized();
    }
    s.size = params.editor_state()->size();
    return s;
}

bool all_finite(const Snapshot& s) {
    for (const double v : s.plain) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return true;
}

// Compared as the f32 cells hold them, so -0.0 and 0.0 count as equal.
bool same_values(const Snapshot& a, const Snapshot& b) {
    for (std::size_t i = 0; i < a.plain.size(); ++i) {
        if (static_cast<float>(a.plain[i]) != static_cast<float>(b.plain[i])) {
            return false;
        }
    }
    return a.size == b.size;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), data ? size : 0);

    // Start away from the defaults so that "changes nothing" is visible.
    ParameterSet params;
    for (std::size_t i = 0; i < ParameterSet::size(); ++i) {
        params.at(i).set_normalized(0.37f);
    }
    params.editor_state()->set_size({517, 733});
    const Snapshot before = snapshot(params);

    if (!hummerlin::host::apply_state_document(params, bytes)) {
        FUZZ_CHECK(snapshot(params) == before);
        return 0;
    }
    FUZZ_CHECK(hummerlin::fuzz::state_in_range(params));
    const Snapshot loaded = snapshot(params);
    FUZZ_CHECK(all_finite(loaded));
    const auto saved = hummerlin::host::build_state_document(params);
    FUZZ_CHECK(saved.has_value());

    ParameterSet again;
    FUZZ_CHECK(hummerlin::host::apply_state_document(again, *saved));
    FUZZ_CHECK(same_values(snapshot(again), loaded));
    const auto resaved = hummerlin::host::build_state_document(again);
    FUZZ_CHECK(resaved.has_value() && *resaved == *saved);
    return 0;
}
