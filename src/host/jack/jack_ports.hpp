#pragma once
// Joining the JACK server, looking up ports by name or regular expression, and listing them.

#include <jack/jack.h>

#include <string>
#include <vector>

namespace hummerlin::host::jack {

/// A client of the running server (never one started for it), with libjack's own failure
/// lines held back; null with a one-line reason.
jack_client_t* open_client(const char* name, std::string& error);

/// Ports of `type` with all of `flags` whose full name is `pattern`, or, when no port has that
/// exact name, whose name matches `pattern` as a regular expression (JACK's own matching).
std::vector<std::string> find_ports(jack_client_t* client, const std::string& pattern,
                                    const char* type, unsigned long flags);

/// The first physical capture (audio output) port, or empty.
std::string first_physical_capture(jack_client_t* client);

/// One line per port: name, "audio" or "midi", "out" or "in", and "physical" where it is.
std::string port_listing(jack_client_t* client);

} // namespace hummerlin::host::jack
