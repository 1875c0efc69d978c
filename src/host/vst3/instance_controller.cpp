// The edit controller side of the instance: parameter listing, texts, value scales and host
// changes; plus the fixed answers of MIDI mapping and note expression.

#include "host/param_table.hpp"
#include "host/vst3/instance.hpp"
#include "host/vst3/null_ref.hpp"
#include "host/vst3/process_inputs.hpp"
#include "host/vst3/text_fields.hpp"
#include "lib/param_values.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace hummerlin::host::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Turns a host id into a table position first, because ids and positions are separate numbers.
// Null means the id is unknown, and each caller has to handle that.
const lib::ParamSpec* spec_of_id(ParamID id) noexcept {
    const auto index = find_param(id);
    return index ? &lib::PARAM_SPECS[*index] : nullptr;
}

/// Float to i32 as a plain conversion: toward zero, saturating, NaN gives 0.
std::int32_t to_i32_saturating(double x) noexcept {
    // NaN has to go first: it fails both range comparisons below and would reach the cast, whose
    // result is then undefined.
    if (std::isnan(x)) {
        return 0;
    }
    // Both limits are exact as doubles, so whatever passes the two tests fits: 3.0e9 stops here
    // and gives 2147483647, while -1.7 reaches the cast and gives -1.
    if (x >= 2147483647.0) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (x <= -2147483648.0) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(x);
}

} // namespace

int32 PLUGIN_API Instance::getParameterCount() {
    return static_cast<int32>(HOST_PARAMS.size());
}

tresult PLUGIN_API Instance::getParameterInfo(int32 index, ParameterInfo& info) {
    if (index < 0 || index >= getParameterCount() || is_null_ref(info)) {
        return kInvalidArgument;
    }
    // One index reads both tables, so HOST_PARAMS and PARAM_SPECS must keep the same order and
    // length. The range check above covers only the first.
    const HostParam& hp = HOST_PARAMS[static_cast<std::size_t>(index)];
    const lib::ParamSpec& spec = lib::PARAM_SPECS[static_cast<std::size_t>(index)];
    info.id = hp.id;
    copy_utf16(info.title, STRING128_UNITS, spec.name);
    copy_utf16(info.shortTitle, STRING128_UNITS, spec.name);
    // A toggle is listed without a unit, whatever its spec holds.
    copy_utf16(info.units, STRING128_UNITS,
               spec.kind == lib::ParamKind::Toggle ? std::string_view{} : spec.unit);
    info.stepCount = static_cast<int32>(hp.step_count);
    // The host expects the default on the 0 to 1 scale, while the spec keeps it in plain units.
    info.defaultNormalizedValue = lib::normalize(spec, spec.default_value);
    info.unitId = kRootUnitId;
    info.flags = ParameterInfo::kCanAutomate;
    return kResultOk;
}

tresult PLUGIN_API Instance::getParamStringByValue(ParamID id, ParamValue value_normalized,
                                                   String128 string) {
    const lib::ParamSpec* spec = spec_of_id(id);
    if (spec == nullptr || string == nullptr) {
        return kInvalidArgument;
    }
    // Building the text can allocate, and a failure must reach the host as a result code, not as
    // an exception.
    try {
        const std::string text =
            lib::format_normalized(*spec, to_normalized_f32(value_normalized), false);
        copy_utf16(string, STRING128_UNITS, text);
        return kResultOk;
    } catch (...) {
        return kOutOfMemory;
    }
}

tresult PLUGIN_API Instance::getParamValueByString(ParamID id, TChar* string,
                                                   ParamValue& value_normalized) {
    if (string == nullptr || is_null_ref(value_normalized)) {
        return kInvalidArgument;
    }
    try {
        const std::optional<std::string> text = utf8_from_utf16(string);
        // Text that can't be converted is a bad argument; text that converts but doesn't parse for
        // this parameter gives kResultFalse further down. In both cases value_normalized keeps its
        // old content.
        if (!text) {
            return kInvalidArgument;
        }
        const lib::ParamSpec* spec = spec_of_id(id);
        if (spec == nullptr) {
            return kInvalidArgument;
        }
        const std::optional<double> plain = lib::parse_text(*spec, *text);
        if (!plain) {
            return kResultFalse;
        }
        value_normalized = lib::normalize(*spec, *plain);
        return kResultOk;
    } catch (...) {
        return kOutOfMemory;
    }
}

ParamValue PLUGIN_API Instance::normalizedParamToPlain(ParamID id, ParamValue value_normalized) {
    const lib::ParamSpec* spec = spec_of_id(id);
    if (spec == nullptr) {
        // An unknown id has no scale to convert with, so the value goes back unchanged.
        return value_normalized;
    }
    // The value is narrowed with the same helper that setParamNormalized and getParamStringByValue
    // use, so the plain value, the text and the stored value start from the same number.
    return lib::plain_from_normalized(*spec, to_normalized_f32(value_normalized));
}

ParamValue PLUGIN_API Instance::plainParamToNormalized(ParamID id, ParamValue plain_value) {
    const lib::ParamSpec* spec = spec_of_id(id);
    if (spec == nullptr) {
        return plain_value;
    }
    // The kinds differ in how the plain value is prepared: a float is normalized as given, an
    // integer is cut to a whole number first, and a toggle leaves the switch and is returned
    // unchanged.
    switch (spec->kind) {
    case lib::ParamKind::Float:
        return lib::normalize(*spec, plain_value);
    case lib::ParamKind::Integer:
        // A host's plain value is converted, not rounded: 1.7 counts as octave 1.
        return lib::normalize(*spec, to_i32_saturating(plain_value));
    case lib::ParamKind::Toggle:
        break;
    }
    return plain_value;
}

ParamValue PLUGIN_API Instance::getParamNormalized(ParamID id) {
    const auto index = find_param(id);
    // There is no error code to return here, so an unknown id reads as the middle of the range.
    return index ? core_.params().at(*index).normalized() : 0.5;
}

tresult PLUGIN_API Instance::setParamNormalized(ParamID id, ParamValue value) {
    // This test comes before the look-up, so during processing the parameters are left to
    // process() and the id is not checked.
    if (core_.is_processing()) {
        return kResultOk; // the same change arrives with the next process call
    }
    const auto index = find_param(id);
    if (!index) {
        return kInvalidArgument;
    }
    core_.params().at(*index).set_normalized(to_normalized_f32(value));
    return kResultOk;
}

tresult PLUGIN_API Instance::setComponentHandler(IComponentHandler* handler) {
    // The gestures hold the reference from here on; a null handler releases the old one and stops
    // the forwarding.
    gestures_.set_handler(handler);
    return kResultOk;
}

tresult PLUGIN_API Instance::getMidiControllerAssignment(int32, int16, CtrlNumber, ParamID&) {
    // No MIDI controller is mapped to a parameter, and the id argument is left untouched.
    return kResultFalse;
}

int32 PLUGIN_API Instance::getNoteExpressionCount(int32, int16) {
    // With a count of zero no index or type id can be valid, which is why the three methods below
    // refuse every call.
    return 0;
}

tresult PLUGIN_API Instance::getNoteExpressionInfo(int32, int16, int32, NoteExpressionTypeInfo&) {
    return kInvalidArgument;
}

tresult PLUGIN_API Instance::getNoteExpressionStringByValue(int32, int16, NoteExpressionTypeID,
                                                            NoteExpressionValue, String128) {
    return kInvalidArgument;
}

tresult PLUGIN_API Instance::getNoteExpressionValueByString(int32, int16, NoteExpressionTypeID,
                                                            const TChar*, NoteExpressionValue&) {
    return kInvalidArgument;
}

} // namespace hummerlin::host::vst3
