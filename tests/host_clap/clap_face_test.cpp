// The editor's side of the CLAP face, driven directly: gestures queue up, each asks the host
// for a flush, and go out first at the next delivery; MIDI events are timed and clamped.

#include "clap_test_kit.hpp"
#include "host/clap/clap_events.hpp"
#include "host/clap/clap_instance.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace hummerlin::host::clap::test {
namespace {

using lib::ParamIndex;

// A fresh host and instance for each test. The host is declared first because the instance is
// built with a pointer into it, and members are destroyed in reverse order.
struct ClapFace : ::testing::Test {
    TestHost host;
    ClapInstance inst{&host.host};
    void SetUp() override { ASSERT_TRUE(inst.init()); }
    // Reads a parameter through the params extension, as a host would. The result of get_value is
    // not checked, so -1 is what a test sees if the call leaves v unwritten.
    double value(clap_id id) {
        double v = -1;
        static_cast<const clap_plugin_params*>(
            inst.abi()->get_extension(inst.abi(), CLAP_EXT_PARAMS))
            ->get_value(inst.abi(), id, &v);
        return v;
    }
};

TEST_F(ClapFace, EditorDragGoesOutFirstInTheNextBlockInOrder) {
    ASSERT_TRUE(inst.activate(48000.0, 1, 512));
    const double before = value(SPLIT);
    inst.begin_edit(ParamIndex::Split);
    inst.set_normalized(ParamIndex::Split, 0.25f);
    inst.set_normalized(ParamIndex::Split, 0.5f);
    inst.end_edit(ParamIndex::Split);
    inst.set_normalized(ParamIndex::Octave, 0.75f);
    // One request for each call: a begin, two values, an end, and the Octave value that has no
    // gesture around it.
    EXPECT_EQ(host.flush_requests, 5);
    EXPECT_EQ(value(SPLIT), before); // takes effect when it reaches the host

    std::vector<float> buf(256, 0.0f);
    float* ch[] = {buf.data()};
    // One 32-bit channel, used below as both input and output, so the block is processed in place.
    clap_audio_buffer audio{ch, nullptr, 1, 0, 0};
    OutputList out;
    clap_process proc{};
    proc.frames_count = 256;
    proc.audio_inputs = &audio;
    proc.audio_outputs = &audio;
    proc.audio_inputs_count = proc.audio_outputs_count = 1;
    // The input event list stays null from the zero initialisation, so only the queued edits can
    // change a parameter in this block.
    proc.out_events = out.list();
    EXPECT_EQ(inst.process(proc), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);

    struct Expected {
        std::uint16_t type;
        std::uint32_t size;
        clap_id id;
        double value;
    };
    // Sizes are the 16-byte header plus the body: a gesture adds a 4-byte id, while a value event
    // is padded to 56 for its 8-byte pointer and double. Values go out in plain units, so Octave's
    // normalised 0.75 is sent as 3.0.
    const Expected expected[] = {
        {CLAP_EVENT_PARAM_GESTURE_BEGIN, 20, SPLIT, 0},
        {CLAP_EVENT_PARAM_VALUE, 56, SPLIT, 0.25},
        {CLAP_EVENT_PARAM_VALUE, 56, SPLIT, 0.5},
        {CLAP_EVENT_PARAM_GESTURE_END, 20, SPLIT, 0},
        {CLAP_EVENT_PARAM_VALUE, 56, OCTAVE, 3.0},
    };
    // Must stop the test on a mismatch, since the loop indexes expected by the output's size.
    ASSERT_EQ(out.size(), std::size(expected));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const clap_event_header& h = out.header(i);
        EXPECT_EQ(h.type, expected[i].type) << i;
        EXPECT_EQ(h.size, expected[i].size) << i;
        EXPECT_EQ(h.time, 0u);
        EXPECT_EQ(h.space_id, 0);
        EXPECT_EQ(h.flags, CLAP_EVENT_IS_LIVE);
        if (h.type == CLAP_EVENT_PARAM_VALUE) {
            const auto* v = out.as<clap_event_param_value>(i);
            EXPECT_EQ(v->param_id, expected[i].id);
            EXPECT_EQ(v->cookie, nullptr);
            // In CLAP, -1 is a wildcard, so the change applies to the whole parameter and not to
            // one note, port, channel or key.
            EXPECT_EQ(v->note_id, -1);
            EXPECT_EQ(v->port_index, -1);
            EXPECT_EQ(v->channel, -1);
            EXPECT_EQ(v->key, -1);
            EXPECT_DOUBLE_EQ(v->value, expected[i].value);
        } else {
            EXPECT_EQ(out.as<clap_event_param_gesture>(i)->param_id, expected[i].id);
        }
    }
    // Both Split values were applied in order, so the later one stands.
    EXPECT_DOUBLE_EQ(value(SPLIT), 0.5);
    EXPECT_DOUBLE_EQ(value(OCTAVE), 3.0);
}

TEST_F(ClapFace, FlushDeliversQueuedEventsAtTimeZeroWithoutActivation) {
    inst.begin_edit(ParamIndex::Gate);
    inst.set_normalized(ParamIndex::Gate, 1.0f);
    inst.end_edit(ParamIndex::Gate);
    // Timed at 300 to show that a flush, which has no block to place it in, sends it at time 0.
    inst.core().events().push({lib::MidiEventKind::NoteOff, 300, 0, 64, 0.0f, {}, 0.5f});
    inst.flush(nullptr, nullptr); // no list: everything waits
    EXPECT_NE(value(GATE), 1.0);
    OutputList out;
    inst.flush(nullptr, out.list());
    // The three edits and the note-off; the edits go first, which leaves the note at index 3.
    ASSERT_EQ(out.size(), 4u);
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out.header(i).time, 0u);
    }
    EXPECT_EQ(out.header(3).type, CLAP_EVENT_NOTE_OFF);
    EXPECT_EQ(value(GATE), 1.0);
    out.clear();
    inst.flush(nullptr, out.list());
    // Delivery empties the queues, so nothing is sent twice.
    EXPECT_EQ(out.size(), 0u);
}

TEST_F(ClapFace, FullGestureQueueDropsNewEvents) {
    for (std::size_t i = 0; i < GestureQueue::CAPACITY + 10; ++i) {
        inst.set_normalized(ParamIndex::Conf, 0.5f);
    }
    // A dropped event asks for no flush: the ten calls beyond the capacity leave the count where
    // it was.
    EXPECT_EQ(host.flush_requests, static_cast<int>(GestureQueue::CAPACITY));
    OutputList out;
    inst.flush(nullptr, out.list());
    EXPECT_EQ(out.size(), GestureQueue::CAPACITY);
    // Bad indexes and values from an editor never reach the queue.
    inst.begin_edit(static_cast<ParamIndex>(lib::PARAM_COUNT));
    inst.set_normalized(ParamIndex::Conf, std::nanf(""));
    // The flush above made room again, so an unchanged count means these calls were refused for
    // their index and their NaN, not for a full queue.
    EXPECT_EQ(host.flush_requests, static_cast<int>(GestureQueue::CAPACITY));
}

TEST_F(ClapFace, MidiEventTimesAreClampedToTheBlock) {
    struct Case {
        std::uint32_t start, frames, timing, expected;
    };
    // The time is start plus timing, held to the last frame: 100 + 10 gives 110, and 100 + 200
    // gives 255. With no frames it is 0, not frames - 1, which would wrap. In the last case a
    // 32-bit sum would wrap to 199, so 255 shows that the addition must not overflow.
    const Case cases[] = {
        {0, 256, 300, 255}, {100, 256, 10, 110}, {100, 256, 200, 255},
        {0, 0, 40, 0},      {0, 1, 0, 0},        {200, 256, 0xFFFFFFFFu, 255},
    };
    for (const Case& c : cases) {
        inst.core().events().push({lib::MidiEventKind::NoteOn, c.timing, 0, 60, 0.5f, {}, 0.5f});
        OutputList out;
        deliver_output(inst, out.list(), c.start, c.frames);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out.header(0).time, c.expected) << c.start << " " << c.timing;
        EXPECT_TRUE(inst.core().events().empty());
    }
    inst.core().events().push({lib::MidiEventKind::NoteOn, 0, 0, 60, 0.5f, {}, 0.5f});
    deliver_output(inst, nullptr, 0, 64); // no list: dropped, the queue does not grow
    EXPECT_TRUE(inst.core().events().empty());
}

TEST_F(ClapFace, NotesAndPitchBendAsHostsSeeThem) {
    struct Bend {
        float value;
        std::uint8_t lsb, msb;
    };
    // The value 0..1 maps to 14 bits, low seven first: 1.0 is 16383 (0x7F, 0x7F) and 0.5 is 8192
    // (0x00, 0x40). Values outside are clamped, and NaN gives 0.
    const Bend bends[] = {{1.0f, 0x7F, 0x7F}, {0.0f, 0x00, 0x00},  {0.5f, 0x00, 0x40},
                          {2.0f, 0x7F, 0x7F}, {-1.0f, 0x00, 0x00}, {std::nanf(""), 0x00, 0x00}};
    for (const Bend& b : bends) {
        inst.core().events().push({lib::MidiEventKind::PitchBend, 5, 0, 0, 0.0f, {}, b.value});
        OutputList out;
        deliver_output(inst, out.list(), 0, 64);
        ASSERT_EQ(out.size(), 1u);
        const auto* m = out.as<clap_event_midi>(0);
        EXPECT_EQ(m->header.size, 24u);
        EXPECT_EQ(m->header.type, CLAP_EVENT_MIDI);
        EXPECT_EQ(m->port_index, 0);
        // The pitch bend status byte on channel 0.
        EXPECT_EQ(m->data[0], 0xE0);
        EXPECT_EQ(m->data[1], b.lsb) << b.value;
        EXPECT_EQ(m->data[2], b.msb) << b.value;
    }
    inst.core().events().push({lib::MidiEventKind::NoteOn, 0, 0, 64, 0.25f, 17, 0.5f});
    OutputList out;
    deliver_output(inst, out.list(), 0, 64);
    const auto notes = out.notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->note_id, 17); // a voice id, when present, is the note id
    EXPECT_EQ(notes[0]->key, 64);
    EXPECT_EQ(notes[0]->velocity, 0.25);
}

TEST_F(ClapFace, FullThruQueueCountsWhatItDrops) {
    ASSERT_TRUE(inst.activate(48000.0, 1, 512));
    // Each note-on keeps room for its note-off: 512 of 600 fit in the 1,024 places.
    for (int i = 0; i < 600; ++i) {
        clap_event_note on{};
        on.header = {sizeof(on), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_ON, 0};
        // Moves to a new channel every 128 keys, so all 600 notes differ and none can count as a
        // repeat of another.
        on.channel = static_cast<std::int16_t>(i / 128);
        on.key = static_cast<std::int16_t>(i % 128);
        on.velocity = 1.0;
        inst.thru().admit(&on.header);
    }
    // The size counts the note-ons held, not the places reserved for their note-offs; the other
    // 600 - 512 = 88 are counted as dropped.
    EXPECT_EQ(inst.thru().size(), 512u);
    EXPECT_EQ(inst.thru().dropped(), 88u);
    deliver_output(inst, nullptr, 0, 64); // no list: the queue is emptied all the same
    EXPECT_EQ(inst.thru().size(), 0u);
}

} // namespace
} // namespace hummerlin::host::clap::test
