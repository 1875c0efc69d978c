#pragma once
// Which of the two sources sounds each key at the note output: Hummerlin's own notes, or the
// notes passed through from the note input port (MIDI thru). The two streams are merged so
// that the host sees, on every channel and key, note-ons and note-offs that alternate:
//
// - A note-on for a key that the other source sounds first ends that note (a note-off just
//   before the new note-on); the key then belongs to the new note. A thru note-on for a key
//   that an earlier thru note still sounds does the same.
// - A note-off ends the key only when it comes from the source the key belongs to and that
//   source holds the key no more (two note-ons on one key from the host need two note-offs).
//   Note-offs of notes ended that way, and thru note-offs of notes never passed on, are not
//   sent.
// - Without thru notes on its keys, Hummerlin's own stream goes out exactly as it is.
//
// So no note-on is left without its note-off, and no note-off ends the other source's note.
// Audio thread only.

#include "host/clap/note_out_event.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace hummerlin::host::clap {

enum class NoteSource : std::uint8_t { Own, Thru };

/// What to do with a key event on its way to the host.
enum class KeyRoute : std::uint8_t {
    Pass,
    PassAfterNoteOff, // end the sounding note first
    Drop,
};

class KeyOwners {
public:
    /// Records `k` from `source` and says how it goes on.
    KeyRoute route(NoteSource source, const KeyEvent& k) noexcept;

    /// Keys that sound for the thru source now.
    std::size_t thru_sounding() const noexcept { return thru_sounding_; }

    /// Ends every key the thru source sounds, calling `end(KeyEvent)` for each, and forgets
    /// what the thru source holds (after a reset: the host is told they ended).
    template <typename End> void end_thru(End&& end) noexcept {
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            Key& key = keys_[i];
            if (key.owner == Owner::Thru) {
                end(KeyEvent{static_cast<std::uint8_t>(i / MIDI_KEYS),
                             static_cast<std::uint8_t>(i % MIDI_KEYS), false});
                key.owner = Owner::None;
            }
            key.thru_holds = 0;
        }
        thru_sounding_ = 0;
    }

private:
    enum class Owner : std::uint8_t { None, Own, Thru };
    struct Key {
        Owner owner = Owner::None;
        std::uint8_t thru_holds = 0; // thru note-ons passed on, less their note-offs
        bool own_cut = false;        // a thru note-on ended Hummerlin's note on this key
    };
    void set_owner(Key& key, Owner owner) noexcept;

    std::array<Key, MIDI_CHANNELS * MIDI_KEYS> keys_{};
    std::size_t thru_sounding_ = 0;
};

} // namespace hummerlin::host::clap
