#pragma once
// Follows the MIDI stream a host receives, block by block, the way a synth after the plug-in
// hears it, and notes every break of the rules: a note-on while another note sounds, a
// note-off that does not end the sounding note on every field a host may match it by (port,
// channel, key, note id), an event outside its block, or the bend left away from centre while
// no note sounds.

#include "face_driver.hpp"

#include <optional>
#include <string>
#include <vector>

namespace hummerlin::abi_test {

/// A sung-like tone: `freq` Hz with a slow, shallow vibrato, at `amp`.
std::vector<float> sung_tone(std::size_t n, double freq, double rate, float amp = 0.4f);

class StreamLedger {
public:
    /// Takes one block's events (`n` samples, starting at absolute sample `start`).
    void block(const BlockResult& r, std::uint32_t n, std::uint64_t start);

    /// The key of the sounding note, or -1.
    int sounding() const noexcept { return sounding_ ? sounding_->key : -1; }
    int bend() const noexcept { return bend_; }
    int note_ons() const noexcept { return ons_; }
    int note_offs() const noexcept { return offs_; }
    /// Every event seen, with absolute times.
    const std::vector<std::pair<std::uint64_t, HostEvent>>& events() const noexcept {
        return events_;
    }
    const std::vector<std::string>& faults() const noexcept { return faults_; }

private:
    std::optional<HostEvent> sounding_; // its note-on
    int bend_ = 8192;
    int ons_ = 0;
    int offs_ = 0;
    std::vector<std::pair<std::uint64_t, HostEvent>> events_;
    std::vector<std::string> faults_;
};

} // namespace hummerlin::abi_test
