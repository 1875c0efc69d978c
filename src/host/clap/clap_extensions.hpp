#pragma once
// The extension tables an instance offers, one per file, and the look-up by id.

#include "host/clap/clap_abi_ext.hpp"

namespace hummerlin::host::clap {

extern const clap_plugin_audio_ports AUDIO_PORTS_EXTENSION;
extern const clap_plugin_audio_ports_config AUDIO_PORTS_CONFIG_EXTENSION;
extern const clap_plugin_note_ports NOTE_PORTS_EXTENSION;
extern const clap_plugin_latency LATENCY_EXTENSION;
extern const clap_plugin_tail TAIL_EXTENSION;
extern const clap_plugin_render RENDER_EXTENSION;
extern const clap_plugin_remote_controls REMOTE_CONTROLS_EXTENSION;
extern const clap_plugin_params PARAMS_EXTENSION;
extern const clap_plugin_state STATE_EXTENSION;
extern const clap_plugin_gui GUI_EXTENSION;
extern const clap_plugin_timer_support TIMER_SUPPORT_EXTENSION;
extern const clap_plugin_posix_fd_support POSIX_FD_SUPPORT_EXTENSION;

/// The table for an extension id (exact bytes), or null for any id we do not offer.
const void* find_extension(const char* id) noexcept;

} // namespace hummerlin::host::clap
