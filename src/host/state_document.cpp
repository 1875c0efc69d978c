#include "host/state_document.hpp"

#include "host/plugin_identity.hpp"
#include "lib/param_values.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace hummerlin::host {
namespace {

using Json = nlohmann::json;
constexpr std::string_view VERSION = PLUGIN_VERSION;
constexpr std::string_view EDITOR_FIELD = "editor-state-2";

// Parses one JSON value that must fill `text` (white space aside). Fails on a syntax error, on
// a leading byte-order mark (the parser would skip it, but it is not JSON), on any NUL byte
// (the parser takes one for the end of the input, so a padded chunk would pass with whatever
// follows it; JSON has no raw NUL anywhere) and on a member named twice (the parser would keep
// only the last) where `unique(path, key)` says the key may appear once; `path` holds the keys
// that lead from the top object to the one holding `key` (objects inside arrays are not asked).
template <typename Unique> std::optional<Json> parse_strict(std::string_view text, Unique unique) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF" || text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    struct Container {
        bool keyed = false; // an object reached through keys only, from the top
        std::string key;    // its current member's key
        std::set<std::string> unique_keys;
    };
    bool duplicate = false;
    std::vector<Container> open;
    std::vector<std::string> path;
    auto callback = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
        case Json::parse_event_t::array_start:
            open.push_back(
                {event == Json::parse_event_t::object_start && (open.empty() || open.back().keyed),
                 {},
                 {}});
            break;
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            open.pop_back();
            break;
        case Json::parse_event_t::key:
            if (Container& c = open.back(); c.keyed) {
                c.key = parsed.get<std::string>();
                path.clear();
                for (std::size_t i = 0; i + 1 < open.size(); ++i) {
                    path.push_back(open[i].key);
                }
                if (unique(path, c.key) && !c.unique_keys.insert(c.key).second) {
                    duplicate = true;
                }
            }
            break;
        default:
            break;
        }
        return true;
    };
    Json doc = Json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/false);
    if (doc.is_discarded() || duplicate) {
        return std::nullopt;
    }
    return doc;
}

// In a state document every top-level member, parameter and value kind may appear once.
bool unique_in_document(const std::vector<std::string>& path, const std::string&) {
    return path.empty() || (path[0] == "params" && path.size() <= 2);
}

// In the editor field only "size" is required to appear once; other members are skipped.
bool unique_in_editor_field(const std::vector<std::string>& path, const std::string& key) {
    return path.empty() && key == "size";
}

// Shortest text that reads back to the same f32, in plain decimal notation wherever that
// stays short: integral values keep ".0" (-45.0, 1234567.0), small ones stay positional
// (0.00001); only very large or very small magnitudes use an exponent (1e30, 1.5e-7).
std::string format_f32(float value) {
    char sci[32];
    const auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    const std::string_view text(sci, static_cast<std::size_t>(res.ptr - sci));
    const std::size_t e_pos = text.find('e');
    std::string_view mantissa = text.substr(0, e_pos);
    const int exponent = std::atoi(std::string(text.substr(e_pos + 1)).c_str());
    std::string out;
    if (!mantissa.empty() && mantissa.front() == '-') {
        out += '-';
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (const char c : mantissa) {
        if (c != '.') {
            digits += c;
        }
    }
    const int length = static_cast<int>(digits.size());
    const int point = exponent + 1; // digits before the decimal point
    if (point >= length && point <= 13) {
        out += digits;
        out.append(static_cast<std::size_t>(point - length), '0');
        out += ".0";
    } else if (point > 0 && point <= 13) {
        out += digits.substr(0, static_cast<std::size_t>(point));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(point));
    } else if (point > -6 && point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else {
        out += digits.substr(0, 1);
        if (length > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += std::to_string(point - 1);
    }
    return out;
}

struct PlainUpdate {
    std::size_t index;
    double plain;
};

enum class ValueKind { F32, I32, Bool, String };

// Checks one value object; nothing when its form is invalid (which rejects the document).
std::optional<std::pair<ValueKind, double>> read_value_object(const Json& v) {
    if (!v.is_object() || v.size() != 1) {
        return std::nullopt;
    }
    const auto member = v.begin();
    const std::string& key = member.key();
    const Json& value = member.value();
    if (key == "f32") {
        if (!value.is_number()) {
            return std::nullopt;
        }
        const double d = value.get<double>();
        const float f = static_cast<float>(d);
        if (!std::isfinite(f)) {
            return std::nullopt; // not a 32-bit float
        }
        return std::pair{ValueKind::F32, static_cast<double>(f)};
    }
    if (key == "i32") {
        if (!value.is_number_integer()) {
            return std::nullopt;
        }
        if (value.is_number_unsigned()) {
            const auto u = value.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
                return std::nullopt;
            }
            return std::pair{ValueKind::I32, static_cast<double>(u)};
        }
        const auto i = value.get<std::int64_t>();
        if (i < std::numeric_limits<std::int32_t>::min() ||
            i > std::numeric_limits<std::int32_t>::max()) {
            return std::nullopt;
        }
        return std::pair{ValueKind::I32, static_cast<double>(i)};
    }
    if (key == "bool") {
        if (!value.is_boolean()) {
            return std::nullopt;
        }
        return std::pair{ValueKind::Bool, value.get<bool>() ? 1.0 : 0.0};
    }
    if (key == "string") {
        if (!value.is_string()) {
            return std::nullopt;
        }
        return std::pair{ValueKind::String, 0.0};
    }
    return std::nullopt;
}

bool kind_matches(lib::ParamKind param, ValueKind value) {
    switch (param) {
    case lib::ParamKind::Float:
        return value == ValueKind::F32;
    case lib::ParamKind::Integer:
        return value == ValueKind::I32;
    case lib::ParamKind::Toggle:
        return value == ValueKind::Bool;
    }
    return false;
}

// The editor size stored in the field's text, or nothing when the text does not hold one.
std::optional<lib::EditorSize> read_editor_size(const std::string& text) {
    const auto doc = parse_strict(text, &unique_in_editor_field);
    if (!doc || !doc->is_object()) {
        return std::nullopt;
    }
    const auto it = doc->find("size");
    if (it == doc->end() || !it->is_array() || it->size() != 2) {
        return std::nullopt;
    }
    std::uint32_t wh[2] = {0, 0};
    for (std::size_t i = 0; i < 2; ++i) {
        const Json& n = (*it)[i];
        if (!n.is_number_unsigned() && !(n.is_number_integer() && n.get<std::int64_t>() >= 0)) {
            return std::nullopt;
        }
        const auto v = n.get<std::uint64_t>();
        if (v > std::numeric_limits<std::uint32_t>::max()) {
            return std::nullopt;
        }
        wh[i] = static_cast<std::uint32_t>(v);
    }
    return lib::EditorSize{wh[0], wh[1]};
}

} // namespace

std::optional<std::string> build_state_document(const lib::ParameterSet& params) {
    try {
        // Value texts by text id; the map keeps the ids in ascending byte order.
        std::map<std::string, std::string> values;
        for (std::size_t i = 0; i < lib::ParameterSet::size(); ++i) {
            const lib::Parameter& p = params.at(i);
            const double plain = p.base_plain();
            std::string& text = values[std::string(p.spec().id)];
            switch (p.spec().kind) {
            case lib::ParamKind::Float: {
                const auto f = static_cast<float>(plain);
                if (!std::isfinite(f)) {
                    return std::nullopt; // JSON has no text for it
                }
                text = "{\"f32\":" + format_f32(f) + "}";
                break;
            }
            case lib::ParamKind::Integer:
                text = "{\"i32\":" + std::to_string(static_cast<std::int64_t>(plain)) + "}";
                break;
            case lib::ParamKind::Toggle:
                text = plain != 0.0 ? "{\"bool\":true}" : "{\"bool\":false}";
                break;
            }
        }
        const lib::EditorSize size = params.editor_state()->size();
        const Json editor = {{"size", {size.width, size.height}}};
        const Json fields = {{std::string(EDITOR_FIELD), editor.dump()}};

        std::string doc = "{\"version\":";
        doc += Json(std::string(VERSION)).dump();
        doc += ",\"params\":{";
        bool first = true;
        for (const auto& [key, text] : values) {
            if (!first) {
                doc += ',';
            }
            first = false;
            doc += Json(key).dump();
            doc += ':';
            doc += text;
        }
        doc += "},\"fields\":";
        doc += fields.dump();
        doc += '}';
        return doc;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool apply_state_document(lib::ParameterSet& params, std::string_view bytes,
                          StateLoadNotes* notes) {
    if (bytes.size() > MAX_STATE_BYTES) {
        return false;
    }
    try {
        const auto doc = parse_strict(bytes, &unique_in_document);
        if (!doc || !doc->is_object()) {
            return false;
        }
        const auto version = doc->find("version");
        if (version != doc->end() && !version->is_string()) {
            return false;
        }
        const auto param_values = doc->find("params");
        const auto fields = doc->find("fields");
        if (param_values == doc->end() || !param_values->is_object() || fields == doc->end() ||
            !fields->is_object()) {
            return false;
        }

        // Validate everything before changing anything.
        std::vector<PlainUpdate> updates;
        StateLoadNotes found;
        for (auto it = param_values->begin(); it != param_values->end(); ++it) {
            const std::string& id = it.key();
            const auto read = read_value_object(it.value());
            if (!read) {
                return false;
            }
            const int index = lib::ParameterSet::index_of(id);
            if (index < 0 || !kind_matches(lib::PARAM_SPECS[static_cast<std::size_t>(index)].kind,
                                           read->first)) {
                continue; // unknown id or a value of another kind: skipped
            }
            // A value the parameter cannot hold would be heard while the host shows another.
            const lib::ParamSpec& spec = lib::PARAM_SPECS[static_cast<std::size_t>(index)];
            const double plain = lib::limit_plain(spec, read->second);
            if (plain != read->second) {
                found.limited.push_back(spec.id);
            }
            updates.push_back({static_cast<std::size_t>(index), plain});
        }
        // "fast" came after the others: a document without it was saved before the method
        // existed, and loads with it at its default (off), whatever the instance had.
        const auto fast = static_cast<std::size_t>(lib::ParamIndex::Fast);
        if (std::none_of(updates.begin(), updates.end(),
                         [&](const PlainUpdate& u) { return u.index == fast; })) {
            updates.push_back({fast, lib::PARAM_SPECS[fast].default_value});
        }
        std::optional<lib::EditorSize> size;
        for (auto it = fields->begin(); it != fields->end(); ++it) {
            if (!it.value().is_string()) {
                return false;
            }
            if (it.key() == EDITOR_FIELD) {
                size = read_editor_size(it.value().get<std::string>());
            }
        }
        if (size && !lib::is_usable_editor_size(*size)) {
            found.unusable_size = size;
            size = lib::EditorState::DEFAULT_SIZE;
        }

        for (const PlainUpdate& u : updates) {
            params.at(u.index).set_plain(u.plain);
        }
        if (size) {
            params.editor_state()->set_size(*size);
        }
        if (notes != nullptr) {
            *notes = std::move(found);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace hummerlin::host
