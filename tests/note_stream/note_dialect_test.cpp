// Notes in the dialect the CLAP host takes: CLAP note events where it takes them (or does not
// say), MIDI messages where it takes only MIDI, nothing on the note port where it takes
// neither. The same audio gives the same notes, at the same times and velocities, in each.

#include "face_driver.hpp"
#include "stream_ledger.hpp"

#include "lib/midi_bytes.hpp"
#include "lib/processor.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace hummerlin::abi_test {
namespace {

constexpr double RATE = 48000.0;
constexpr std::uint32_t BLOCK = 256;
constexpr std::uint32_t HOP = 512;

/// A plain tone, a rest long enough to end it, the tone again with a two-hop gap (a
/// re-articulation), and a last tone that a reset cuts.
std::vector<float> take() {
    std::vector<float> s;
    auto tone = [&](std::size_t hops, float amp) {
        for (std::size_t i = 0; i < hops * HOP; ++i) {
            s.push_back(amp * static_cast<float>(std::sin(2.0 * 3.141592653589793 * 440.0 *
                                                          static_cast<double>(i) / RATE)));
        }
    };
    auto rest = [&](std::size_t hops) { s.resize(s.size() + hops * HOP, 0.0f); };
    tone(16, 0.5f);
    rest(10);
    tone(12, 0.2f);
    rest(2);
    tone(12, 0.1f);
    rest(10);
    tone(12, 0.5f);
    return s;
}

constexpr std::size_t RESET_AT = (16 + 10 + 12 + 2 + 12 + 10 + 10) * HOP; // in the last tone

std::vector<std::pair<std::uint64_t, HostEvent>> run(FaceDriver& face,
                                                     const std::vector<float>& signal) {
    EXPECT_TRUE(face.activate(RATE, DRIVER_MAX_BLOCK));
    StreamLedger ledger;
    for (std::size_t start = 0; start < signal.size(); start += BLOCK) {
        if (start == RESET_AT) {
            face.reset();
        }
        const auto n =
            static_cast<std::uint32_t>(std::min<std::size_t>(BLOCK, signal.size() - start));
        ledger.block(face.process(signal.data() + start, n, false), n, start);
    }
    EXPECT_TRUE(ledger.faults().empty()) << ledger.faults().front();
    return ledger.events();
}

TEST(NoteDialect, NotesGoInTheDialectTheHostTakes) {
    using clap::CLAP_NOTE_DIALECT_CLAP;
    using clap::CLAP_NOTE_DIALECT_MIDI;
    struct Case {
        const char* name;
        std::optional<std::uint32_t> dialects;
        enum { Clap, Midi, Nothing } expect;
    };
    const Case cases[] = {
        {"CLAP only", CLAP_NOTE_DIALECT_CLAP, Case::Clap},
        {"MIDI only", CLAP_NOTE_DIALECT_MIDI, Case::Midi},
        {"both", CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI, Case::Clap},
        {"MIDI and MPE", CLAP_NOTE_DIALECT_MIDI | clap::CLAP_NOTE_DIALECT_MIDI_MPE, Case::Midi},
        {"none", 0u, Case::Nothing},
        {"extension absent", std::nullopt, Case::Clap},
    };
    const std::vector<float> signal = take();

    // What the renderer makes of the same audio in the same blocks: the note events a
    // processor sends, with the MIDI file's velocity bytes.
    struct Note {
        std::uint64_t at;
        bool on;
        int key;
        int velocity;
    };
    std::vector<Note> expected;
    {
        lib::Processor p;
        p.initialize(static_cast<float>(RATE));
        p.reset();
        lib::EventQueue q(64);
        std::vector<float> copy = signal;
        for (std::size_t start = 0; start < copy.size(); start += BLOCK) {
            if (start == RESET_AT) {
                p.reset();
            }
            const auto n =
                static_cast<std::uint32_t>(std::min<std::size_t>(BLOCK, copy.size() - start));
            float* ch[] = {copy.data() + start};
            q.clear();
            p.process({ch, 1, n}, q);
            for (const lib::MidiOutEvent& e : q) {
                const auto bytes = lib::midi_bytes(e);
                expected.push_back(
                    {start + e.timing, e.kind == lib::MidiEventKind::NoteOn, e.note, bytes[2]});
            }
        }
    }
    // The take holds a plain note, a re-articulation (off and on at one sample) and a reset.
    ASSERT_EQ(expected.size(), 8u);
    EXPECT_EQ(expected[0].at, 6u * HOP - 1);
    EXPECT_EQ(expected[0].velocity, 119);
    EXPECT_EQ(expected[3].at, expected[4].at);
    EXPECT_EQ(expected.back().at, RESET_AT);
    EXPECT_FALSE(expected.back().on);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto face = make_clap_driver(c.dialects);
        const auto events = run(*face, signal);
        if (c.expect == Case::Nothing) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(events.size(), expected.size());
        for (std::size_t i = 0; i < events.size(); ++i) {
            const auto& [at, e] = events[i];
            EXPECT_EQ(at, expected[i].at) << i;
            EXPECT_EQ(e.kind, expected[i].on ? HostEventKind::NoteOn : HostEventKind::NoteOff);
            EXPECT_EQ(e.key, expected[i].key) << i;
            EXPECT_EQ(e.velocity, expected[i].velocity) << i;
            EXPECT_EQ(e.as_midi, c.expect == Case::Midi) << i;
        }
    }
}

// With pitch bend on, the bend is a MIDI message in both dialects; a host that takes neither
// gets nothing on the note port, bend included.
TEST(NoteDialect, PitchBendIsAMidiMessageInBothDialects) {
    for (const std::uint32_t dialects : {1u, 2u, 0u}) {
        auto face = make_clap_driver(dialects);
        ASSERT_TRUE(face->activate(RATE, DRIVER_MAX_BLOCK));
        face->automate(lib::ParamIndex::Bend, 1.0);
        const auto tone = sung_tone(12 * HOP, 262.0, RATE);
        int bends = 0;
        for (std::size_t start = 0; start < tone.size(); start += BLOCK) {
            for (const HostEvent& e : face->process(tone.data() + start, BLOCK, false).events) {
                if (e.kind == HostEventKind::Bend) {
                    ++bends;
                    EXPECT_TRUE(e.as_midi);
                }
            }
        }
        if (dialects == 0) {
            EXPECT_EQ(bends, 0);
        } else {
            EXPECT_GT(bends, 0) << dialects;
        }
    }
}

} // namespace
} // namespace hummerlin::abi_test
