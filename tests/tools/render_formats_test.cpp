// The output formats: the Standard MIDI File's structure and timing, and the small
// conversions the writers share.

#include "render_support.hpp"
#include "tools/render/midi_file_writer.hpp"
#include "tools/render/note_table.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace hummerlin::tools::testing {
namespace {

// One event at its absolute time: `tick` is the running sum of the file's delta times, not the
// delta itself.
struct SmfEvent {
    std::uint64_t tick;
    std::uint8_t status;
    std::vector<std::uint8_t> data; // for meta events: type, then the payload
};

// The -1 defaults cannot be mistaken for values from a file, since a 16-bit field reads as 0 to
// 65535.
struct Smf {
    int format = -1;
    int tracks = -1;
    int division = -1;
    std::vector<SmfEvent> events; // of the first track
};

// A strict reader for what the renderer writes: one track, no running status.
Smf parse_smf(const std::string& bytes) {
    // The readers below share `at` by reference, and each byte read moves it on, so the order of
    // the calls is the layout of the file.
    Smf smf;
    std::size_t at = 0;
    // Past the end this records a failure and returns 0 instead of stopping. The 0 has its high
    // bit clear, so it also ends a variable-length number that was cut off.
    auto byte = [&]() -> std::uint8_t {
        if (at >= bytes.size()) {
            ADD_FAILURE() << "file ends early";
            return 0;
        }
        return static_cast<std::uint8_t>(bytes[at++]);
    };
    auto u16 = [&] { return (byte() << 8) | byte(); };
    auto u32 = [&] { return (std::uint32_t(u16()) << 16) | std::uint32_t(u16()); };
    // Seven bits to a byte, highest first, with the top bit set while more follow: 0x83 0x60 gives
    // 3 * 128 + 96 = 480.
    auto vlq = [&] {
        std::uint64_t v = 0;
        std::uint8_t b = 0;
        do {
            b = byte();
            v = (v << 7) | (b & 0x7F);
        } while ((b & 0x80) != 0);
        return v;
    };

    EXPECT_EQ(bytes.substr(0, 4), "MThd");
    // substr does not move `at`, so the four letters of each chunk name are skipped by hand.
    at = 4;
    EXPECT_EQ(u32(), 6u);
    smf.format = u16();
    smf.tracks = u16();
    smf.division = u16();
    EXPECT_EQ(bytes.substr(at, 4), "MTrk");
    at += 4;
    const std::uint32_t length = u32();
    // `at` has already passed the length field here, so the difference is exactly the bytes of
    // track data.
    EXPECT_EQ(length, bytes.size() - at) << "track length must cover the rest of the file";

    std::uint64_t tick = 0;
    while (at < bytes.size()) {
        tick += vlq();
        SmfEvent e{tick, byte(), {}};
        if (e.status == 0xFF) {
            e.data.push_back(byte());
            // The length is read once, when the loop starts, and is not stored: a tempo event
            // keeps 0x51 and its three bytes, an end of track only 0x2F.
            for (auto n = vlq(); n > 0; --n) {
                e.data.push_back(byte());
            }
        } else {
            EXPECT_TRUE((e.status & 0x80) != 0) << "running status at tick " << tick;
            // Fits note on, note off and pitch bend, which carry two data bytes each. A message
            // with one, such as a program change, would put every later read out of step.
            e.data = {byte(), byte()};
        }
        smf.events.push_back(e);
    }
    return smf;
}

// Runs the renderer once for both formats and takes the CSV's notes as the reference for the MIDI
// events.
TEST(MidiFile, HasHeaderTempoNotesAtTheirTicksAndEndOfTrack) {
    TempDir dir;
    const auto clip = dir.file("clip.wav");
    constexpr int RATE = 48000;
    write_clip(clip, RATE, 1, {{60, 0.2, 0.4}, {67, 0.8, 0.4}}, 1.5);
    const auto r =
        run_renderer({clip, "--midi", dir.file("o.mid"), "--notes", dir.file("o.csv")}, dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto smf = parse_smf(read_file(dir.file("o.mid")));
    const auto notes = read_notes_csv(dir.file("o.csv"));
    ASSERT_EQ(notes.size(), 2u);

    EXPECT_EQ(smf.format, 0);
    EXPECT_EQ(smf.tracks, 1);
    // 480 ticks to a quarter note and the tempo's 0.5 s to a quarter note make the 960 ticks per
    // second used below.
    EXPECT_EQ(smf.division, 480);
    // Tempo, end of track and an on and an off for each of two notes make at least six events;
    // others may be present. Being fatal, it also keeps front() and back() off an empty list.
    ASSERT_GE(smf.events.size(), 2u + 2 * notes.size());
    const auto& tempo = smf.events.front();
    EXPECT_EQ(tempo.tick, 0u);
    EXPECT_EQ(tempo.status, 0xFF);
    EXPECT_EQ(tempo.data, (std::vector<std::uint8_t>{0x51, 0x07, 0xA1, 0x20})); // 500000 us
    const auto& end = smf.events.back();
    EXPECT_EQ(end.status, 0xFF);
    EXPECT_EQ(end.data, std::vector<std::uint8_t>{0x2F});
    EXPECT_EQ(end.tick, 1440u); // 1.5 s at 960 ticks per second

    // The CSV's times name the samples exactly; the events sit on those samples' ticks.
    auto tick_at = [](double seconds) {
        // Rounding brings the decimal seconds back to the whole sample; cutting off the fraction
        // could land one sample early.
        return tick_of(static_cast<std::uint64_t>(std::lround(seconds * RATE)), RATE);
    };
    std::vector<SmfEvent> ons, offs;
    for (const auto& e : smf.events) {
        // The full status byte is compared, so only events on the first channel count. Notes on
        // another channel would make the two size checks below fail.
        if (e.status == 0x90) {
            ons.push_back(e);
        } else if (e.status == 0x80) {
            offs.push_back(e);
        }
    }
    ASSERT_EQ(ons.size(), notes.size());
    ASSERT_EQ(offs.size(), notes.size());
    // Pairing by position works because the notes do not overlap: the first ends near 0.6 s and
    // the second starts at 0.8 s.
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(ons[i].data[0], notes[i].note);
        EXPECT_EQ(ons[i].data[1], notes[i].velocity);
        EXPECT_EQ(ons[i].tick, tick_at(notes[i].onset_s));
        EXPECT_EQ(offs[i].data[0], notes[i].note);
        EXPECT_EQ(offs[i].data[1], 64); // velocity 0.5
        EXPECT_EQ(offs[i].tick, tick_at(notes[i].offset_s));
    }
}

// Checks the order of events with bend on, with and without --refine: each note on has a bend
// directly before it, and the last bend of the file returns to the centre.
TEST(MidiFile, BendPrecedesEachNoteOnAndEndsCentred) {
    TempDir dir;
    const auto clip = dir.file("clip.wav");
    write_clip(clip, 44100, 1, {{60, 0.2, 0.4}, {64, 0.8, 0.4}}, 1.5);
    for (const bool refine : {false, true}) {
        SCOPED_TRACE(refine ? "--refine" : "default");
        std::vector<std::string> args = {clip, "--set", "bend=on", "--midi", dir.file("o.mid")};
        if (refine) {
            args.push_back("--refine");
        }
        const auto r = run_renderer(args, dir);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const auto smf = parse_smf(read_file(dir.file("o.mid")));
        int note_ons = 0;
        const SmfEvent* last_bend = nullptr;
        for (std::size_t i = 0; i < smf.events.size(); ++i) {
            const auto& e = smf.events[i];
            if (e.status == 0x90) {
                ++note_ons;
                // Fatal, because the next lines look at the event before this one.
                ASSERT_GT(i, 0u);
                EXPECT_EQ(smf.events[i - 1].status, 0xE0);
                // On the same tick, so the note starts with its own bend and not with what the
                // previous note left.
                EXPECT_EQ(smf.events[i - 1].tick, e.tick);
            }
            if (e.status == 0xE0) {
                // Points into smf.events, which stays unchanged until the checks after the loop.
                last_bend = &e;
                // The refined bend follows the smoothed pitch: these tones are in tune.
                if (refine) {
                    // The first data byte holds the low seven bits and the second the high seven,
                    // so 0x00 0x40 is 64 * 128 = 8192.
                    EXPECT_NEAR((e.data[1] << 7) | e.data[0], 8192, 100);
                }
            }
        }
        EXPECT_EQ(note_ons, 2);
        ASSERT_NE(last_bend, nullptr);
        EXPECT_EQ(last_bend->data, (std::vector<std::uint8_t>{0x00, 0x40})); // 8192, the centre
    }
}

TEST(OutputConversions, NoteNamesTicksBendsAndVelocities) {
    const std::pair<int, const char*> names[] = {{0, "C-1"},  {11, "B-1"}, {59, "B3"}, {60, "C4"},
                                                 {61, "C#4"}, {69, "A4"},  {127, "G9"}};
    // The octave is note / 12 - 1: 60 gives 4, 59 gives 3, and 11 gives -1.
    for (const auto& [note, name] : names) {
        EXPECT_EQ(note_name(note), name) << note;
    }
    // A tick is sample * 960 / rate, rounded to the nearest. Samples 22 and 24 lie on either side
    // of half a tick, so cutting off the fraction would fail on 24 and rounding up on 22.
    EXPECT_EQ(tick_of(0, 44100), 0u);
    EXPECT_EQ(tick_of(48000, 48000), 960u);
    EXPECT_EQ(tick_of(50, 48000), 1u); // exactly one tick
    EXPECT_EQ(tick_of(22, 44100), 0u); // 0.479 tick
    EXPECT_EQ(tick_of(24, 44100), 1u); // 0.522 tick
    EXPECT_EQ(tick_of(441000, 44100), 9600u);
}

} // namespace
} // namespace hummerlin::tools::testing
