// MIDI thru as a host sees it: what it sends to the note input port comes back on the note
// output in its order and at its time, merged with the detected notes, in the dialect the host
// takes; keys both sources sound keep alternating note-ons and note-offs; a full queue drops
// new events but never the note-off of a note passed on; a reset ends the passed notes.

#include "clap_test_kit.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hummerlin::host::clap::test {
namespace {

constexpr double RATE = 48000.0;
// A steady 440 Hz sine at 0.5 starts note 69 (0x45) at velocity 119 (0x77) on this sample.
constexpr std::uint32_t ONSET = 6 * 512 - 1;

constexpr std::uint32_t CLAP_ONLY = CLAP_NOTE_DIALECT_CLAP;
constexpr std::uint32_t MIDI_ONLY = CLAP_NOTE_DIALECT_MIDI;
constexpr std::uint32_t BOTH = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;

clap_event_note note(std::uint16_t type, std::uint32_t time, int channel, int key, double velocity,
                     std::int32_t note_id = -1, std::int16_t port = 0) {
    clap_event_note e{};
    e.header = {sizeof(e), time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    e.note_id = note_id;
    e.port_index = port;
    e.channel = static_cast<std::int16_t>(channel);
    e.key = static_cast<std::int16_t>(key);
    e.velocity = velocity;
    return e;
}

clap_event_midi midi(std::uint32_t time, std::uint8_t status, std::uint8_t a, std::uint8_t b,
                     std::uint16_t port = 0) {
    clap_event_midi e{};
    e.header = {sizeof(e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
    e.port_index = port;
    e.data[0] = status;
    e.data[1] = a;
    e.data[2] = b;
    return e;
}

/// Every event the host received, one line each: time, then what it is.
std::vector<std::string> stream(const OutputList& out) {
    std::vector<std::string> lines;
    char buf[96];
    for (std::size_t i = 0; i < out.size(); ++i) {
        const clap_event_header& h = out.header(i);
        if (h.type == CLAP_EVENT_MIDI) {
            const auto* m = out.as<clap_event_midi>(i);
            EXPECT_EQ(h.size, sizeof(clap_event_midi));
            EXPECT_EQ(m->port_index, 0);
            std::snprintf(buf, sizeof buf, "%u midi %02x %02x %02x", h.time, m->data[0], m->data[1],
                          m->data[2]);
        } else if (h.type == CLAP_EVENT_NOTE_ON || h.type == CLAP_EVENT_NOTE_OFF) {
            const auto* n = out.as<clap_event_note>(i);
            EXPECT_EQ(h.size, sizeof(clap_event_note));
            EXPECT_EQ(n->port_index, 0);
            std::snprintf(buf, sizeof buf, "%u %s c%d k%d v%.3f id%d", h.time,
                          h.type == CLAP_EVENT_NOTE_ON ? "on" : "off", n->channel, n->key,
                          n->velocity, n->note_id);
        } else if (h.type == CLAP_EVENT_NOTE_EXPRESSION) {
            const auto* x = out.as<clap_event_note_expression>(i);
            std::snprintf(buf, sizeof buf, "%u expression %d c%d k%d %.2f", h.time,
                          x->expression_id, x->channel, x->key, x->value);
        } else {
            std::snprintf(buf, sizeof buf, "%u type %u", h.time, h.type);
        }
        lines.emplace_back(buf);
    }
    return lines;
}

/// On every channel and key: note-ons and note-offs alternate, starting with a note-on; the
/// keys still sounding at the end.
std::size_t check_alternation(const std::vector<std::pair<int, bool>>& key_events) {
    std::map<int, bool> sounding;
    for (const auto& [key, on] : key_events) {
        EXPECT_NE(sounding[key], on)
            << (on ? "a second note-on for " : "a stray note-off for ") << key;
        sounding[key] = on;
    }
    std::size_t left = 0;
    for (const auto& [key, on] : sounding) {
        left += on;
    }
    return left;
}

/// The channel * 128 + key and on/off of every note event, either dialect.
std::vector<std::pair<int, bool>> key_events(const OutputList& out) {
    std::vector<std::pair<int, bool>> keys;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const clap_event_header& h = out.header(i);
        if (h.type == CLAP_EVENT_MIDI) {
            const std::uint8_t* d = out.as<clap_event_midi>(i)->data;
            if ((d[0] & 0xE0) == 0x80) {
                keys.emplace_back((d[0] & 0x0F) * 128 + d[1], (d[0] & 0xF0) == 0x90 && d[2] > 0);
            }
        } else if (h.type == CLAP_EVENT_NOTE_ON || h.type == CLAP_EVENT_NOTE_OFF) {
            const auto* n = out.as<clap_event_note>(i);
            keys.emplace_back(n->channel * 128 + n->key, h.type == CLAP_EVENT_NOTE_ON);
        }
    }
    return keys;
}

/// A host with the given note dialects and an active instance, the sine that makes the
/// detected note, and the blocks' event lists.
struct Thru {
    explicit Thru(std::optional<std::uint32_t> dialects) : host(true, dialects) {
        EXPECT_TRUE(inst.activate(RATE, 4096));
    }
    /// `n` frames of silence or of the sine, with `in` as the events.
    clap_process_status run(std::uint32_t n, bool tone = false) {
        out.clear();
        std::vector<float> buf =
            tone ? std::vector<float>(signal.begin() + played, signal.begin() + played + n)
                 : std::vector<float>(n, 0.0f);
        played += tone ? n : 0;
        const clap_process_status s = inst.process(n, {buf.data()}, {buf.data()}, &in, &out);
        in.clear();
        return s;
    }
    TestHost host;
    Instance inst{host};
    InputList in;
    OutputList out;
    std::vector<float> signal = sine(16 * 512, 440.0, RATE);
    std::size_t played = 0;
};

TEST(ClapThru, EachDialectSetGetsTheEventsItTakes) {
    struct Case {
        const char* name;
        std::optional<std::uint32_t> dialects;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> unchanged = {
        "5 on c0 k60 v0.500 id7", "10 midi 91 3e 64",         "12 expression 3 c0 k60 0.30",
        "20 midi b0 07 5a",       "30 off c0 k60 v0.250 id7", "40 midi 91 3e 00",
        "50 midi e0 00 40",
    };
    const Case cases[] = {
        {"CLAP and MIDI", BOTH, unchanged},
        {"not said", std::nullopt, unchanged},
        // The velocity bytes of the detected notes: x 127, rounded half away from zero.
        {"MIDI only",
         MIDI_ONLY,
         {"5 midi 90 3c 40", "10 midi 91 3e 64", "20 midi b0 07 5a", "30 midi 80 3c 20",
          "40 midi 91 3e 00", "50 midi e0 00 40"}},
        {"CLAP only",
         CLAP_ONLY,
         {"5 on c0 k60 v0.500 id7", "10 on c1 k62 v0.787 id-1", "12 expression 3 c0 k60 0.30",
          "30 off c0 k60 v0.250 id7", "40 off c1 k62 v0.000 id-1"}},
        {"neither", 0u, {}},
    };
    for (const Case& c : cases) {
        Thru t(c.dialects);
        t.in.add(note(CLAP_EVENT_NOTE_ON, 5, 0, 60, 0.5, 7));
        t.in.add(midi(10, 0x91, 62, 100));
        clap_event_note_expression x{};
        x.header = {sizeof(x), 12, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_EXPRESSION, 0};
        x.expression_id = 3;
        x.note_id = 7;
        x.key = 60;
        x.value = 0.3;
        t.in.add(x);
        t.in.add(midi(20, 0xB0, 7, 90));
        t.in.add(note(CLAP_EVENT_NOTE_OFF, 30, 0, 60, 0.25, 7));
        t.in.add(midi(40, 0x91, 62, 0));
        t.in.add(midi(50, 0xE0, 0, 64));
        t.run(64);
        EXPECT_EQ(stream(t.out), c.expected) << c.name;
        EXPECT_EQ(t.out.dropped(), 0u) << c.name;
        // Nothing sent: the output is what it was without the port.
        t.run(64);
        EXPECT_TRUE(stream(t.out).empty()) << c.name;
    }
}

TEST(ClapThru, InterleavesWithTheDetectedNoteByTime) {
    // The block holding the onset (at frame 31 of it) also carries thru events before, at and
    // after that frame: they go out in time order, the thru event first at the same time.
    struct Case {
        std::uint32_t dialects;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {MIDI_ONLY,
         {"0 midi 90 30 50", "31 midi 90 32 5a", "31 midi 90 45 77", "40 midi 80 30 00",
          "63 midi b0 01 10"}},
        {CLAP_ONLY,
         {"0 on c0 k48 v0.630 id-1", "31 on c0 k50 v0.709 id-1", "31 on c0 k69 v0.937 id-1",
          "40 off c0 k48 v0.000 id-1"}},
    };
    for (const Case& c : cases) {
        Thru t(c.dialects);
        ASSERT_EQ(t.run(ONSET - 31, true), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
        t.in.add(midi(0, 0x90, 48, 80));
        t.in.add(midi(31, 0x90, 50, 90));
        t.in.add(midi(40, 0x80, 48, 0));
        t.in.add(midi(100, 0xB0, 1, 16)); // past the block: on its last frame
        EXPECT_EQ(t.run(64, true), CLAP_PROCESS_CONTINUE);
        EXPECT_EQ(stream(t.out), c.expected) << c.dialects;
    }
}

TEST(ClapThru, KeysBothSourcesSoundAlternate) {
    // Thru before the detected note on its key (69): the detected note-on ends the thru note
    // first, and the host's later note-off for it is not sent. Then the other way round: a
    // thru note-on ends the detected note, whose own note-off is then not sent.
    for (const std::uint32_t dialects : {MIDI_ONLY, CLAP_ONLY}) {
        Thru t(dialects);
        std::vector<std::pair<int, bool>> all;
        std::vector<std::string> lines;
        auto collect = [&] {
            const auto k = key_events(t.out);
            all.insert(all.end(), k.begin(), k.end());
            const auto s = stream(t.out);
            lines.insert(lines.end(), s.begin(), s.end());
        };
        t.run(ONSET - 31, true);
        t.in.add(midi(10, 0x90, 69, 100));
        t.run(64, true);
        collect();
        if (dialects == MIDI_ONLY) {
            EXPECT_EQ(lines, (std::vector<std::string>{"10 midi 90 45 64", "31 midi 80 45 00",
                                                       "31 midi 90 45 77"}));
        }
        t.in.add(midi(5, 0x80, 69, 0)); // the host ends its note: already ended
        t.run(64, true);
        EXPECT_TRUE(key_events(t.out).empty());
        lines.clear();
        t.in.add(midi(5, 0x90, 69, 100)); // and starts it again while the tone sounds
        t.run(64, true);
        collect();
        if (dialects == MIDI_ONLY) {
            EXPECT_EQ(lines, (std::vector<std::string>{"5 midi 80 45 00", "5 midi 90 45 64"}));
        }
        // The tone stops: the detected note ends (not sent: the key is the host's now).
        for (int i = 0; i < 40; ++i) {
            t.run(256);
            collect();
        }
        t.in.add(midi(7, 0x80, 69, 0));
        t.run(64);
        collect();
        EXPECT_EQ(check_alternation(all), 0u) << dialects;
        EXPECT_EQ(all.size(), 6u) << dialects; // three notes, each with its note-off
    }
}

TEST(ClapThru, TwoNoteOnsOnOneKeyNeedTwoNoteOffs) {
    Thru t(MIDI_ONLY);
    t.in.add(midi(1, 0x90, 60, 100));
    t.in.add(midi(2, 0x90, 60, 90));
    t.in.add(midi(3, 0x80, 60, 0));
    t.run(64);
    EXPECT_EQ(stream(t.out),
              (std::vector<std::string>{"1 midi 90 3c 64", "2 midi 80 3c 00", "2 midi 90 3c 5a"}));
    EXPECT_EQ(t.run(64), CLAP_PROCESS_CONTINUE); // a passed note keeps the plug-in awake
    t.in.add(midi(4, 0x80, 60, 0));
    EXPECT_EQ(t.run(64), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    EXPECT_EQ(stream(t.out), std::vector<std::string>{"4 midi 80 3c 00"});
}

TEST(ClapThru, FullQueueDropsNewEventsButNeverANeededNoteOff) {
    // 1,024 events fit in a block, and every note-on keeps room for its note-off: of 600
    // note-ons on distinct keys the first 512 pass, and the note-off of the first still fits.
    for (const std::uint32_t dialects : {MIDI_ONLY, CLAP_ONLY}) {
        Thru t(dialects);
        auto key_of = [](int i) { return std::pair<int, int>{i / 128, i % 128}; };
        for (int i = 0; i < 600; ++i) {
            const auto [ch, key] = key_of(i);
            t.in.add(note(CLAP_EVENT_NOTE_ON, static_cast<std::uint32_t>(i / 10), ch, key, 0.5));
        }
        t.in.add(note(CLAP_EVENT_NOTE_OFF, 60, 0, 0, 0.0));
        t.in.add(midi(61, 0xB0, 7, 1)); // no room left beside the note-offs owed
        t.run(64);
        std::vector<std::pair<int, bool>> all = key_events(t.out);
        EXPECT_EQ(t.out.size(), 513u) << dialects;
        for (std::size_t i = 0; i < 512; ++i) {
            EXPECT_EQ(all[i], (std::pair<int, bool>{static_cast<int>(i), true}));
        }
        EXPECT_EQ(all[512], (std::pair<int, bool>{0, false}));
        // The host ends all 600: the 511 passed notes still sounding end, in order.
        for (int i = 0; i < 600; ++i) {
            const auto [ch, key] = key_of(i);
            t.in.add(note(CLAP_EVENT_NOTE_OFF, static_cast<std::uint32_t>(i / 10), ch, key, 0.0));
        }
        t.run(64);
        const auto offs = key_events(t.out);
        ASSERT_EQ(offs.size(), 511u) << dialects;
        EXPECT_EQ(offs.front(), (std::pair<int, bool>{1, false}));
        EXPECT_EQ(offs.back(), (std::pair<int, bool>{511, false}));
        all.insert(all.end(), offs.begin(), offs.end());
        EXPECT_EQ(check_alternation(all), 0u);
        // With nothing owed, a full block of other messages fits again (MIDI hosts take them).
        if (dialects == MIDI_ONLY) {
            for (std::uint32_t i = 0; i < InputList::MAX_EVENTS; ++i) {
                t.in.add(midi(i / 16, 0xB0, 7, static_cast<std::uint8_t>(i % 128)));
            }
            t.run(64);
            EXPECT_EQ(t.out.size(), InputList::MAX_EVENTS);
        }
    }
}

TEST(ClapThru, ResetAndReactivationEndThePassedNotes) {
    for (const bool reactivate : {false, true}) {
        Thru t(MIDI_ONLY);
        t.in.add(midi(3, 0x90, 60, 100));
        t.in.add(midi(4, 0x95, 61, 100));
        t.run(64);
        ASSERT_EQ(t.out.size(), 2u);
        if (reactivate) {
            t.inst.p->stop_processing(t.inst.p);
            t.inst.p->deactivate(t.inst.p);
            ASSERT_TRUE(t.inst.activate(RATE, 4096));
        } else {
            t.inst.p->reset(t.inst.p);
        }
        t.in.add(midi(9, 0x80, 60, 0)); // the host's note-off comes after: already ended
        EXPECT_EQ(t.run(64), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
        EXPECT_EQ(stream(t.out), (std::vector<std::string>{"0 midi 80 3c 00", "0 midi 85 3d 00"}))
            << reactivate;
    }
}

TEST(ClapThru, WildcardNoteOffsEndEveryMatchingKey) {
    Thru t(MIDI_ONLY);
    t.in.add(note(CLAP_EVENT_NOTE_ON, 0, 0, 60, 1.0));
    t.in.add(note(CLAP_EVENT_NOTE_ON, 0, 0, 62, 1.0));
    t.in.add(note(CLAP_EVENT_NOTE_ON, 0, 2, 60, 1.0));
    t.in.add(note(CLAP_EVENT_NOTE_OFF, 1, 0, -1, 0.0));    // every key of channel 0
    t.in.add(note(CLAP_EVENT_NOTE_CHOKE, 2, -1, 60, 0.0)); // key 60 of every channel
    t.run(64);
    EXPECT_EQ(stream(t.out),
              (std::vector<std::string>{"0 midi 90 3c 7f", "0 midi 90 3e 7f", "0 midi 92 3c 7f",
                                        "1 midi 80 3c 00", "1 midi 80 3e 00", "2 midi 82 3c 00"}));
}

TEST(ClapThru, MalformedEventsAreNotPassed) {
    Thru t(BOTH);
    t.in.add(note(CLAP_EVENT_NOTE_ON, 0, 0, 60, 1.0, -1, 1)); // a port that does not exist
    t.in.add(note(CLAP_EVENT_NOTE_ON, 0, 16, 60, 1.0));
    t.in.add(note(CLAP_EVENT_NOTE_ON, 0, 0, 128, 1.0));
    t.in.add(note(CLAP_EVENT_NOTE_ON, 0, -1, 60, 1.0));
    t.in.add(note(CLAP_EVENT_NOTE_ON, 0, 0, 60, std::nan("")));
    auto short_note = note(CLAP_EVENT_NOTE_ON, 0, 0, 60, 1.0);
    short_note.header.size = 30;
    t.in.add(short_note);
    auto foreign = note(CLAP_EVENT_NOTE_ON, 0, 0, 60, 1.0);
    foreign.header.space_id = 9;
    t.in.add(foreign);
    t.in.add(midi(0, 0x90, 60, 100, 1));
    t.in.add(midi(0, 0x3C, 60, 100)); // no status byte
    t.in.add(midi(0, 0x90, 0x80, 100));
    t.in.add(midi(0, 0xB0, 7, 0xFF));
    t.in.add(midi(0, 0xF0, 0x7E, 0x7F));                // SysEx travels as SysEx events
    t.in.add(note(CLAP_EVENT_NOTE_OFF, 0, 0, 61, 0.0)); // a note-off for a note never passed
    t.in.add_null();
    t.run(64);
    EXPECT_TRUE(stream(t.out).empty());
    EXPECT_EQ(t.run(64), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
}

} // namespace
} // namespace hummerlin::host::clap::test
