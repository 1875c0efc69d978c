// The smallest host that proves the plug-in works on a bare system: it loads the module, once
// as a CLAP host does (clap_entry) and once as a VST3 host does (ModuleEntry, GetPluginFactory),
// creates an instance, sings a second of a voice-like tone into it followed by silence, and
// checks that exactly the expected note comes out and ends. It carries its own C++ runtime and
// is built as the renderer is (src/compat), so it needs nothing in the system it runs in but
// glibc 2.31 or later: libc, libm, libdl and libpthread.
//
// usage: minimal_host CLAP_FILE VST3_BINARY
// Exit code 0 when both faces give the note, 1 otherwise.

#include "host/clap/clap_abi.hpp"
#include "host_objects.hpp"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace hummerlin::host::clap;
using hummerlin::tests::EventList;

constexpr double SAMPLE_RATE = 48000.0;
constexpr std::uint32_t BLOCK = 512;
constexpr std::size_t TONE_SAMPLES = 48000;    // one second
constexpr std::size_t SILENCE_SAMPLES = 24000; // long enough for the release to end the note
// MIDI key 69 is 440 Hz; 220 Hz is one octave, 12 keys, lower: 69 - 12 = 57.
constexpr int EXPECTED_KEY = 57;               // A3, 220 Hz

/// A sung A3: four harmonics falling off, 5.5 Hz vibrato of +-25 cents, a 30 ms swell.
std::vector<float> sung_tone() {
    // Zero-filled at full length, so the samples after the tone are already the silence.
    std::vector<float> out(TONE_SAMPLES + SILENCE_SAMPLES, 0.0f);
    double phase = 0.0;
    for (std::size_t i = 0; i < TONE_SAMPLES; ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        const double cents = 25.0 * std::sin(2.0 * std::numbers::pi * 5.5 * t);
        // The phase is summed step by step, so the changing frequency bends the wave without
        // jumps. At +25 cents the step is that of 220 * 2^(25/1200), about 223.2 Hz, at -25 cents
        // about 216.8 Hz, both well inside key 57.
        phase += 2.0 * std::numbers::pi * 220.0 * std::pow(2.0, cents / 1200.0) / SAMPLE_RATE;
        const double swell = std::min(1.0, t / 0.03);
        const double v = std::sin(phase) + 0.5 * std::sin(2.0 * phase) +
                         0.25 * std::sin(3.0 * phase) + 0.12 * std::sin(4.0 * phase);
        // The harmonics sum to at most 1 + 0.5 + 0.25 + 0.12 = 1.87, so the output stays below 0.3
        // * 1.87 = 0.561 and cannot clip.
        out[i] = static_cast<float>(0.3 * swell * v);
    }
    return out;
}

/// Note-ons and note-offs by key, in the order the plug-in sent them.
struct Notes {
    std::vector<int> on;
    std::vector<int> off;
};

bool check(const char* face, const Notes& notes) {
    // With exactly one note-on of 57, comparing the lists also demands exactly one note-off of 57.
    // A note left hanging, a second note or a wrong key fails.
    const bool ok = notes.on.size() == 1 && notes.on[0] == EXPECTED_KEY && notes.off == notes.on;
    std::printf("%s: %zu note-on(s)", face, notes.on.size());
    for (const int key : notes.on) {
        std::printf(" %d", key);
    }
    std::printf(", %zu note-off(s)", notes.off.size());
    for (const int key : notes.off) {
        std::printf(" %d", key);
    }
    std::printf(" -> %s\n", ok ? "ok" : "FAIL (want one note 57, ended)");
    return ok;
}

/// One mono block of host buffers, filled from `signal` block by block; `process` is called
/// with the block's start and answers whether the plug-in accepted it.
struct MonoBlock {
    std::vector<float> in = std::vector<float>(BLOCK);
    std::vector<float> out = std::vector<float>(BLOCK);
    // Channel pointers into this object's own vectors, whose addresses the host buffers take. A
    // copy of the struct would still point at the original's samples, and resizing a vector could
    // leave its pointer dangling.
    float* in_ptr = in.data();
    float* out_ptr = out.data();
};
template <typename F>
bool for_each_block(const std::vector<float>& signal, MonoBlock& b, F process) {
    bool ok = true;
    // Only whole blocks are sent: 72000 samples make 140 blocks of 512, and the last 320 samples,
    // all silence, are left out.
    for (std::size_t at = 0; at + BLOCK <= signal.size(); at += BLOCK) {
        std::copy_n(signal.begin() + static_cast<std::ptrdiff_t>(at), BLOCK, b.in.begin());
        // process stands before the && so that it still runs after an earlier block has failed;
        // the other way round, the first failure would skip the rest.
        ok = process(at) && ok;
    }
    return ok;
}

void* open_module(const char* path) {
    // RTLD_NOW binds every function at load, so a symbol the system lacks is reported here and not
    // at some later call.
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::printf("cannot load %s: %s\n", path, dlerror());
    }
    return handle;
}

// ---- CLAP ----

const void* HUMMERLIN_CLAP_CALL no_extension(const clap_host*, const char*) {
    // No host extension is offered, whatever the plug-in asks for.
    return nullptr;
}
// Serves as all three request callbacks of the host; requests are ignored.
void HUMMERLIN_CLAP_CALL no_request(const clap_host*) {}

std::uint32_t HUMMERLIN_CLAP_CALL no_events(const clap_input_events*) {
    return 0;
}
const clap_event_header* HUMMERLIN_CLAP_CALL no_event(const clap_input_events*, std::uint32_t) {
    return nullptr;
}
// Receives the plug-in's output events during process; ctx is the Notes that run_clap put in the
// list.
bool HUMMERLIN_CLAP_CALL push_event(const clap_output_events* list, const clap_event_header* e) {
    auto& notes = *static_cast<Notes*>(list->ctx);
    // Type numbers have a meaning only within their event space, so the space is checked first.
    // The cast below relies on the header being the first member of a note event.
    if (e->space_id == CLAP_CORE_EVENT_SPACE_ID &&
        (e->type == CLAP_EVENT_NOTE_ON || e->type == CLAP_EVENT_NOTE_OFF)) {
        const auto* note = reinterpret_cast<const clap_event_note*>(e);
        (e->type == CLAP_EVENT_NOTE_ON ? notes.on : notes.off).push_back(note->key);
    }
    // Other events, such as pitch bend, are accepted too, just not kept.
    return true;
}

bool run_clap(const char* path, const std::vector<float>& signal) {
    void* handle = open_module(path);
    if (handle == nullptr) {
        return false;
    }
    // clap_entry is a data object, not a function, so the symbol's address is used as the struct
    // pointer itself.
    const auto* entry = static_cast<const clap_plugin_entry*>(dlsym(handle, "clap_entry"));
    if (entry == nullptr || !entry->init(path)) {
        std::printf("clap: no clap_entry, or init failed\n");
        return false;
    }
    const auto* factory =
        static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    // The plug-in may keep this pointer for its whole life, so host must outlive it: destroy comes
    // before this function returns.
    const clap_host host{CLAP_VERSION, nullptr,      "minimal host", "hummerlin tests", "",
                         "1",          no_extension, no_request,     no_request,        no_request};
    const clap_plugin* plugin =
        factory != nullptr ? factory->create_plugin(factory, &host, "com.quillbarrowfern.hummerlin")
                           : nullptr;
    // The order is CLAP's: init, then activate, then start_processing. The || chain stops at the
    // first step that fails. Blocks may hold 1 to BLOCK frames.
    if (plugin == nullptr || !plugin->init(plugin) ||
        !plugin->activate(plugin, SAMPLE_RATE, 1, BLOCK) || !plugin->start_processing(plugin)) {
        std::printf("clap: cannot create, activate or start an instance\n");
        return false;
    }

    Notes notes;
    MonoBlock b;
    clap_audio_buffer in_buf{&b.in_ptr, nullptr, 1, 0, 0};
    clap_audio_buffer out_buf{&b.out_ptr, nullptr, 1, 0, 0};
    const clap_input_events in_events{nullptr, no_events, no_event};
    const clap_output_events out_events{&notes, push_event};
    const bool processed = for_each_block(signal, b, [&](std::size_t at) {
        // The block's start serves as the steady time; the null is the transport, which this host
        // does not have.
        const clap_process process{static_cast<std::int64_t>(at),
                                   BLOCK,
                                   nullptr,
                                   &in_buf,
                                   &out_buf,
                                   1,
                                   1,
                                   &in_events,
                                   &out_events};
        return plugin->process(plugin, &process) != CLAP_PROCESS_ERROR;
    });
    // Undoes the start-up in reverse, with the entry's deinit last, once no instance is left.
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
    entry->deinit();
    if (!processed) {
        std::printf("clap: process failed\n");
    }
    // check comes first so that its line is printed even when processing failed.
    return check("clap", notes) && processed;
}

// ---- VST3 ----

template <typename T> T* query(Steinberg::FUnknown* from, const Steinberg::TUID iid) {
    void* out = nullptr;
    return from->queryInterface(iid, &out) == Steinberg::kResultOk ? static_cast<T*>(out) : nullptr;
}

bool run_vst3(const char* path, const std::vector<float>& signal) {
    using namespace Steinberg;
    void* handle = open_module(path);
    if (handle == nullptr) {
        return false;
    }
    // ModuleEntry takes the handle from dlopen and must succeed before the factory is asked for.
    const auto module_entry = reinterpret_cast<bool (*)(void*)>(dlsym(handle, "ModuleEntry"));
    const auto module_exit = reinterpret_cast<bool (*)()>(dlsym(handle, "ModuleExit"));
    const auto get_factory =
        reinterpret_cast<IPluginFactory* (*)()>(dlsym(handle, "GetPluginFactory"));
    if (module_entry == nullptr || module_exit == nullptr || get_factory == nullptr ||
        !module_entry(handle)) {
        std::printf("vst3: entry points missing, or ModuleEntry failed\n");
        return false;
    }
    IPluginFactory* factory = get_factory();
    void* obj = nullptr;
    if (factory == nullptr ||
        factory->createInstance("HummerlinQuillBw", Vst::IComponent_iid, &obj) != kResultOk) {
        std::printf("vst3: no factory, or createInstance failed\n");
        return false;
    }
    auto* component = static_cast<Vst::IComponent*>(obj);
    // The processor is queried only once initialize has succeeded, so a null processor stands for
    // either failure in the test below.
    auto* processor = component->initialize(nullptr) == kResultOk
                          ? query<Vst::IAudioProcessor>(component, Vst::IAudioProcessor_iid)
                          : nullptr;
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, BLOCK, SAMPLE_RATE};
    // The setup must reach the processor while the component is inactive, so it comes before
    // setActive, and setProcessing comes last.
    if (processor == nullptr || processor->setupProcessing(setup) != kResultOk ||
        component->setActive(true) != kResultOk || processor->setProcessing(true) != kResultOk) {
        std::printf("vst3: cannot initialise, activate or start the instance\n");
        return false;
    }

    Notes notes;
    MonoBlock b;
    Vst::AudioBusBuffers in_bus{};
    in_bus.numChannels = 1;
    in_bus.channelBuffers32 = &b.in_ptr;
    Vst::AudioBusBuffers out_bus{};
    out_bus.numChannels = 1;
    out_bus.channelBuffers32 = &b.out_ptr;
    const bool processed = for_each_block(signal, b, [&](std::size_t) {
        // A new list for each block, so that no event is counted twice.
        EventList events;
        Vst::ProcessData data;
        data.numSamples = BLOCK;
        data.numInputs = 1;
        data.inputs = &in_bus;
        data.numOutputs = 1;
        data.outputs = &out_bus;
        data.outputEvents = &events;
        const bool ok = processor->process(data) == kResultOk;
        // Both kinds are read even if process reported an error, so the printed line shows what
        // did come out.
        for (const Vst::Event& e : events.events) {
            if (e.type == Vst::Event::kNoteOnEvent) {
                notes.on.push_back(e.noteOn.pitch);
            } else if (e.type == Vst::Event::kNoteOffEvent) {
                notes.off.push_back(e.noteOff.pitch);
            }
        }
        return ok;
    });
    // Stops in reverse order. The component and processor references, from createInstance and from
    // query, are each released, then the factory, and ModuleExit comes only after all of them.
    processor->setProcessing(false);
    component->setActive(false);
    component->terminate();
    processor->release();
    component->release();
    factory->release();
    module_exit();
    if (!processed) {
        std::printf("vst3: process failed\n");
    }
    return check("vst3", notes) && processed;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CLAP_FILE VST3_BINARY\n", argv[0]);
        // Wrong usage has its own exit code, apart from a failed check.
        return 2;
    }
    const std::vector<float> signal = sung_tone();
    // Both faces run before the results are joined, so a failure in CLAP does not hide the VST3
    // result.
    const bool clap_ok = run_clap(argv[1], signal);
    const bool vst3_ok = run_vst3(argv[2], signal);
    return clap_ok && vst3_ok ? 0 : 1;
}
