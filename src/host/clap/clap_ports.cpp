// Fixed answers about the instance's shape: audio ports and layouts, the note ports,
// latency, tail, render mode and (empty) remote-control pages.

#include "host/audio_layout.hpp"
#include "host/clap/clap_extensions.hpp"
#include "host/clap/clap_instance.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace hummerlin::host::clap {
namespace {

// Copies at most CLAP_NAME_SIZE - 1 bytes and adds the terminator itself, so a longer name is cut
// and the source need not end in a null. Taking the array by reference makes the compiler check
// the buffer's size.
void copy_name(char (&dst)[CLAP_NAME_SIZE], std::string_view src) noexcept {
    const std::size_t n = std::min(src.size(), CLAP_NAME_SIZE - 1);
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

// Port type texts as C strings: the layout table holds them as literals.
const char* port_type(const AudioLayout& layout) noexcept {
    return layout.clap_port_type.data();
}

// ---- audio-ports ----

std::uint32_t HUMMERLIN_CLAP_CALL audio_ports_count(const clap_plugin* p, bool) {
    // One port each way, whichever direction is asked for, so index 0 is the only one
    // audio_ports_get accepts.
    return ClapInstance::from(p) != nullptr ? 1 : 0;
}

bool HUMMERLIN_CLAP_CALL audio_ports_get(const clap_plugin* p, std::uint32_t index, bool is_input,
                                         clap_audio_port_info* info) {
    ClapInstance* self = ClapInstance::from(p);
    if (self == nullptr || info == nullptr || index != 0) {
        return false;
    }
    // Read afresh on each call, so the channel count and port type follow the layout last chosen
    // through ports_config_select. Input and output share it and therefore have the same width.
    const AudioLayout& layout = self->core().layout().get();
    *info = {};
    info->id = is_input ? 0 : 1;
    copy_name(info->name, is_input ? "Input" : "Output");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = layout.channels;
    info->port_type = port_type(layout);
    // Names the id of the opposite port: input 0 points to output 1, and output 1 to input 0. This
    // tells the host it may use one buffer for both, and it has to change along with the ids
    // above.
    info->in_place_pair = is_input ? 1 : 0;
    return true;
}

// ---- audio-ports-config ----

std::uint32_t HUMMERLIN_CLAP_CALL ports_config_count(const clap_plugin* p) {
    return ClapInstance::from(p) != nullptr ? static_cast<std::uint32_t>(AUDIO_LAYOUTS.size()) : 0;
}

// Describes the layout at this index whether or not it is the selected one; the current choice
// plays no part.
bool HUMMERLIN_CLAP_CALL ports_config_get(const clap_plugin* p, std::uint32_t index,
                                          clap_audio_ports_config* config) {
    if (ClapInstance::from(p) == nullptr || config == nullptr || index >= AUDIO_LAYOUTS.size()) {
        return false;
    }
    const AudioLayout& layout = AUDIO_LAYOUTS[index];
    *config = {};
    // The table index doubles as the config id, which the host later hands back to
    // ports_config_select. Reordering AUDIO_LAYOUTS therefore changes what an id means.
    config->id = index;
    copy_name(config->name, layout.name);
    // One main port each way, which must agree with what audio_ports_count and audio_ports_get
    // report once the layout is selected.
    config->input_port_count = 1;
    config->output_port_count = 1;
    config->has_main_input = true;
    config->main_input_channel_count = layout.channels;
    config->main_input_port_type = port_type(layout);
    config->has_main_output = true;
    config->main_output_channel_count = layout.channels;
    config->main_output_port_type = port_type(layout);
    return true;
}

bool HUMMERLIN_CLAP_CALL ports_config_select(const clap_plugin* p, clap_id config_id) {
    ClapInstance* self = ClapInstance::from(p);
    // The id is not range-checked here: the layout's own select decides, and its answer goes
    // straight to the host.
    return self != nullptr && self->core().layout().select(config_id);
}

// ---- note-ports ----

// One port each way. The input passes what it gets on to the output (MIDI thru); it also
// makes hosts that encode a plug-in's MIDI output only for plug-ins with a note input (as
// Qtractor does) set that encoding up.
std::uint32_t HUMMERLIN_CLAP_CALL note_ports_count(const clap_plugin* p, bool) {
    return ClapInstance::from(p) != nullptr ? 1 : 0;
}

bool HUMMERLIN_CLAP_CALL note_ports_get(const clap_plugin* p, std::uint32_t index, bool is_input,
                                        clap_note_port_info* info) {
    if (ClapInstance::from(p) == nullptr || info == nullptr || index != 0) {
        return false;
    }
    *info = {};
    // The ids run the other way round from the audio ports: here the output is 0 and the input is
    // 1.
    info->id = is_input ? 1 : 0;
    info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
    // A preference only. What the output really sends is settled at activation by
    // choose_note_dialect, from the dialects the host says it takes.
    info->preferred_dialect = is_input ? CLAP_NOTE_DIALECT_MIDI : CLAP_NOTE_DIALECT_CLAP;
    copy_name(info->name, is_input ? "MIDI In" : "Note Output");
    return true;
}

// ---- latency, tail, render, remote controls ----

std::uint32_t HUMMERLIN_CLAP_CALL latency_get(const clap_plugin*) {
    // A constant that needs no instance, so the plug-in pointer is not looked at.
    return 0;
}

// Counted in samples and read from the core on each call, so it can change during the instance's
// life. A null plug-in has no tail.
std::uint32_t HUMMERLIN_CLAP_CALL tail_get(const clap_plugin* p) {
    ClapInstance* self = ClapInstance::from(p);
    return self != nullptr ? self->core().tail_samples() : 0;
}

// False means there is no hard realtime requirement, so the host is free to render offline.
bool HUMMERLIN_CLAP_CALL render_hard_realtime(const clap_plugin*) {
    return false;
}

bool HUMMERLIN_CLAP_CALL render_set(const clap_plugin* p, std::int32_t mode) {
    ClapInstance* self = ClapInstance::from(p);
    if (self == nullptr) {
        return false;
    }
    // Anything other than CLAP_RENDER_OFFLINE counts as realtime, so an unknown mode is accepted
    // and not reported as an error.
    self->set_render_mode(mode == CLAP_RENDER_OFFLINE ? ProcessMode::Offline
                                                      : ProcessMode::Realtime);
    return true;
}

std::uint32_t HUMMERLIN_CLAP_CALL remote_controls_count(const clap_plugin*) {
    // With no pages on offer, remote_controls_get refuses each index and leaves the page
    // untouched.
    return 0;
}

bool HUMMERLIN_CLAP_CALL remote_controls_get(const clap_plugin*, std::uint32_t,
                                             clap_remote_controls_page*) {
    return false;
}

} // namespace

// A const object at namespace scope is normally private to its source file. The extern
// declarations in clap_extensions.hpp are what let find_extension's table link to these, so that
// include has to stay.
const clap_plugin_audio_ports AUDIO_PORTS_EXTENSION{audio_ports_count, audio_ports_get};
const clap_plugin_audio_ports_config AUDIO_PORTS_CONFIG_EXTENSION{
    ports_config_count, ports_config_get, ports_config_select};
const clap_plugin_note_ports NOTE_PORTS_EXTENSION{note_ports_count, note_ports_get};
const clap_plugin_latency LATENCY_EXTENSION{latency_get};
const clap_plugin_tail TAIL_EXTENSION{tail_get};
const clap_plugin_render RENDER_EXTENSION{render_hard_realtime, render_set};
const clap_plugin_remote_controls REMOTE_CONTROLS_EXTENSION{remote_controls_count,
                                                            remote_controls_get};

} // namespace hummerlin::host::clap
