/*
 * Builds a test tone and keeps a running one-note model of a host's event stream. Each call to
 * block stores its events with absolute times, then updates the sounding note, the bend and the
 * counters from them, so blocks must come in stream order. A broken rule adds a text to the fault
 * list and the model carries on.
 */
#include "stream_ledger.hpp"

#include <cmath>
#include <numbers>

namespace hummerlin::abi_test {

std::vector<float> sung_tone(std::size_t n, double freq, double rate, float amp) {
    std::vector<float> v(n);
    double phase = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double f =
            freq * std::pow(2.0, 0.1 / 12.0 * std::sin(2.0 * std::numbers::pi * 5.0 * t));
        // Summing the phase keeps the wave continuous while f moves by up to 10 cents either way.
        phase += 2.0 * std::numbers::pi * f / rate;
        v[i] = amp * static_cast<float>(std::sin(phase) + 0.3 * std::sin(2.0 * phase));
    }
    return v;
}

namespace {

std::string describe(const HostEvent& e) {
    return "port " + std::to_string(e.port) + " channel " + std::to_string(e.channel) + " key " +
           std::to_string(e.key) + " id " + std::to_string(e.note_id);
}

} // namespace

void StreamLedger::block(const BlockResult& r, std::uint32_t n, std::uint64_t start) {
    const std::string at = " at sample " + std::to_string(start);
    for (const HostEvent& e : r.events) {
        events_.emplace_back(start + e.time, e);
        // With n = 64, offset 63 passes and 64 is a fault; an empty block allows offset 0 only.
        if (n == 0 ? e.time != 0 : e.time >= n) {
            faults_.push_back("event outside its block" + at);
        }
        switch (e.kind) {
        case HostEventKind::NoteOn:
            ++ons_;
            if (sounding_) {
                faults_.push_back("note-on " + std::to_string(e.key) + " while " +
                                  std::to_string(sounding_->key) + " sounds" + at);
            }
            if (e.velocity < 1 || e.velocity > 127) {
                faults_.push_back("note-on velocity out of range" + at);
            }
            sounding_ = e;
            break;
        case HostEventKind::NoteOff:
            ++offs_;
            if (!sounding_ || !ends_note(*sounding_, e)) {
                faults_.push_back("note-off " + describe(e) + " for no sounding note (" +
                                  (sounding_ ? describe(*sounding_) : "none") + " sounds)" + at);
            }
            // Cleared even on a mismatch, so the next note-on is not reported as well.
            sounding_.reset();
            break;
        case HostEventKind::Bend:
            bend_ = e.bend;
            break;
        case HostEventKind::Other:
            break;
        }
    }
    // Checked after the whole block, so the bend may return to centre after the note-off within
    // it.
    if (!sounding_ && bend_ != 8192) {
        faults_.push_back("bend left at " + std::to_string(bend_) + " with no note" + at);
    }
}

} // namespace hummerlin::abi_test
