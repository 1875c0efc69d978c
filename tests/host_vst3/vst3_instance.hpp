#pragma once
// One instance of the VST3 plug-in as a host holds it: made by a factory (the loaded module's
// or the linked-in GetPluginFactory's), with its interfaces, the host's component handler, and
// the calls tests make of it. What a test cannot go on from (no instance, a refused start)
// throws; the plug-in's other answers are returned.

#include "component_handler.hpp"

#include "audio_buffers.hpp"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace hummerlin::tests {

class Vst3Instance {
public:
    /// Made by `factory`, whose reference it takes over, as the class `class_id` (null: the
    /// factory's first class), initialised, with `handler` as the controller's handler.
    explicit Vst3Instance(IPluginFactory* factory, const char* class_id = nullptr);
    ~Vst3Instance();
    Vst3Instance(const Vst3Instance&) = delete;
    Vst3Instance& operator=(const Vst3Instance&) = delete;

    /// Stops processing, deactivates, terminates and lets go of every reference, once; true
    /// when those were the last references to the instance and to the factory.
    bool close() noexcept;

    /// setupProcessing at `rate` (blocks up to 8192, 32-bit, real time), setActive and
    /// setProcessing, leaving the buses as they are; throws when the plug-in refuses.
    void start(double rate = 48000.0);
    /// setupProcessing, setBusArrangements for `channels` and setActive; false when refused.
    bool activate(double sample_rate, std::int32_t max_block, std::uint32_t channels);
    /// The state as getState writes it; false when the plug-in refuses.
    bool save(std::string& out) const;
    /// setState from `bytes`, handing the plug-in at most `max_read` bytes per read call.
    bool load(std::string_view bytes, std::int32_t max_read = 0x7FFFFFFF) const;

    /// One process call over `n` samples of `buffers` (one bus each way, in and out
    /// separate), the input marked with `input_silence`; the output's silence flags as the
    /// plug-in left them go to `output_silence` when given. Allocates nothing.
    tresult process(AudioBuffers& buffers, std::int32_t n, Vst::IParameterChanges* changes,
                    Vst::IEventList* out_events, std::uint64_t input_silence = 0,
                    std::uint64_t* output_silence = nullptr);

    // Declared before the interfaces: the plug-in holds it until close().
    ComponentHandler handler;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller = nullptr;
};

} // namespace hummerlin::tests
