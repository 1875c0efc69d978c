/*
 * Pins how normalised event values become MIDI bytes: first the number conversions with their
 * rounding and limits, then whole three-byte messages built from them.
 */
#include "lib/midi_bytes.hpp"

#include <gtest/gtest.h>

namespace hummerlin::lib {
namespace {

TEST(MidiBytes, VelocityAndBendBytes) {
    // The range 0 to 1 maps onto 0 to 16383, and values outside it are held at the ends.
    EXPECT_EQ(pitch_bend_number(0.0f), 0);
    EXPECT_EQ(pitch_bend_number(0.5f), 8192); // 8191.5 rounds away from zero
    EXPECT_EQ(pitch_bend_number(1.0f), 16383);
    EXPECT_EQ(pitch_bend_number(-0.5f), 0);
    EXPECT_EQ(pitch_bend_number(1.5f), 16383);

    EXPECT_EQ(note_on_velocity(0.0f), 1); // a note-on never has velocity 0
    EXPECT_EQ(note_on_velocity(30.0f / 127.0f), 30);
    EXPECT_EQ(note_on_velocity(1.0f), 127);
    // 0.5 * 127 is 63.5, which rounds up to 64. Unlike a note-on, a note-off may carry 0.
    EXPECT_EQ(note_off_velocity(0.5f), 64);
    EXPECT_EQ(note_off_velocity(0.0f), 0);
}

TEST(MidiBytes, MessagesCarryTheChannelAndSevenBitData) {
    MidiOutEvent on;
    on.kind = MidiEventKind::NoteOn;
    on.channel = 3;
    on.note = 69;
    on.velocity = 100.0f / 127.0f;
    EXPECT_EQ(midi_bytes(on), (std::array<std::uint8_t, 3>{0x93, 69, 100}));

    MidiOutEvent off = on;
    off.kind = MidiEventKind::NoteOff;
    off.velocity = 0.5f;
    EXPECT_EQ(midi_bytes(off), (std::array<std::uint8_t, 3>{0x83, 69, 64}));

    MidiOutEvent bend;
    bend.kind = MidiEventKind::PitchBend;
    bend.value = 0.5f;
    // 8192 splits into low seven bits 0x00 and high seven bits 0x40, low byte first.
    EXPECT_EQ(midi_bytes(bend), (std::array<std::uint8_t, 3>{0xE0, 0x00, 0x40}));
    bend.value = 1.0f;
    EXPECT_EQ(midi_bytes(bend), (std::array<std::uint8_t, 3>{0xE0, 0x7F, 0x7F}));
}

} // namespace
} // namespace hummerlin::lib
