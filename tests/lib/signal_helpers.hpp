#pragma once
// Small signal and block helpers for driving a Processor in tests.

#include "lib/processor.hpp"

#include "test_signals.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace hummerlin::lib::test {

using tests::sine;

/// Runs `signal` through `p` in blocks of `block` samples (mono, in place on a copy) and
/// returns every event with its timing made absolute (sample index in the signal).
inline std::vector<MidiOutEvent> run_mono(Processor& p, std::vector<float> signal,
                                          std::size_t block) {
    std::vector<MidiOutEvent> all;
    EventQueue q(64);
    for (std::size_t start = 0; start < signal.size(); start += block) {
        const auto n = static_cast<std::uint32_t>(std::min(block, signal.size() - start));
        float* ch[] = {signal.data() + start};
        q.clear();
        p.process({ch, 1, n}, q);
        for (MidiOutEvent e : q) {
            e.timing += static_cast<std::uint32_t>(start);
            all.push_back(e);
        }
    }
    return all;
}

inline std::vector<MidiEventKind> kinds(const std::vector<MidiOutEvent>& events) {
    std::vector<MidiEventKind> k;
    for (const auto& e : events) {
        k.push_back(e.kind);
    }
    return k;
}

} // namespace hummerlin::lib::test
