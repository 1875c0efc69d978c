#pragma once
// A host's notes for the plug-in's note input (MIDI thru), sent block by block: now and then a
// note-on (a key already held, too) or a note-off of a held note, as MIDI messages or CLAP
// notes, and every so often a burst of more note-ons than one block can pass, ended in the
// next block. On channels 1..15, so they never share a key with the detected notes (channel
// 0); what the plug-in passes comes back on those channels (ThruLedger). Sending allocates
// nothing, so the real-time test may send from its audio thread's loop.

#include "face_driver.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace hummerlin::abi_test {

class ThruTraffic {
public:
    static constexpr std::size_t MAX_HELD = 48;
    static constexpr std::uint32_t BURST = 600; // note-ons in one block: more than fit

    ThruTraffic(std::uint32_t seed, std::uint32_t burst_every)
        : rng_(seed | 1u), burst_every_(burst_every) {}

    /// This block's notes, for a block of `n` frames (none when the face takes no notes).
    void send(FaceDriver& face, std::uint32_t n) {
        const auto at = [&] { return n == 0 ? 0u : next() % n; };
        if (burst_held_) {
            for (std::uint32_t i = 0; i < BURST; ++i) {
                face.send_note(1 + static_cast<int>(i / 128), static_cast<int>(i % 128), 0, 0,
                               i % 2 == 0);
            }
            burst_held_ = false;
            return;
        }
        if (burst_every_ != 0 && ++blocks_ % burst_every_ == 0) {
            for (std::uint32_t i = 0; i < BURST; ++i) {
                face.send_note(1 + static_cast<int>(i / 128), static_cast<int>(i % 128), 100, 0,
                               i % 2 == 1);
            }
            burst_held_ = true;
            return;
        }
        const std::uint32_t r = next() % 8;
        if (r < 3 && held_count_ < MAX_HELD) {
            const Held h{static_cast<int>(6 + next() % 10), static_cast<int>(next() % 128)};
            if (face.send_note(h.channel, h.key, 1 + static_cast<int>(next() % 127), at(),
                               next() % 2 == 0)) {
                held_[held_count_++] = h;
                ++sent_;
            }
        } else if (r < 6 && held_count_ > 0) {
            const std::size_t i = next() % held_count_;
            face.send_note(held_[i].channel, held_[i].key, 0, at(), next() % 2 == 0);
            held_[i] = held_[--held_count_];
            ++sent_;
        }
    }

    /// Note-offs for every note the host holds, with the next block.
    void release_all(FaceDriver& face) {
        for (std::size_t i = 0; i < held_count_; ++i) {
            face.send_note(held_[i].channel, held_[i].key, 0, 0, true);
        }
        held_count_ = 0;
        if (burst_held_) {
            send(face, 0);
        }
    }

    /// Note-ons and note-offs sent outside the bursts.
    std::uint64_t sent() const noexcept { return sent_; }

private:
    struct Held {
        int channel = 0;
        int key = 0;
    };
    std::uint32_t next() noexcept {
        rng_ ^= rng_ << 13;
        rng_ ^= rng_ >> 17;
        rng_ ^= rng_ << 5;
        return rng_;
    }

    std::uint32_t rng_;
    std::uint32_t burst_every_;
    std::uint64_t blocks_ = 0;
    bool burst_held_ = false;
    std::array<Held, MAX_HELD> held_{};
    std::size_t held_count_ = 0;
    std::uint64_t sent_ = 0;
};

/// The thru notes (channels 1..15) as the host received them: note-ons and note-offs must
/// alternate on every key, whatever was dropped or ended early.
struct ThruLedger {
    std::array<bool, 16 * 128> sounding{};
    std::uint64_t ons = 0;
    std::uint64_t offs = 0;
    std::uint64_t violations = 0;

    /// Takes `e` when it is a thru note; false for anything else.
    bool take(const HostEvent& e) {
        if (e.channel == 0 ||
            (e.kind != HostEventKind::NoteOn && e.kind != HostEventKind::NoteOff)) {
            return false;
        }
        const bool on = e.kind == HostEventKind::NoteOn;
        bool& s = sounding[static_cast<std::size_t>((e.channel & 15) * 128 + (e.key & 127))];
        violations += s == on;
        s = on;
        (on ? ons : offs) += 1;
        return true;
    }
    std::size_t count() const {
        std::size_t n = 0;
        for (const bool s : sounding) {
            n += s;
        }
        return n;
    }
};

} // namespace hummerlin::abi_test
