/*
 * Finds JACK ports by name, pattern or role, and formats a listing of them. JACK returns names as
 * a null-terminated array that the caller must free; take() copies it into strings and frees it,
 * so the rest of the code handles ordinary vectors. No match shows as an empty vector or string.
 */
#include "tools/live/jack_ports.hpp"

#include <algorithm>
#include <cstring>

namespace hummerlin::tools::live {
namespace {

// Takes over `names`; null, which JACK returns when nothing matches, becomes an empty vector.
std::vector<std::string> take(const char** names) {
    std::vector<std::string> out;
    if (names != nullptr) {
        for (const char** p = names; *p != nullptr; ++p) {
            out.emplace_back(*p);
        }
        jack_free(static_cast<void*>(names));
    }
    return out;
}

bool has_type(jack_port_t* port, const char* type) {
    const char* t = jack_port_type(port);
    return t != nullptr && std::strcmp(t, type) == 0;
}

} // namespace

std::vector<std::string> find_ports(jack_client_t* client, const std::string& pattern,
                                    const char* type, unsigned long flags) {
    // An exact name is tried before the pattern, because a port name may hold characters special
    // to a regular expression: in "synth (1):in" the parentheses would form a group and the name
    // would not match itself. All the bits in `flags` must be set on the port.
    if (jack_port_t* port = jack_port_by_name(client, pattern.c_str());
        port != nullptr && has_type(port, type) &&
        (static_cast<unsigned long>(jack_port_flags(port)) & flags) == flags) {
        return {pattern};
    }
    // An expression that does not compile matches nothing.
    return take(jack_get_ports(client, pattern.c_str(), type, flags));
}

std::string first_physical_capture(jack_client_t* client) {
    // Capture ports are outputs in JACK's terms: they deliver the sound card's signal into the
    // graph.
    const auto ports = take(jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                           JackPortIsPhysical | JackPortIsOutput));
    return ports.empty() ? std::string() : ports.front();
}

std::string port_listing(jack_client_t* client) {
    std::string text;
    for (const std::string& name : take(jack_get_ports(client, nullptr, nullptr, 0))) {
        jack_port_t* port = jack_port_by_name(client, name.c_str());
        if (port == nullptr) {
            continue; // gone meanwhile
        }
        const int flags = jack_port_flags(port);
        std::string line = name;
        // Pads to column 40 but keeps at least two blanks after a long name: 10 characters pad to
        // 40, 45 pad to 47.
        line.resize(std::max<std::size_t>(line.size() + 2, 40), ' ');
        line += has_type(port, JACK_DEFAULT_MIDI_TYPE) ? "midi " : "audio";
        line += (flags & JackPortIsOutput) != 0 ? " out" : " in ";
        if ((flags & JackPortIsPhysical) != 0) {
            line += " physical";
        }
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        text += line + "\n";
    }
    return text;
}

} // namespace hummerlin::tools::live
