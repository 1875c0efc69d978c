/*
 * Wraps libjack's client and port queries so that callers get standard strings and a one-line
 * reason instead of C arrays and status bits. A client from open_client is what the three lookup
 * functions work on. Port name arrays from the server pass through one helper, which copies and
 * releases them. The message handlers and the flag that mutes them are shared by the whole
 * process, not kept per client.
 */
#include "host/jack/jack_ports.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace hummerlin::host::jack {
namespace {

// Takes ownership of a null-terminated array from jack_get_ports, which is null when nothing
// matches; that gives an empty vector.
std::vector<std::string> take(const char** names) {
    std::vector<std::string> out;
    if (names != nullptr) {
        for (const char** p = names; *p != nullptr; ++p) {
            out.emplace_back(*p);
        }
        // The array must go back through libjack's own deallocator, and only after the names are
        // copied.
        jack_free(static_cast<void*>(names));
    }
    return out;
}

bool has_type(jack_port_t* port, const char* type) {
    const char* t = jack_port_type(port);
    return t != nullptr && std::strcmp(t, type) == 0;
}

// libjack prints its own lines on a failed connection; the program's one-line reason says
// it better, so those are held back while connecting.
std::atomic<bool> quiet_jack{false};

void print_jack_message(const char* message) {
    if (!quiet_jack.load(std::memory_order_relaxed)) {
        std::fprintf(stderr, "%s\n", message);
    }
}

std::string describe_status(jack_status_t status) {
    if ((status & JackServerFailed) != 0 || (status & JackServerError) != 0) {
        return "no JACK server is running (start one with jackd or QjackCtl, or run "
               "hummerlin-live under PipeWire with pw-jack)";
    }
    if ((status & JackVersionError) != 0) {
        return "the JACK server speaks another protocol version";
    }
    return "cannot open a JACK client (status 0x" + [&] {
        static const char* digits = "0123456789abcdef";
        std::string hex;
        // Four hex digits from the highest down, zeros kept: status 0x201 gives "0201".
        for (int shift = 12; shift >= 0; shift -= 4) {
            hex += digits[(static_cast<unsigned>(status) >> shift) & 0xF];
        }
        return hex;
    }() + ")";
}

} // namespace

jack_client_t* open_client(const char* name, std::string& error) {
    jack_set_error_function(&print_jack_message);
    jack_set_info_function(&print_jack_message);
    quiet_jack.store(true, std::memory_order_relaxed);
    jack_status_t status{};
    jack_client_t* client = jack_client_open(name, JackNoStartServer, &status);
    // Cleared before the result is checked, so later libjack messages reach stderr whether or not
    // the open succeeded.
    quiet_jack.store(false, std::memory_order_relaxed);
    if (client == nullptr) {
        error = describe_status(status);
    }
    return client;
}

std::vector<std::string> find_ports(jack_client_t* client, const std::string& pattern,
                                    const char* type, unsigned long flags) {
    // The literal name goes first because it may hold expression characters: "Synth (2):out" read
    // as a pattern treats the parentheses as a group and misses itself.
    if (jack_port_t* port = jack_port_by_name(client, pattern.c_str());
        port != nullptr && has_type(port, type) &&
        (static_cast<unsigned long>(jack_port_flags(port)) & flags) == flags) {
        return {pattern};
    }
    // An expression that does not compile matches nothing.
    return take(jack_get_ports(client, pattern.c_str(), type, flags));
}

std::string first_physical_capture(jack_client_t* client) {
    // Capture ports carry the output flag because they feed signal into the JACK graph.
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
        // Pads to column 40, or by two spaces after longer names: 12 characters become 40, 45
        // become 47.
        line.resize(std::max<std::size_t>(line.size() + 2, 40), ' ');
        line += has_type(port, JACK_DEFAULT_MIDI_TYPE) ? "midi " : "audio";
        line += (flags & JackPortIsOutput) != 0 ? " out" : " in ";
        if ((flags & JackPortIsPhysical) != 0) {
            line += " physical";
        }
        // Drops the padding of " in " when no "physical" follows it.
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        text += line + "\n";
    }
    return text;
}

} // namespace hummerlin::host::jack
