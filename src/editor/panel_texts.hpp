#pragma once
// The texts that say where the editor runs: on a track inside a host, or as a program of its
// own (hummerlin-live), where a track, a plug-in chain and a record button do not exist.

namespace hummerlin::editor {

struct PanelTexts {
    const char* subtitle;
    const char* badge;
    const char* footer;
};

inline constexpr PanelTexts PLUGIN_TEXTS = {
    "Sing into this track. MIDI notes come out.",
    "VST",
    "Add a synth after this plugin in this track's FX chain. Arm, monitor, sing.\n"
    "Set Record: output (MIDI) to keep the notes for editing.",
};

inline constexpr PanelTexts STANDALONE_TEXTS = {
    "Sing into your microphone. MIDI notes come out.",
    "JACK",
    "Connect Hummerlin's MIDI output to a synth in your JACK or PipeWire graph, then sing.\n"
    "Your settings are kept for the next start.",
};

} // namespace hummerlin::editor
