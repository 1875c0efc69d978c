// Processing as a host drives it: a sung note coming out at its sample, block splitting at
// transport events, pass-through, hostile arguments and calls in the wrong order.

#include "clap_test_kit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <thread>

namespace hummerlin::host::clap::test {
namespace {

// Feeds audio and events to plug-in instances block by block and checks the status, the notes and
// the output samples of each call. The timing tests rely on one known signal: a sine whose note
// starts at a fixed sample, so the expected event time is that sample minus the start of the
// block. Later tests cover pass-through, calls out of order, malformed buffers and events, and
// processing on a second thread. An instance has to be activated before it processes, and its
// layout is selected before that.
constexpr double RATE = 48000.0;
// A steady 440 Hz sine at 0.5 starts note 69 at velocity 119 when the sixth 512-sample hop
// completes, i.e. on sample 6 * 512 - 1 of the signal.
constexpr std::uint32_t ONSET = 6 * 512 - 1;
constexpr double VELOCITY = 119.0 / 127.0;

// inst keeps to the host it is built with, so host is declared first and destroyed last.
struct ClapProcess : ::testing::Test {
    TestHost host;
    Instance inst{host};
};

TEST_F(ClapProcess, NoteOnArrivesAtItsSampleInAnyBlockSize) {
    // The sizes put the onset, sample 3071, at different places: with 64 it is the last frame of
    // the block at 3008, with 300 frame 71 of the block at 3000, and with 4096 everything comes in
    // one call.
    for (const std::uint32_t block : {64u, 300u, 512u, 1000u, 4096u}) {
        // Hops are counted from activation, so each block size needs an instance that has heard
        // nothing yet.
        Instance fresh(host);
        ASSERT_TRUE(fresh.activate(RATE, 4096));
        std::vector<float> signal = sine(8 * 512, 440.0, RATE);
        // Events are copied, because the output list they point into ends with its block.
        std::vector<std::pair<std::uint32_t, clap_event_note>> seen; // absolute sample, event
        for (std::uint32_t start = 0; start < signal.size(); start += block) {
            // The last block is cut to what is left: with 300 it has 4096 - 13 * 300 = 196 frames.
            const auto n = std::min<std::uint32_t>(block, signal.size() - start);
            OutputList out;
            const clap_process_status status =
                fresh.process(n, {signal.data() + start}, {signal.data() + start}, nullptr, &out);
            for (const clap_event_note* e : out.notes()) {
                EXPECT_LT(e->header.time, n);
                seen.emplace_back(start + e->header.time, *e);
            }
            // Quiet may put the plug-in to sleep only while no note sounds.
            EXPECT_EQ(status,
                      seen.empty() ? CLAP_PROCESS_CONTINUE_IF_NOT_QUIET : CLAP_PROCESS_CONTINUE)
                << block;
        }
        ASSERT_EQ(seen.size(), 1u) << block;
        const clap_event_note& e = seen[0].second;
        EXPECT_EQ(seen[0].first, ONSET) << block;
        // A 16-byte header, 10 bytes of note id, port, channel and key, 6 of padding and an 8-byte
        // velocity make 40.
        EXPECT_EQ(e.header.size, 40u);
        EXPECT_EQ(e.header.space_id, CLAP_CORE_EVENT_SPACE_ID);
        EXPECT_EQ(e.header.type, CLAP_EVENT_NOTE_ON);
        EXPECT_EQ(e.header.flags, 0u);
        // In CLAP, -1 means that no note id is given, so a host matches by port, channel and key.
        EXPECT_EQ(e.note_id, -1);
        EXPECT_EQ(e.port_index, 0);
        EXPECT_EQ(e.channel, 0);
        EXPECT_EQ(e.key, 69);
        // 119/127 has no exact binary form. Narrowing the expected value to float and widening it
        // again gives the same rounding as a velocity held in single precision.
        EXPECT_DOUBLE_EQ(e.velocity, static_cast<double>(static_cast<float>(VELOCITY)));
    }
}

TEST_F(ClapProcess, NoteOffMatchesItsNoteOnInEveryFieldAHostMatchesBy) {
    ASSERT_TRUE(inst.activate(RATE, 4096));
    std::vector<float> signal = sine(8 * 512, 440.0, RATE);
    OutputList on;
    // One block of 4096 frames holds the onset at 3071, so the note starts in this call and is
    // still sounding when it returns.
    inst.process(4096, {signal.data()}, {signal.data()}, nullptr, &on);
    ASSERT_EQ(on.notes().size(), 1u);
    const clap_event_note note_on = *on.notes()[0];
    ASSERT_EQ(note_on.header.type, CLAP_EVENT_NOTE_ON);
    std::vector<clap_event_note> offs;
    std::vector<float> quiet(4096, 0.0f);
    // 12 * 4096 = 49152 frames, a little over one second at 48 kHz.
    for (int block = 0; block < 12; ++block) { // a second of silence ends the note
        OutputList out;
        inst.process(4096, {quiet.data()}, {quiet.data()}, nullptr, &out);
        for (const clap_event_note* e : out.notes()) {
            offs.push_back(*e);
        }
    }
    // Counted over all the silent blocks, so a note-off sent a second time would fail here.
    ASSERT_EQ(offs.size(), 1u);
    const clap_event_note& off = offs[0];
    EXPECT_EQ(off.header.type, CLAP_EVENT_NOTE_OFF);
    EXPECT_EQ(off.port_index, note_on.port_index);
    EXPECT_EQ(off.channel, note_on.channel);
    EXPECT_EQ(off.key, note_on.key);
    EXPECT_EQ(off.note_id, note_on.note_id);
}

TEST_F(ClapProcess, TransportInsideTheBlockShiftsTheTimingBase) {
    // The onset falls 110 samples into a 256-frame block with a transport change at 100: the
    // part after the change starts at 100, and the note comes out at 100 + 10.
    ASSERT_TRUE(inst.activate(RATE, 4096));
    // The lead takes 3071 - 110 = 2961 samples, which leaves the onset at index 110 of the 256
    // that follow.
    std::vector<float> signal = sine(ONSET - 110 + 256, 440.0, RATE);
    const std::uint32_t lead = ONSET - 110;
    ASSERT_EQ(inst.process(lead, {signal.data()}, {signal.data()}),
              CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    InputList ev;
    ev.add(transport_at(100));
    ev.add(param_value(SPLIT, 0.5, 120)); // read in the second part; no further split
    OutputList out;
    // The first call worked in place on the lead alone, so the samples from here on are still the
    // original sine.
    float* block = signal.data() + lead;
    ASSERT_EQ(inst.process(256, {block}, {block}, &ev, &out), CLAP_PROCESS_CONTINUE);
    const auto notes = out.notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->header.time, 110u);
    EXPECT_EQ(notes[0]->key, 69);
    EXPECT_DOUBLE_EQ(inst.value(SPLIT), 0.5);
}

TEST_F(ClapProcess, TransportAtTheStartOrPastTheEndDoesNotSplit) {
    // 0 would make an empty first part, 256 is one past the last frame and 100000 lies far
    // outside. In each case the note must stay at 110, as in a block without the event.
    for (const std::uint32_t at : {0u, 256u, 100000u}) {
        Instance fresh(host);
        ASSERT_TRUE(fresh.activate(RATE, 4096));
        std::vector<float> signal = sine(ONSET - 110 + 256, 440.0, RATE);
        const std::uint32_t lead = ONSET - 110;
        fresh.process(lead, {signal.data()}, {signal.data()});
        InputList ev;
        ev.add(transport_at(at));
        OutputList out;
        float* block = signal.data() + lead;
        ASSERT_EQ(fresh.process(256, {block}, {block}, &ev, &out), CLAP_PROCESS_CONTINUE);
        ASSERT_EQ(out.notes().size(), 1u) << at;
        EXPECT_EQ(out.notes()[0]->header.time, 110u) << at;
    }
}

TEST_F(ClapProcess, PassThroughAndSilenceInAndOutOfPlace) {
    // CLAP allows a change of port layout only while the plug-in is inactive, so this comes before
    // activate.
    ASSERT_TRUE(inst.ports_config->select(inst.p, 1)); // stereo
    ASSERT_TRUE(inst.activate(RATE, 512));
    // Two frequencies, so that swapped channels would show.
    const std::vector<float> l = sine(128, 440.0, RATE), r = sine(128, 660.0, RATE);
    for (const bool thru : {false, true}) {
        InputList ev;
        ev.add(param_value(THRU, thru ? 1.0 : 0.0));
        // The outputs start at 3, a value neither silence nor the sine contains, so samples left
        // unwritten are caught.
        std::vector<float> in_l = l, in_r = r, out_l(128, 3.0f), out_r(128, 3.0f);
        inst.process(128, {in_l.data(), in_r.data()}, {out_l.data(), out_r.data()}, &ev);
        EXPECT_EQ(out_l, thru ? l : std::vector<float>(128, 0.0f));
        EXPECT_EQ(out_r, thru ? r : std::vector<float>(128, 0.0f));
        EXPECT_EQ(in_l, l); // separate input buffers are read, never written
        std::vector<float> same_l = l, same_r = r;
        // No events here: the call relies on THRU keeping the value set by the call before.
        inst.process(128, {same_l.data(), same_r.data()}, {same_l.data(), same_r.data()});
        EXPECT_EQ(same_l, thru ? l : std::vector<float>(128, 0.0f));
    }
}

// A host may hand over more channels than the layout has. The extra one must come out silent even
// with pass-through on, both when its output holds stale data and when, in place, it still holds
// the input.
TEST_F(ClapProcess, ChannelsBeyondTheMonoLayoutAreSilenced) {
    ASSERT_TRUE(inst.activate(RATE, 512)); // the mono layout, handed two channels
    const std::vector<float> l = sine(128, 440.0, RATE), r = sine(128, 660.0, RATE);
    const std::vector<float> silence(128, 0.0f);
    for (const bool thru : {false, true}) {
        InputList ev;
        ev.add(param_value(THRU, thru ? 1.0 : 0.0));
        std::vector<float> in_l = l, in_r = r, out_l(128, 3.0f), out_r(128, 3.0f);
        inst.process(128, {in_l.data(), in_r.data()}, {out_l.data(), out_r.data()}, &ev);
        EXPECT_EQ(out_l, thru ? l : silence) << thru;
        EXPECT_EQ(out_r, silence) << "separate buffers, pass-through " << thru;
        std::vector<float> same_l = l, same_r = r;
        inst.process(128, {same_l.data(), same_r.data()}, {same_l.data(), same_r.data()});
        EXPECT_EQ(same_l, thru ? l : silence) << thru;
        EXPECT_EQ(same_r, silence) << "in place, pass-through " << thru;
    }
}

TEST_F(ClapProcess, ProcessBeforeActivateIsAnErrorAndTouchesNothing) {
    std::vector<float> in = sine(256, 440.0, RATE), out(256, 5.0f);
    OutputList events;
    InputList ev;
    ev.add(param_value(GATE, 0.0));
    EXPECT_EQ(inst.process(256, {in.data()}, {out.data()}, &ev, &events), CLAP_PROCESS_ERROR);
    // The fill value must survive: a refused call doesn't even write silence.
    EXPECT_EQ(out, std::vector<float>(256, 5.0f));
    EXPECT_EQ(events.size(), 0u);
    // The event in the refused block is dropped too, so the gate keeps its default of 25/60.
    EXPECT_NEAR(inst.value(GATE), 25.0 / 60.0, 1e-6);
    EXPECT_EQ(inst.p->process(inst.p, nullptr), CLAP_PROCESS_ERROR);
    EXPECT_EQ(inst.p->process(nullptr, nullptr), CLAP_PROCESS_ERROR);
}

TEST_F(ClapProcess, LifecycleInTheWrongOrder) {
    const clap_plugin* p = inst.p;
    // None of these calls may change anything on an inactive instance; the valid activate below
    // still has to succeed.
    EXPECT_FALSE(p->start_processing(p)); // not active
    p->stop_processing(p);
    p->deactivate(p);
    p->reset(p);
    // 1e300 is finite and positive, so checking for those two alone would let it through.
    for (const double bad :
         {0.0, -48000.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e300}) {
        EXPECT_FALSE(p->activate(p, bad, 1, 512)) << bad;
    }
    EXPECT_TRUE(p->activate(p, RATE, 1, 512));
    // The second call is refused and the first activation stays in force, as start_processing
    // shows.
    EXPECT_FALSE(p->activate(p, RATE, 1, 512)); // twice
    EXPECT_TRUE(p->start_processing(p));
    p->reset(p);
    // Deactivates without stop_processing first, which the plug-in has to tolerate.
    p->deactivate(p);
    p->deactivate(p); // twice
    std::vector<float> buf(64, 0.0f);
    EXPECT_EQ(inst.process(64, {buf.data()}, {buf.data()}), CLAP_PROCESS_ERROR);
    // A deactivated instance can be activated again, at another rate as well.
    EXPECT_TRUE(p->activate(p, 44100.0, 1, 512));
    EXPECT_EQ(inst.process(64, {buf.data()}, {buf.data()}), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);

    TestHost other;
    Instance uninitialised(other, false);
    EXPECT_FALSE(uninitialised.p->activate(uninitialised.p, RATE, 1, 512));
    EXPECT_FALSE(p->init(nullptr));
    p->destroy(nullptr);
}

TEST_F(ClapProcess, HostileBuffersAndEvents) {
    ASSERT_TRUE(inst.ports_config->select(inst.p, 1)); // stereo layout, hosts may still give less
    ASSERT_TRUE(inst.activate(RATE, 1024));
    const clap_plugin* p = inst.p;
    std::vector<float> a(512, 0.25f), b(512, 0.25f);

    // Each case describes one audio buffer, with the port counts set apart from it so that counts
    // and pointers can disagree.
    struct Case {
        const char* name;
        std::uint32_t frames;
        std::uint32_t in_count, out_count;
        bool null_arrays;
        bool null_channel;
        std::uint32_t channels;
    };
    const Case cases[] = {
        {"0 frames, no buffers", 0, 0, 0, true, false, 0},
        {"frames, no ports", 512, 0, 0, true, false, 0},
        {"null data32", 512, 1, 1, true, false, 2},
        {"one channel for a stereo layout", 512, 1, 1, false, false, 1},
        {"null channel pointer", 512, 1, 1, false, true, 2},
        {"0 channels", 512, 1, 1, false, false, 0},
        {"0 frames with buffers", 0, 1, 1, false, false, 2},
    };
    for (const Case& c : cases) {
        // null_channel empties only the second pointer, so the first channel stays usable.
        float* ch[2] = {a.data(), c.null_channel ? nullptr : b.data()};
        clap_audio_buffer buf{c.null_arrays ? nullptr : ch, nullptr, c.channels, 0, 0};
        clap_process proc{};
        proc.frames_count = c.frames;
        // Both sides get the same buffer, and it is set even where the port count is 0: there the
        // count has to win over the pointer.
        proc.audio_inputs = &buf;
        proc.audio_outputs = &buf;
        proc.audio_inputs_count = c.in_count;
        proc.audio_outputs_count = c.out_count;
        EXPECT_EQ(p->process(p, &proc), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET) << c.name;
        // The reverse disagreement: the counts stay as they were, but the port arrays are gone.
        proc.audio_inputs = nullptr;
        proc.audio_outputs = nullptr;
        EXPECT_EQ(p->process(p, &proc), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET) << c.name;
    }

    // Malformed and foreign events change nothing; an empty list without functions is empty.
    InputList ev;
    // Each gate event below asks for a value other than the default, so if one got through, the
    // check after the call would see it.
    auto short_value = param_value(GATE, 0.0);
    short_value.header.size = 20; // shorter than a value event
    ev.add(short_value);
    auto tiny = param_value(GATE, 0.0);
    tiny.header.size = 4; // shorter than a header
    ev.add(tiny);
    auto foreign = param_value(GATE, 0.0);
    foreign.header.space_id = 7;
    ev.add(foreign);
    auto unknown_type = param_value(GATE, 0.0);
    unknown_type.header.type = 200;
    ev.add(unknown_type);
    ev.add(param_value(GATE, std::nan("")));
    ev.add(param_value(GATE, std::numeric_limits<double>::infinity()));
    ev.add(param_mod(GATE, std::nan("")));
    // An id that no parameter has.
    ev.add(param_value(12345, 1.0));
    auto short_transport = transport_at(100);
    short_transport.header.size = 30;
    ev.add(short_transport);
    ev.add_null();
    // Every other field is valid, so the port index alone has to rule this note out.
    clap_event_note note_in{}; // for a note input port that does not exist
    note_in.header = {sizeof(note_in), 3, 0, CLAP_EVENT_NOTE_ON, 0};
    note_in.port_index = 1;
    note_in.key = 60;
    note_in.velocity = 1.0;
    ev.add(note_in);
    OutputList out;
    EXPECT_EQ(inst.process(512, {a.data()}, {a.data()}, &ev, &out),
              CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    EXPECT_NEAR(inst.value(GATE), 25.0 / 60.0, 1e-6);
    EXPECT_EQ(out.size(), 0u);

    // The lists exist but their function pointers are null, so both must be checked before they
    // are called.
    clap_input_events hollow{nullptr, nullptr, nullptr};
    clap_output_events no_push{nullptr, nullptr};
    clap_process proc{};
    proc.frames_count = 16;
    proc.in_events = &hollow;
    proc.out_events = &no_push;
    EXPECT_EQ(p->process(p, &proc), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
}

TEST_F(ClapProcess, OddRatesRandomBlocksAndAnotherThread) {
    // Neither the lowest nor the highest rate is a whole number, so nothing may depend on an
    // integer rate.
    for (const double rate : {1234.5678, 22050.0, 1234567.8}) {
        Instance fresh(host);
        ASSERT_TRUE(fresh.activate(rate, 8192)) << rate;
        // Activation happens on the main thread and processing on this one, as in a CLAP host with
        // its own audio thread.
        std::thread audio([&] {
            // The fixed seed, set anew for each rate, gives the same block sizes on every run with
            // the same library.
            std::mt19937 rng(42);
            std::uniform_int_distribution<std::uint32_t> size(0, 8191);
            std::vector<float> buf = sine(8192, 440.0, rate);
            for (int i = 0; i < 300; ++i) {
                const std::uint32_t n = size(rng);
                OutputList out;
                const clap_process_status status =
                    fresh.process(n, {buf.data()}, {buf.data()}, nullptr, &out);
                // A fatal assertion returns from the lambda only, so the thread ends early and the
                // join below still works.
                ASSERT_TRUE(status == CLAP_PROCESS_CONTINUE ||
                            status == CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
                for (std::size_t k = 0; k < out.size(); ++k) {
                    // For an empty block the bound becomes 1, which admits an event at time 0.
                    EXPECT_LT(out.header(k).time, std::max(n, 1u));
                }
            }
        });
        // The thread uses fresh and rate by reference, so it must finish before the loop body
        // ends.
        audio.join();
    }
}

} // namespace
} // namespace hummerlin::host::clap::test
