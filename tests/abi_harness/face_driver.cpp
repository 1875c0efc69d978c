/*
 * Puts the CLAP and VST3 faces behind one FaceDriver interface, so the same test can run against
 * both. Input queued by automate() and send_note() is handed over by the next run() or flush() and
 * then dropped; the output stays readable through event_count() and event() until the next of
 * those calls. Parameter values cross the interface normalized, and events of either format come
 * back as HostEvent. The calls follow a host's order: layout, activation, processing on, blocks,
 * processing off, deactivation.
 */
#include "face_driver.hpp"

#include "clap_test_events.hpp"

#include "host/param_table.hpp"
#include "lib/midi_bytes.hpp"

#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <algorithm>

namespace hummerlin::abi_test {
namespace {

class ClapDriver final : public FaceDriver {
public:
    explicit ClapDriver(std::optional<std::uint32_t> dialects)
        : host_(true, dialects), plugin_(host_, linked_clap_factory()) {}
    const char* name() const override { return "CLAP"; }
    // Takes the configuration at index channels - 1, so 1 channel picks the first and 2 the
    // second; 0 is refused before the subtraction can wrap. A plug-in without the extension has
    // nothing to choose, which counts as success. CLAP allows select() only while the plug-in is
    // deactivated, so call this before activate_only().
    bool choose_layout(std::uint32_t channels) override {
        const clap::clap_plugin* p = plugin_.p;
        const clap::clap_plugin_audio_ports_config* ports = plugin_.ports_config;
        if (ports == nullptr) {
            return true;
        }
        clap::clap_audio_ports_config info{};
        return channels >= 1 && ports->get(p, channels - 1, &info) && ports->select(p, info.id);
    }
    // The channel count is ignored because choose_layout() has already settled it. The smallest
    // block is given as 1 frame, so any length from 1 to max_block may follow.
    bool activate_only(double rate, std::uint32_t max_block, std::uint32_t) override {
        const clap::clap_plugin* p = plugin_.p;
        return p->activate(p, rate, 1, max_block);
    }
    // CLAP's deactivate() returns nothing, so there is no failure to report; the same holds for
    // stop_processing() below.
    bool deactivate() override {
        plugin_.p->deactivate(plugin_.p);
        return true;
    }
    bool set_processing(bool on) override {
        const clap::clap_plugin* p = plugin_.p;
        if (on) {
            return p->start_processing(p);
        }
        p->stop_processing(p);
        return true;
    }
    void automate(lib::ParamIndex param, double normalized, std::uint32_t time) override {
        const host::HostParam& hp = host::host_param(param);
        // CLAP parameters run on their own scale: with a clap_max() of 4, a normalized 0.5 is sent
        // as 2. main_get() divides by the same maximum to come back.
        in_.add(clap::test::param_value(hp.id, normalized * hp.clap_max(), time));
    }
    bool send_note(int channel, int key, int velocity, std::uint32_t time, bool as_midi) override {
        if (as_midi) {
            clap::clap_event_midi e{};
            e.header = {sizeof(e), time, clap::CLAP_CORE_EVENT_SPACE_ID, clap::CLAP_EVENT_MIDI, 0};
            // The MIDI form masks each field to its legal bits. Channel 2, key 60, velocity 100
            // becomes 0x92, 60, 100; velocity 0 gives status 0x80, a real note-off rather than a
            // note-on with velocity zero.
            e.data[0] = static_cast<std::uint8_t>((velocity > 0 ? 0x90 : 0x80) | (channel & 0x0F));
            e.data[1] = static_cast<std::uint8_t>(key & 0x7F);
            e.data[2] = static_cast<std::uint8_t>(velocity & 0x7F);
            return in_.add(e);
        }
        clap::clap_event_note e{};
        const std::uint16_t type =
            velocity > 0 ? clap::CLAP_EVENT_NOTE_ON : clap::CLAP_EVENT_NOTE_OFF;
        e.header = {sizeof(e), time, clap::CLAP_CORE_EVENT_SPACE_ID, type, 0};
        // In CLAP a note id of -1 means none was given, so the note is matched by port, channel
        // and key.
        e.note_id = -1;
        e.channel = static_cast<std::int16_t>(channel);
        e.key = static_cast<std::int16_t>(key);
        e.velocity = velocity / 127.0;
        return in_.add(e);
    }
    BlockStatus run(tests::AudioBuffers& buffers, std::uint32_t n, bool,
                    InputLists lists) override {
        // Output is cleared before the block, not after, so the caller can read this block's
        // events once run() returns.
        out_.clear();
        in_.flush_seen = {};
        out_.flush_seen = {};
        const auto status =
            plugin_.process(buffers, n, lists == InputLists::Given ? &in_ : nullptr, &out_);
        // Cleared even when the list was withheld, so events queued for such a block are dropped
        // rather than delivered late in the next one.
        in_.clear();
        BlockStatus r;
        r.flush_seen = in_.flush_seen;
        r.flush_seen += out_.flush_seen;
        r.error = status == clap::CLAP_PROCESS_ERROR;
        // With this status a host may stop calling process() once the output has gone quiet, until
        // new input arrives.
        r.may_sleep_when_quiet = status == clap::CLAP_PROCESS_CONTINUE_IF_NOT_QUIET;
        return r;
    }
    // Delivers queued parameter events without an audio block. Anything the plug-in emits in reply
    // replaces the events of the last block.
    void flush() override {
        out_.clear();
        plugin_.params->flush(plugin_.p, in_.list(), out_.list());
        in_.clear();
    }
    std::size_t event_count() const override { return out_.size(); }
    HostEvent event(std::size_t i) const override { return to_host_event(out_, i); }
    void reset() override { plugin_.p->reset(plugin_.p); }
    // CLAP gives the host no direct setter: values travel as events, which is automate()'s job.
    // This changes nothing and still returns true.
    bool main_set(lib::ParamIndex, double) override { return true; }
    bool main_get(lib::ParamIndex param, double& normalized) override {
        const host::HostParam& hp = host::host_param(param);
        double v = -1.0;
        if (!plugin_.params->get_value(plugin_.p, hp.id, &v)) {
            return false;
        }
        normalized = v / hp.clap_max();
        return true;
    }
    // True when all three calls accept their input; the value read back from the text is not
    // compared with the first.
    bool text_round_trip(lib::ParamIndex param) override {
        const clap::clap_plugin* p = plugin_.p;
        const clap::clap_id id = host::host_param(param).id;
        char text[64];
        double v = 0.0;
        return plugin_.params->get_value(p, id, &v) &&
               plugin_.params->value_to_text(p, id, v, text, sizeof text) &&
               plugin_.params->text_to_value(p, id, text, &v);
    }
    bool save_state(std::string& out) override { return plugin_.save(out); }
    bool load_state(const std::string& bytes, std::size_t max_read) override {
        return plugin_.load(bytes, max_read);
    }
    std::uint32_t tail() override { return plugin_.tail->get(plugin_.p); }
    int tail_changes() const override { return host_.tail_changes.load(); }
    lib::ParameterGestures& editor_gestures() override { return linked_instance(plugin_); }
    void forward_performed_edits(tests::ParamMailbox*) override {}
    // No count is kept for this face, and nullopt keeps that apart from a count of zero.
    std::optional<int> performed_edits() const override { return std::nullopt; }

private:
    // Reads both forms a CLAP note can take, note event or raw MIDI, into the same fields. An
    // event of another type keeps HostEvent's defaults apart from its time.
    static HostEvent to_host_event(const clap::test::OutputList& out, std::size_t i) {
        const clap::clap_event_header& e = out.header(i);
        HostEvent h;
        h.time = e.time;
        if (e.type == clap::CLAP_EVENT_NOTE_ON || e.type == clap::CLAP_EVENT_NOTE_OFF) {
            h.kind =
                e.type == clap::CLAP_EVENT_NOTE_ON ? HostEventKind::NoteOn : HostEventKind::NoteOff;
            const auto* note = out.as<clap::clap_event_note>(i);
            h.port = note->port_index;
            h.channel = note->channel;
            h.key = note->key;
            h.note_id = note->note_id;
            // Goes back through the lib conversions so it can be compared with the velocity byte
            // of the MIDI branch.
            const auto v = static_cast<float>(note->velocity);
            h.velocity = h.kind == HostEventKind::NoteOn ? lib::note_on_velocity(v)
                                                         : lib::note_off_velocity(v);
        } else if (e.type == clap::CLAP_EVENT_MIDI) {
            h.as_midi = true;
            const auto* message = out.as<clap::clap_event_midi>(i);
            const std::uint8_t* midi = message->data;
            const int status = midi[0] & 0xF0;
            h.port = message->port_index;
            h.channel = midi[0] & 0x0F;
            if (status == 0x90 || status == 0x80) {
                // By MIDI convention a note-on with velocity 0 is a note-off.
                h.kind =
                    status == 0x90 && midi[2] > 0 ? HostEventKind::NoteOn : HostEventKind::NoteOff;
                h.key = midi[1];
                h.velocity = midi[2];
            } else if (status == 0xE0) {
                h.kind = HostEventKind::Bend;
                // The 14-bit bend comes low seven bits first: bytes 0 and 64 give 64 x 128 = 8192,
                // the centre.
                h.bend = midi[1] | (midi[2] << 7);
            }
        }
        return h;
    }

    // Declared before plugin_, which is built over it: the host is constructed first and destroyed
    // last.
    clap::test::TestHost host_;
    clap::test::Instance plugin_;
    clap::test::InputList in_;
    clap::test::OutputList out_;
};

class Vst3Driver final : public FaceDriver {
public:
    const char* name() const override { return "VST3"; }
    // Nothing to choose here, as the channel count is passed on by activate_only().
    bool choose_layout(std::uint32_t) override { return true; }
    bool activate_only(double rate, std::uint32_t max_block, std::uint32_t channels) override {
        return plugin_.activate(rate, static_cast<std::int32_t>(max_block), channels);
    }
    bool deactivate() override { return plugin_.component->setActive(false) == kResultOk; }
    bool set_processing(bool on) override {
        return plugin_.processor->setProcessing(on) == kResultOk;
    }
    void automate(lib::ParamIndex param, double normalized, std::uint32_t time) override {
        // VST3 values are normalized already, so no scaling is needed.
        changes_.add(host::host_param(param).id, static_cast<int32>(time), normalized);
    }
    // Note input is not driven on this face; false lets the caller tell that nothing was queued.
    bool send_note(int, int, int, std::uint32_t, bool) override { return false; }
    BlockStatus run(tests::AudioBuffers& buffers, std::uint32_t n, bool silent,
                    InputLists lists) override {
        events_.clear();
        changes_.flush_seen = {};
        events_.flush_seen = {};
        std::uint64_t out_silence = 0;
        // VST3 silence flags hold one bit per channel. Only bit 0, the first channel, is set on
        // the way in and tested on the way out.
        const tresult status = plugin_.process(buffers, static_cast<std::int32_t>(n),
                                               lists == InputLists::Given ? &changes_ : nullptr,
                                               &events_, silent ? 1 : 0, &out_silence);
        changes_.clear();
        BlockStatus r;
        r.flush_seen = changes_.flush_seen;
        r.flush_seen += events_.flush_seen;
        r.error = status != kResultOk;
        r.output_flagged_silent = (out_silence & 1) != 0;
        return r;
    }
    void flush() override {
        events_.clear();
        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        // A process call with zero samples and no buffers is how a VST3 host delivers parameter
        // changes without audio.
        data.numSamples = 0;
        data.inputParameterChanges = &changes_;
        data.outputEvents = &events_;
        plugin_.processor->process(data);
        changes_.clear();
    }
    std::size_t event_count() const override { return events_.events.size(); }
    HostEvent event(std::size_t i) const override { return to_host_event(events_.events[i]); }
    // VST3 has no reset call of its own, so processing is switched off and on again. It ends
    // switched on, whatever the state before.
    void reset() override {
        plugin_.processor->setProcessing(false);
        plugin_.processor->setProcessing(true);
    }
    // Talks to the controller directly and queues nothing in changes_; use automate() to send a
    // value with a block.
    bool main_set(lib::ParamIndex param, double normalized) override {
        return plugin_.controller->setParamNormalized(host::host_param(param).id, normalized) ==
               kResultOk;
    }
    bool main_get(lib::ParamIndex param, double& normalized) override {
        normalized = plugin_.controller->getParamNormalized(host::host_param(param).id);
        return true;
    }
    bool text_round_trip(lib::ParamIndex param) override {
        Vst::IEditController* controller = plugin_.controller;
        const Vst::ParamID id = host::host_param(param).id;
        Vst::String128 text{};
        Vst::ParamValue v = controller->getParamNormalized(id);
        return controller->getParamStringByValue(id, v, text) == kResultOk &&
               controller->getParamValueByString(id, text, v) == kResultOk;
    }
    bool save_state(std::string& out) override { return plugin_.save(out); }
    bool load_state(const std::string& bytes, std::size_t max_read) override {
        // Clamped before narrowing: a "no limit" of SIZE_MAX would otherwise turn into -1.
        return plugin_.load(bytes, static_cast<std::int32_t>(std::min<std::size_t>(
                                       max_read, static_cast<std::size_t>(INT32_MAX))));
    }
    std::uint32_t tail() override { return plugin_.processor->getTailSamples(); }
    int tail_changes() const override { return 0; }
    lib::ParameterGestures& editor_gestures() override { return plugin_.instance().gestures(); }
    void forward_performed_edits(tests::ParamMailbox* to) override {
        plugin_.handler.forward_to(to, *plugin_.controller);
    }
    std::optional<int> performed_edits() const override { return plugin_.handler.performs.load(); }

private:
    static HostEvent to_host_event(const Vst::Event& e) {
        HostEvent h;
        h.time = static_cast<std::uint32_t>(e.sampleOffset);
        h.port = e.busIndex;
        if (e.type == Vst::Event::kNoteOnEvent) {
            h.kind = HostEventKind::NoteOn;
            h.channel = e.noteOn.channel;
            h.key = e.noteOn.pitch;
            h.note_id = e.noteOn.noteId;
            h.velocity = lib::note_on_velocity(e.noteOn.velocity);
        } else if (e.type == Vst::Event::kNoteOffEvent) {
            h.kind = HostEventKind::NoteOff;
            h.channel = e.noteOff.channel;
            h.key = e.noteOff.pitch;
            h.note_id = e.noteOff.noteId;
            h.velocity = lib::note_off_velocity(e.noteOff.velocity);
        } else if (e.type == Vst::Event::kLegacyMIDICCOutEvent &&
                   e.midiCCOut.controlNumber == Vst::kPitchBend) {
            h.kind = HostEventKind::Bend;
            h.channel = e.midiCCOut.channel;
            h.bend = (e.midiCCOut.value & 0x7F) | ((e.midiCCOut.value2 & 0x7F) << 7);
        }
        return h;
    }

    Vst3Plugin plugin_;
    tests::ParamChanges changes_;
    tests::EventList events_;
};

} // namespace

// Runs one mono block and copies its events out, because the next run() clears the driver's own
// list. The n samples must fit the channel buffer of mono_. The result's vector grows only after
// run() has returned, outside the plug-in's processing call.
BlockResult FaceDriver::process(const float* in, std::uint32_t n, bool silent) {
    std::copy(in, in + n, mono_.in(0));
    const BlockStatus status = run(mono_, n, silent);
    BlockResult r;
    r.error = status.error;
    r.may_sleep_when_quiet = status.may_sleep_when_quiet;
    r.output_flagged_silent = status.output_flagged_silent;
    for (std::size_t i = 0; i < event_count(); ++i) {
        r.events.push_back(event(i));
    }
    return r;
}

std::unique_ptr<FaceDriver> make_clap_driver(std::optional<std::uint32_t> note_dialects) {
    return std::make_unique<ClapDriver>(note_dialects);
}

std::unique_ptr<FaceDriver> make_vst3_driver() {
    return std::make_unique<Vst3Driver>();
}

std::vector<std::unique_ptr<FaceDriver>> both_faces() {
    std::vector<std::unique_ptr<FaceDriver>> faces;
    faces.push_back(make_clap_driver());
    faces.push_back(make_vst3_driver());
    return faces;
}

// Lambdas are needed because a default argument is not part of a function's type: make_clap_driver
// itself cannot be called through a pointer taking none. Each call builds a fresh driver with its
// own plug-in instance.
const std::array<Face, 2> FACES = {{
    {"Clap", [] { return make_clap_driver(); }},
    {"Vst3", [] { return make_vst3_driver(); }},
}};

} // namespace hummerlin::abi_test
