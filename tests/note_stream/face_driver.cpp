/*
 * Runs a plug-in through its CLAP or VST3 interface and reports both in the same terms. A driver
 * holds its plug-in, one-channel buffers and event lists; automate queues a parameter change, and
 * the next process call copies in the audio, sends the queue with it, empties it and converts the
 * plug-in's output into HostEvents. Velocities come out on the 7-bit scale and bends as 14-bit
 * values. Call activate before process, and pass blocks of at most DRIVER_MAX_BLOCK samples, the
 * size the buffers are made for.
 */
#include "face_driver.hpp"

#include "host/param_table.hpp"
#include "lib/midi_bytes.hpp"

#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <algorithm>

namespace hummerlin::abi_test {
namespace {

class ClapDriver final : public FaceDriver {
public:
    explicit ClapDriver(std::optional<std::uint32_t> dialects) : plugin_(dialects) {
        // Looked up once here, after plugin_ is built; tail() calls straight through this pointer,
        // so it needs the plug-in to offer the tail extension.
        tail_ = static_cast<const clap::clap_plugin_tail*>(
            plugin_.plugin()->get_extension(plugin_.plugin(), clap::CLAP_EXT_TAIL));
    }
    const char* name() const override { return "CLAP"; }
    bool activate(double rate, std::uint32_t max_block) override {
        const clap::clap_plugin* p = plugin_.plugin();
        return p->activate(p, rate, 1, max_block) && p->start_processing(p);
    }
    void automate(lib::ParamIndex param, double normalized) override {
        const host::HostParam& hp = host::host_param(param);
        clap::clap_event_param_value e{};
        e.header = {sizeof e, 0, clap::CLAP_CORE_EVENT_SPACE_ID, clap::CLAP_EVENT_PARAM_VALUE, 0};
        e.param_id = hp.id;
        // In CLAP -1 is a wildcard, so the value addresses the parameter as a whole and not one
        // note, port, channel or key.
        e.note_id = -1;
        e.port_index = e.channel = e.key = -1;
        // CLAP takes plain values, so the 0 to 1 input is stretched to the parameter's maximum:
        // with a maximum of 10, 0.5 is sent as 5.
        e.value = normalized * hp.clap_max();
        in_.add(e);
    }
    BlockResult process(const float* in, std::uint32_t n, bool) override {
        std::copy(in, in + n, buffers_.in(0));
        out_.clear();
        const auto status = plugin_.process(buffers_, n, &in_, &out_);
        // Emptied after the call so a change goes out with one block and is not repeated in the
        // next.
        in_.clear();
        BlockResult r;
        r.error = status == clap::CLAP_PROCESS_ERROR;
        r.may_sleep_when_quiet = status == clap::CLAP_PROCESS_CONTINUE_IF_NOT_QUIET;
        for (std::size_t i = 0; i < out_.size(); ++i) {
            r.events.push_back(to_host_event(out_[i]));
        }
        return r;
    }
    void reset() override { plugin_.plugin()->reset(plugin_.plugin()); }
    std::string save() override {
        std::string s;
        plugin_.save(s);
        return s;
    }
    bool load(const std::string& bytes) override { return plugin_.load(bytes); }
    std::uint32_t tail() override { return tail_->get(plugin_.plugin()); }
    int tail_changes() const override { return plugin_.host().tail_changes.load(); }

private:
    static HostEvent to_host_event(const ClapOutEvent& e) {
        HostEvent h;
        h.time = e.time;
        if (e.type == clap::CLAP_EVENT_NOTE_ON || e.type == clap::CLAP_EVENT_NOTE_OFF) {
            h.kind =
                e.type == clap::CLAP_EVENT_NOTE_ON ? HostEventKind::NoteOn : HostEventKind::NoteOff;
            h.key = e.key;
            const auto v = static_cast<float>(e.velocity);
            h.velocity = h.kind == HostEventKind::NoteOn ? lib::note_on_velocity(v)
                                                         : lib::note_off_velocity(v);
        } else if (e.type == clap::CLAP_EVENT_MIDI) {
            h.as_midi = true;
            const int status = e.midi[0] & 0xF0;
            if (status == 0x90 || status == 0x80) {
                // The status alone decides: a 0x90 message with velocity 0 stays a NoteOn, which
                // StreamLedger then lists as a velocity fault.
                h.kind = status == 0x90 ? HostEventKind::NoteOn : HostEventKind::NoteOff;
                h.key = e.midi[1];
                h.velocity = e.midi[2];
            } else if (status == 0xE0) {
                h.kind = HostEventKind::Bend;
                // The first data byte holds the low seven bits: bytes 0 and 64 give 64 * 128 =
                // 8192, the centre.
                h.bend = e.midi[1] | (e.midi[2] << 7);
            }
        }
        return h;
    }

    ClapPlugin plugin_;
    const clap::clap_plugin_tail* tail_ = nullptr;
    AudioBuffers buffers_{1, DRIVER_MAX_BLOCK};
    ClapInputEvents in_;
    ClapOutputEvents out_;
};

class Vst3Driver final : public FaceDriver {
public:
    const char* name() const override { return "VST3"; }
    bool activate(double rate, std::uint32_t max_block) override {
        return plugin_.activate(rate, static_cast<std::int32_t>(max_block), 1) &&
               plugin_.processor()->setProcessing(true) == kResultOk;
    }
    void automate(lib::ParamIndex param, double normalized) override {
        // Offset 0 is the block's first sample; VST3 parameters travel normalised, so there is no
        // scaling as in ClapDriver.
        changes_.add(host::host_param(param).id, 0, normalized);
    }
    BlockResult process(const float* in, std::uint32_t n, bool silent) override {
        std::copy(in, in + n, buffers_.in(0));
        events_.clear();
        std::uint64_t out_silence = 0;
        // Bit 0 of the silence flags stands for channel 0, the only channel, on the way in and
        // out.
        const tresult status = plugin_.process(buffers_, static_cast<std::int32_t>(n), &changes_,
                                               &events_, silent ? 1 : 0, &out_silence);
        changes_.clear();
        BlockResult r;
        r.error = status != kResultOk;
        r.output_flagged_silent = (out_silence & 1) != 0;
        for (int32 i = 0; i < events_.count; ++i) {
            r.events.push_back(to_host_event(events_.events[static_cast<std::size_t>(i)]));
        }
        return r;
    }
    void reset() override {
        plugin_.processor()->setProcessing(false);
        plugin_.processor()->setProcessing(true);
    }
    std::string save() override {
        std::string s;
        plugin_.save(s);
        return s;
    }
    bool load(const std::string& bytes) override { return plugin_.load(bytes); }
    std::uint32_t tail() override { return plugin_.processor()->getTailSamples(); }
    // This driver counts no tail notifications, so a caller that watches for changes has to read
    // tail() itself.
    int tail_changes() const override { return 0; }

private:
    static HostEvent to_host_event(const Vst::Event& e) {
        HostEvent h;
        h.time = static_cast<std::uint32_t>(e.sampleOffset);
        if (e.type == Vst::Event::kNoteOnEvent) {
            h.kind = HostEventKind::NoteOn;
            h.key = e.noteOn.pitch;
            h.velocity = lib::note_on_velocity(e.noteOn.velocity);
        } else if (e.type == Vst::Event::kNoteOffEvent) {
            h.kind = HostEventKind::NoteOff;
            h.key = e.noteOff.pitch;
            h.velocity = lib::note_off_velocity(e.noteOff.velocity);
        } else if (e.type == Vst::Event::kLegacyMIDICCOutEvent &&
                   e.midiCCOut.controlNumber == Vst::kPitchBend) {
            h.kind = HostEventKind::Bend;
            // Each half is masked to seven bits before joining, so the result stays within 0 to
            // 16383.
            h.bend = (e.midiCCOut.value & 0x7F) | ((e.midiCCOut.value2 & 0x7F) << 7);
        }
        return h;
    }

    Vst3Plugin plugin_;
    AudioBuffers buffers_{1, DRIVER_MAX_BLOCK};
    Vst3ParamChanges changes_;
    Vst3EventList events_;
};

} // namespace

std::unique_ptr<FaceDriver> make_clap_driver(std::optional<std::uint32_t> note_dialects) {
    return std::make_unique<ClapDriver>(note_dialects);
}

std::unique_ptr<FaceDriver> make_vst3_driver() {
    return std::make_unique<Vst3Driver>();
}

// Creates new drivers on each call, CLAP first, with no note dialects given to the CLAP host.
std::vector<std::unique_ptr<FaceDriver>> both_faces() {
    std::vector<std::unique_ptr<FaceDriver>> faces;
    faces.push_back(make_clap_driver());
    faces.push_back(make_vst3_driver());
    return faces;
}

} // namespace hummerlin::abi_test
