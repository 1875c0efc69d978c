// A setting changed, a state loaded or a reset while a note sounds, in both faces and at a
// few block sizes: the whole stream the host receives keeps every note-on paired, the bend
// centred whenever no note sounds, and no bend pinned at an end of its range.

#include "face_driver.hpp"
#include "stream_ledger.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace hummerlin::abi_test {
namespace {

using lib::ParamIndex;

constexpr double RATE = 48000.0;

// One case: `before` sets the face up, then `action` runs once while a note sounds. Each action is
// handed the saved state, though only the load cases use it, so that one signature fits all.
struct Scenario {
    const char* name;
    std::vector<std::pair<ParamIndex, double>> before; // on top of pitch bend on
    std::function<void(FaceDriver&, const std::string& other_state)> action;
};

// p and v are captured by value because the returned function outlives this call in the static
// scenario table.
std::function<void(FaceDriver&, const std::string&)> automate(ParamIndex p, double v) {
    return [p, v](FaceDriver& f, const std::string&) { f.automate(p, v); };
}

const std::vector<Scenario>& scenarios() {
    static const std::vector<Scenario> all = {
        {"bass on", {}, automate(ParamIndex::Bass, 1.0)},
        {"bass off", {{ParamIndex::Bass, 1.0}}, automate(ParamIndex::Bass, 0.0)},
        {"octave +1", {}, automate(ParamIndex::Octave, 0.75)},
        {"octave -2", {}, automate(ParamIndex::Octave, 0.0)},
        {"bend off", {}, automate(ParamIndex::Bend, 0.0)},
        {"bend on", {{ParamIndex::Bend, 0.0}}, automate(ParamIndex::Bend, 1.0)},
        {"shortest release", {}, automate(ParamIndex::Rel, 0.0)},
        {"fast on", {}, automate(ParamIndex::Fast, 1.0)},
        {"fast off", {{ParamIndex::Fast, 1.0}}, automate(ParamIndex::Fast, 0.0)},
        {"fast on in bass", {{ParamIndex::Bass, 1.0}}, automate(ParamIndex::Fast, 1.0)},
        {"bass on while fast", {{ParamIndex::Fast, 1.0}}, automate(ParamIndex::Bass, 1.0)},
        {"octave +1 while fast", {{ParamIndex::Fast, 1.0}}, automate(ParamIndex::Octave, 0.75)},
        {"shortest release while fast", {{ParamIndex::Fast, 1.0}}, automate(ParamIndex::Rel, 0.0)},
        {"reset while fast",
         {{ParamIndex::Fast, 1.0}},
         [](FaceDriver& f, const std::string&) { f.reset(); }},
        {"state load", {}, [](FaceDriver& f, const std::string& s) { ASSERT_TRUE(f.load(s)); }},
        {"state load while fast",
         {{ParamIndex::Fast, 1.0}},
         [](FaceDriver& f, const std::string& s) { ASSERT_TRUE(f.load(s)); }},
        {"reset", {}, [](FaceDriver& f, const std::string&) { f.reset(); }},
    };
    return all;
}

/// A state saved by another instance of the same face, with another octave and range.
std::string other_state(const std::function<std::unique_ptr<FaceDriver>()>& make) {
    auto other = make();
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function returning a
    // string cannot do.
    EXPECT_TRUE(other->activate(RATE, DRIVER_MAX_BLOCK));
    other->automate(ParamIndex::Octave, 0.75);
    other->automate(ParamIndex::Bass, 1.0);
    const float silence[16] = {};
    // Automation reaches the face with a block, so a short silent one runs before the save.
    other->process(silence, 16, true);
    return other->save();
}

TEST(SwitchScenarios, EveryNoteOnIsPairedAndTheBendCentred) {
    const std::function<std::unique_ptr<FaceDriver>()> makers[] = {
        [] { return make_clap_driver(); }, [] { return make_vst3_driver(); }};
    // 30 cents sharp, so the bend sits away from centre; in both ranges.
    const double freq = 220.0 * std::pow(2.0, 0.3 / 12.0);
    std::vector<float> signal = sung_tone(static_cast<std::size_t>(RATE), freq, RATE);
    // Half a second of silence follows the second of tone, so that the last note can end: 48000 +
    // 24000 = 72000 samples.
    signal.resize(signal.size() + static_cast<std::size_t>(RATE / 2), 0.0f);

    for (const auto& make : makers) {
        const std::string state = other_state(make);
        for (const Scenario& sc : scenarios()) {
            for (const std::uint32_t block : {64u, 256u, 1000u}) {
                // A fresh instance for each combination, so no setting or note carries over from
                // the run before.
                auto face = make();
                SCOPED_TRACE(std::string(face->name()) + ", " + sc.name + ", blocks of " +
                             std::to_string(block));
                ASSERT_TRUE(face->activate(RATE, DRIVER_MAX_BLOCK));
                face->automate(ParamIndex::Bend, 1.0);
                // Applied after the bend default, so the "bend on" case, which lists Bend at 0.0,
                // starts with it off.
                for (const auto& [p, v] : sc.before) {
                    face->automate(p, v);
                }
                StreamLedger ledger;
                bool acted = false;
                for (std::size_t start = 0; start < signal.size(); start += block) {
                    // A third of 72000 is 24000, half a second into the tone. Blocks of 64 and
                    // 1000 have a start exactly there; with 256 the first one past it is 94 * 256
                    // = 24064. The action comes before that block is processed.
                    if (!acted && start >= signal.size() / 3) {
                        // Without a sounding note the change would test nothing, so the whole test
                        // stops here.
                        ASSERT_GE(ledger.sounding(), 0) << "no note sounds when the change comes";
                        // A failed assertion inside an action returns from that lambda only: the
                        // test is marked failed, but this loop goes on.
                        sc.action(*face, state);
                        acted = true;
                    }
                    // The last block can be short: 281 blocks of 256 leave 64 of the 72000
                    // samples.
                    const auto n = static_cast<std::uint32_t>(
                        std::min<std::size_t>(block, signal.size() - start));
                    ledger.block(face->process(signal.data() + start, n, false), n, start);
                }
                EXPECT_TRUE(acted);
                // The message is evaluated only when the check fails, so front() is not called on
                // an empty list.
                EXPECT_TRUE(ledger.faults().empty()) << ledger.faults().front();
                EXPECT_EQ(ledger.sounding(), -1);
                EXPECT_EQ(ledger.note_ons(), ledger.note_offs());
                EXPECT_GE(ledger.note_ons(), 1);
                EXPECT_EQ(ledger.bend(), 8192);
                for (const auto& [at, e] : ledger.events()) {
                    if (e.kind == HostEventKind::Bend) {
                        // The 14-bit bend runs from 0 to 16383, and either end value fails.
                        EXPECT_TRUE(e.bend > 0 && e.bend < 16383)
                            << "bend pinned at " << e.bend << " at sample " << at;
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace hummerlin::abi_test
