// A host that puts the plug-in to sleep exactly when the formats allow it: once the input has
// been silent for the reported tail and (CLAP) the plug-in answered "continue if not quiet".
// It stops calling process there, so a note-off that had not come by then never would.

#include "face_driver.hpp"
#include "stream_ledger.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace hummerlin::abi_test {
namespace {

using lib::ParamIndex;

struct Rule {
    const char* name;
    bool strict; // CLAP: sleep on the first quiet block the status allows, tail or not
};

/// Runs `signal`, then silence, until the host's rule puts the plug-in to sleep; returns
/// false when it never did.
bool run_until_asleep(FaceDriver& face, const std::vector<float>& signal, std::uint32_t block,
                      bool strict, StreamLedger& ledger) {
    std::uint32_t tail = face.tail();
    int tail_changes = face.tail_changes();
    std::uint64_t quiet = 0;
    std::vector<float> input(block);
    const std::size_t limit = signal.size() + 200000;
    for (std::size_t start = 0; start < limit; start += block) {
        const std::size_t have = start < signal.size() ? signal.size() - start : 0;
        const auto n = static_cast<std::uint32_t>(block);
        std::fill(input.begin(), input.end(), 0.0f);
        std::copy_n(signal.begin() + static_cast<std::ptrdiff_t>(std::min(start, signal.size())),
                    std::min<std::size_t>(have, n), input.begin());
        const bool silent = std::all_of(input.begin(), input.end(), [](float s) { return s == 0; });
        const BlockResult r = face.process(input.data(), n, silent);
        ledger.block(r, n, start);
        // The tail is read when the input falls silent, and again when the plug-in says it
        // changed (CLAP).
        if (face.tail_changes() != tail_changes || (silent && quiet == 0)) {
            tail_changes = face.tail_changes();
            tail = face.tail();
        }
        quiet = silent ? quiet + n : 0;
        if (r.may_sleep_when_quiet && silent && (strict || quiet >= tail)) {
            return true;
        }
    }
    return false;
}

TEST(SleepingHost, EveryNoteOffComesBeforeTheSleep) {
    const Rule rules[] = {{"after the tail", false}, {"at the first quiet block", true}};
    for (const Rule& rule : rules) {
        for (const double rate : {44100.0, 48000.0, 96000.0, 192000.0}) {
            for (const double release : {0.0, 0.2, 1.0}) { // 20, 58 and 210 ms
                for (const std::uint32_t block : {64u, 512u, 1024u}) {
                    auto faces = both_faces();
                    for (auto& face : faces) {
                        const bool clap = std::string(face->name()) == "CLAP";
                        if (rule.strict && !clap) {
                            continue; // only CLAP has a status to sleep on
                        }
                        // Either method, by turns: "Fast response" counts its release in
                        // shorter hops.
                        const double fast = (block == 512u) == (release == 0.2) ? 1.0 : 0.0;
                        SCOPED_TRACE(std::string(face->name()) + ", " + rule.name + ", " +
                                     std::to_string(rate) + " Hz, release " +
                                     std::to_string(release) + ", blocks of " +
                                     std::to_string(block) + ", fast " + std::to_string(fast));
                        ASSERT_TRUE(face->activate(rate, DRIVER_MAX_BLOCK));
                        face->automate(ParamIndex::Rel, release);
                        face->automate(ParamIndex::Fast, fast);
                        face->automate(ParamIndex::Bend, 1.0);
                        // Tones of odd lengths, so the silence starts anywhere in a hop.
                        std::vector<float> signal;
                        for (const double seconds : {0.31, 0.47}) {
                            auto tone = sung_tone(static_cast<std::size_t>(seconds * rate),
                                                  seconds > 0.4 ? 330.0 : 262.0, rate);
                            signal.insert(signal.end(), tone.begin(), tone.end());
                            signal.resize(signal.size() + 37, 0.0f);
                        }
                        StreamLedger ledger;
                        ASSERT_TRUE(run_until_asleep(*face, signal, block, rule.strict, ledger));
                        EXPECT_GE(ledger.note_ons(), 1);
                        EXPECT_EQ(ledger.sounding(), -1) << "a note hangs through the sleep";
                        EXPECT_EQ(ledger.note_ons(), ledger.note_offs());
                        EXPECT_EQ(ledger.bend(), 8192);
                        EXPECT_TRUE(ledger.faults().empty()) << ledger.faults().front();
                    }
                }
            }
        }
    }
}

// A release lengthened by automation just before the voice stops: a CLAP host that caches the
// tail is told it changed, and still gets the note-off before it sleeps.
TEST(SleepingHost, ALongerReleaseIsToldToTheHost) {
    auto face = make_clap_driver();
    ASSERT_TRUE(face->activate(48000.0, DRIVER_MAX_BLOCK));
    face->automate(ParamIndex::Rel, 0.0);
    const std::uint32_t short_tail = [&] {
        const float silence[16] = {};
        face->process(silence, 16, true);
        return face->tail();
    }();
    auto tone = sung_tone(24000, 262.0, 48000.0);
    StreamLedger ledger;
    ledger.block(face->process(tone.data(), 8000, false), 8000, 0);
    ASSERT_GE(ledger.sounding(), 0);
    const int changes = face->tail_changes();
    face->automate(ParamIndex::Rel, 1.0);
    ledger.block(face->process(tone.data() + 8000, 8000, false), 8000, 8000);
    EXPECT_GT(face->tail_changes(), changes);
    EXPECT_GT(face->tail(), short_tail);
    ASSERT_TRUE(run_until_asleep(*face, {}, 256, false, ledger));
    EXPECT_EQ(ledger.sounding(), -1);
    EXPECT_EQ(ledger.note_ons(), ledger.note_offs());
}

// "Fast response" switched on while a note sounds: the note ends with the switch, the new
// method's tail is what the host is told, and nothing hangs through the sleep.
TEST(SleepingHost, SwitchingToFastResponseMidNoteLeavesNothingHanging) {
    for (auto& face : both_faces()) {
        SCOPED_TRACE(face->name());
        ASSERT_TRUE(face->activate(48000.0, DRIVER_MAX_BLOCK));
        face->automate(ParamIndex::Rel, 1.0);
        auto tone = sung_tone(24000, 262.0, 48000.0);
        StreamLedger ledger;
        ledger.block(face->process(tone.data(), 8000, false), 8000, 0);
        ASSERT_GE(ledger.sounding(), 0);
        face->automate(ParamIndex::Fast, 1.0);
        const std::vector<float> rest(tone.begin() + 8000, tone.end());
        ASSERT_TRUE(run_until_asleep(*face, rest, 256, false, ledger));
        EXPECT_GE(ledger.note_ons(), 2) << "the fast method starts the note again";
        EXPECT_EQ(ledger.sounding(), -1);
        EXPECT_EQ(ledger.note_ons(), ledger.note_offs());
        EXPECT_TRUE(ledger.faults().empty()) << ledger.faults().front();
    }
}

// VST3 output silence flags tell the truth: all silent with pass-through off, and with it on
// silent exactly when the input was.
TEST(SleepingHost, Vst3OutputSilenceFlagsAreHonest) {
    struct Case {
        double thru;
        bool input_silent;
        bool flagged;
    };
    const Case cases[] = {
        {0.0, false, true}, {0.0, true, true}, {1.0, false, false}, {1.0, true, true}};
    for (const Case& c : cases) {
        auto face = make_vst3_driver();
        ASSERT_TRUE(face->activate(48000.0, DRIVER_MAX_BLOCK));
        face->automate(ParamIndex::Thru, c.thru);
        std::vector<float> in =
            c.input_silent ? std::vector<float>(256, 0.0f) : sung_tone(256, 262.0, 48000.0);
        EXPECT_EQ(face->process(in.data(), 256, c.input_silent).output_flagged_silent, c.flagged)
            << "thru " << c.thru << ", input silent " << c.input_silent;
    }
}

} // namespace
} // namespace hummerlin::abi_test
