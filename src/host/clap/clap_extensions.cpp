// Which extension ids an instance answers, and with which table.

#include "host/clap/clap_extensions.hpp"

#include <cstring>

namespace hummerlin::host::clap {
namespace {

struct ExtensionEntry {
    const char* id;
    const void* table;
};

const ExtensionEntry EXTENSIONS[] = {
    {CLAP_EXT_AUDIO_PORTS, &AUDIO_PORTS_EXTENSION},
    {CLAP_EXT_AUDIO_PORTS_CONFIG, &AUDIO_PORTS_CONFIG_EXTENSION},
    {CLAP_EXT_GUI, &GUI_EXTENSION},
    {CLAP_EXT_LATENCY, &LATENCY_EXTENSION},
    {CLAP_EXT_NOTE_PORTS, &NOTE_PORTS_EXTENSION},
    {CLAP_EXT_PARAMS, &PARAMS_EXTENSION},
    {CLAP_EXT_REMOTE_CONTROLS, &REMOTE_CONTROLS_EXTENSION},
    {CLAP_EXT_RENDER, &RENDER_EXTENSION},
    {CLAP_EXT_STATE, &STATE_EXTENSION},
    {CLAP_EXT_TAIL, &TAIL_EXTENSION},
#if !defined(_WIN32)
    // On X11 the editor runs from the host's run loop: a frame timer and a watch on the
    // display connection, which call back through these two.
    {CLAP_EXT_TIMER_SUPPORT, &TIMER_SUPPORT_EXTENSION},
    {CLAP_EXT_POSIX_FD_SUPPORT, &POSIX_FD_SUPPORT_EXTENSION},
#endif
};

} // namespace

const void* find_extension(const char* id) noexcept {
    if (id == nullptr) {
        return nullptr;
    }
    for (const ExtensionEntry& e : EXTENSIONS) {
        if (std::strcmp(e.id, id) == 0) {
            return e.table;
        }
    }
    return nullptr;
}

} // namespace hummerlin::host::clap
