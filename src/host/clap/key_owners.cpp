/*
 * Decides from one record per channel and key whether a key event goes out, goes out after a
 * note-off or is dropped, and updates that record in the same call, so events must be routed once,
 * in sending order.
 */
#include "host/clap/key_owners.hpp"

namespace hummerlin::host::clap {

void KeyOwners::set_owner(Key& key, Owner owner) noexcept {
    if (key.owner == Owner::Thru) {
        --thru_sounding_;
    }
    if (owner == Owner::Thru) {
        ++thru_sounding_;
    }
    key.owner = owner;
}

KeyRoute KeyOwners::route(NoteSource source, const KeyEvent& k) noexcept {
    Key& key =
        keys_[static_cast<std::size_t>(k.channel % MIDI_CHANNELS) * MIDI_KEYS + k.key % MIDI_KEYS];
    const bool sounding = key.owner != Owner::None;
    if (source == NoteSource::Own) {
        // Hummerlin's own stream goes out as it is, but for the thru notes on its keys.
        if (k.on) {
            const bool thru_sounds = key.owner == Owner::Thru;
            key.own_cut = false;
            set_owner(key, Owner::Own);
            return thru_sounds ? KeyRoute::PassAfterNoteOff : KeyRoute::Pass;
        }
        if (key.own_cut || key.owner == Owner::Thru) {
            key.own_cut = false;
            return KeyRoute::Drop;
        }
        set_owner(key, Owner::None);
        return KeyRoute::Pass;
    }
    if (k.on) {
        if (key.thru_holds < UINT8_MAX) {
            ++key.thru_holds;
        }
        // Once set, the mark survives further thru note-ons, so the late note-off of Hummerlin's
        // cut note is still dropped.
        key.own_cut = key.own_cut || key.owner == Owner::Own;
        set_owner(key, Owner::Thru);
        return sounding ? KeyRoute::PassAfterNoteOff : KeyRoute::Pass;
    }
    // Counts down even when the key no longer belongs to thru, and stops at 0. After two note-ons
    // the first note-off takes 2 to 1 and is dropped; the second reaches 0 and passes.
    const bool still_held = key.thru_holds > 0 && --key.thru_holds > 0;
    if (key.owner != Owner::Thru || still_held) {
        return KeyRoute::Drop;
    }
    set_owner(key, Owner::None);
    return KeyRoute::Pass;
}

} // namespace hummerlin::host::clap
