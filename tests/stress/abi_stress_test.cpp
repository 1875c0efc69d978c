// Both faces under the thread traffic of a real session, through their entry points: an audio
// thread processing blocks of varying sizes (with host automation and, in CLAP, random notes
// for the note input that the plug-in passes through), a GUI-like thread making
// the editor's parameter gestures, and a main thread changing and reading parameters, saving
// and loading state and cycling activation (pausing the audio thread first, as hosts do). Run
// under ThreadSanitizer in CI. After the traffic stops, the main thread writes a last value for
// every parameter, the host ends its notes and the input goes silent: every note that went on
// must have gone off, and every parameter must read back the last value written.
//
// HUMMERLIN_STRESS_SECONDS sets the traffic duration per face (default 3).

#include "abi_harness.hpp"
#include "face_driver.hpp"
#include "hum_source.hpp"
#include "thru_traffic.hpp"

#include "host/param_table.hpp"
#include "lib/parameter_set.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

namespace hummerlin::abi_test {
namespace {

using Clock = std::chrono::steady_clock;
using lib::ParamIndex;

constexpr std::array<double, 5> RATES = {44100.0, 48000.0, 96000.0, 22050.0, 8000.0};
constexpr std::array<std::uint32_t, 12> BLOCKS = {0,   1,   7,   64,   128,  256,
                                                  511, 512, 513, 1000, 2048, 4096};
constexpr std::uint32_t MAX_BLOCK = 4096;

double stress_seconds() {
    if (const char* s = std::getenv("HUMMERLIN_STRESS_SECONDS")) {
        const double v = std::atof(s);
        if (v > 0.0) {
            return v;
        }
    }
    return 3.0;
}

/// Aborts the process when the test has not finished in time: a deadlock would otherwise hang
/// the suite until CTest's own timeout, without saying where.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : thread_([this, limit] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!cv_.wait_for(lock, limit, [this] { return done_; })) {
                  std::fprintf(stderr, "stress test made no progress in %llds: deadlock\n",
                               static_cast<long long>(limit.count()));
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

/// Note-ons and note-offs as the host received them (audio thread only while running).
struct NoteLedger {
    std::optional<HostEvent> sounding; // its note-on
    int ons = 0;
    int offs = 0;
    // A key out of range, a note-on while a note sounds, or a note-off that does not end the
    // sounding note on every field a host may match it by.
    int violations = 0;
    int bend = 8192; // the 14-bit bend the synth last heard

    void on(const HostEvent& e) {
        ++ons;
        if (e.key < 0 || e.key > 127 || sounding) {
            ++violations;
        }
        sounding = e;
    }
    void off(const HostEvent& e) {
        ++offs;
        if (!sounding || !ends_note(*sounding, e)) {
            ++violations;
        }
        sounding.reset();
    }
    int count() const { return sounding ? 1 : 0; }
};

/// What the audio thread shares with the others.
struct AudioControl {
    std::atomic<bool> stop{false};
    std::atomic<bool> pause_requested{false};
    std::atomic<bool> paused{false};
    std::atomic<bool> silent{false};
    std::atomic<std::uint32_t> channels{2};
    std::atomic<double> rate{48000.0};
    std::atomic<std::uint64_t> blocks{0};
    std::atomic<std::uint64_t> silent_samples{0};

    /// Waits until the audio thread has completed `count` more blocks.
    void wait_blocks(std::uint64_t count) const {
        const std::uint64_t target = blocks.load() + count;
        while (blocks.load() < target) {
            std::this_thread::yield();
        }
    }
    void pause() {
        pause_requested = true;
        while (!paused.load()) {
            std::this_thread::yield();
        }
    }
    void resume() {
        pause_requested = false;
        while (paused.load()) {
            std::this_thread::yield();
        }
    }
};

struct Figures {
    std::uint64_t blocks = 0, samples = 0, events = 0;
    std::uint64_t param_writes = 0, param_reads = 0, gestures = 0;
    std::uint64_t saves = 0, loads = 0, activations = 0, texts = 0;
};

void report(const char* face, double seconds, const Figures& f, const NoteLedger& notes,
            const ThruLedger& thru) {
    std::printf(
        "%s stress, %.1f s: %llu blocks (%llu samples), %llu events, %d note-ons, %llu passed "
        "through, "
        "%llu host parameter writes, %llu reads, %llu gestures, %llu saves, %llu "
        "loads, %llu re-activations, %llu text conversions\n",
        face, seconds, static_cast<unsigned long long>(f.blocks),
        static_cast<unsigned long long>(f.samples), static_cast<unsigned long long>(f.events),
        notes.ons, static_cast<unsigned long long>(thru.ons),
        static_cast<unsigned long long>(f.param_writes),
        static_cast<unsigned long long>(f.param_reads), static_cast<unsigned long long>(f.gestures),
        static_cast<unsigned long long>(f.saves), static_cast<unsigned long long>(f.loads),
        static_cast<unsigned long long>(f.activations), static_cast<unsigned long long>(f.texts));
}

/// A random normalised value on the parameter's own grid, so reads compare exactly.
float grid_value(std::size_t slot, std::uint32_t r) {
    const lib::ParamSpec& spec = lib::PARAM_SPECS[slot];
    const host::HostParam& hp = host::HOST_PARAMS[slot];
    const double steps =
        hp.step_count != 0 ? hp.step_count : std::round((spec.max - spec.min) / spec.step);
    return static_cast<float>(static_cast<double>(r % (static_cast<std::uint32_t>(steps) + 1)) /
                              steps);
}

/// The normalised value a parameter holds after being set to `v` alone.
float expected_after(std::size_t slot, float v) {
    lib::ParameterSet fresh;
    fresh.at(slot).set_normalized(v);
    return fresh.at(slot).normalized();
}

/// Any of the ten, "bass" and "fast" included: a switch of range or method ends the sounding
/// note.
std::size_t random_slot(std::uint32_t r) {
    return r % lib::PARAM_COUNT;
}

/// One face's session: the seeds of its audio, editor and main threads.
struct StressRun {
    Face face;
    std::uint32_t audio_seed;
    std::uint32_t gui_seed;
    std::uint32_t main_seed;
    friend void PrintTo(const StressRun& r, std::ostream* os) {
        *os << r.face.name << " (audio seed " << r.audio_seed << ", editor seed " << r.gui_seed
            << ", main seed " << r.main_seed << ')';
    }
};

const std::array<StressRun, 2> RUNS = {{{FACES[0], 7, 99, 3}, {FACES[1], 11, 77, 5}}};

class AbiStress : public ::testing::TestWithParam<StressRun> {};

TEST_P(AbiStress, HostThreads) {
    const StressRun& run = GetParam();
    const double seconds = stress_seconds();
    Watchdog watchdog(std::chrono::seconds(static_cast<int>(seconds) * 20 + 120));
    const std::unique_ptr<FaceDriver> face = run.face.make();
    tests::ParamMailbox automation;
    tests::ParamMailbox performed; // what a component handler receives from the editor's gestures
    face->forward_performed_edits(&performed);
    // The layout stays the plug-in's own until the first re-activation picks one.
    ASSERT_TRUE(face->activate_only(48000.0, MAX_BLOCK, 2));
    AudioControl ctl;
    NoteLedger notes;
    ThruLedger thru_notes;
    Figures fig;
    std::atomic<std::uint64_t> events_outside{0};
    std::atomic<std::uint64_t> error_results{0};

    std::thread audio([&] {
        tests::AudioBuffers buffers(2, MAX_BLOCK);
        HumSource source(ctl.rate.load(), run.audio_seed);
        ThruTraffic thru(run.audio_seed, 200);
        bool thru_released = false;
        face->set_processing(true);
        while (!ctl.stop.load()) {
            if (ctl.pause_requested.load()) {
                face->set_processing(false);
                ctl.paused = true;
                while (ctl.pause_requested.load() && !ctl.stop.load()) {
                    std::this_thread::yield();
                }
                face->set_processing(true);
                ctl.paused = false;
                continue;
            }
            const std::uint32_t n = BLOCKS[source.next_random() % BLOCKS.size()];
            buffers.set_channels(ctl.channels.load());
            source.set_sample_rate(ctl.rate.load());
            const bool silent = ctl.silent.load();
            source.set_silent(silent);
            source.fill(buffers.in_ptrs(), buffers.channels(), n);
            const auto add = [&](std::size_t slot, double v) {
                face->automate(static_cast<ParamIndex>(slot), v,
                               n == 0 ? 0 : source.next_random() % n);
            };
            performed.take(add);
            automation.take(add); // the host's lane wins over a gesture in the same block
            if (!silent) {
                thru.send(*face, n);
            } else if (!thru_released) { // the host ends its notes as the input goes quiet
                thru.release_all(*face);
                thru_released = true;
            }
            if (face->run(buffers, n).error) {
                ++error_results;
            }
            for (std::size_t i = 0; i < face->event_count(); ++i) {
                const HostEvent e = face->event(i);
                if (e.time >= std::max(n, 1u)) {
                    ++events_outside;
                }
                if (thru_notes.take(e)) {
                    continue;
                }
                if (e.kind == HostEventKind::NoteOn) {
                    notes.on(e);
                } else if (e.kind == HostEventKind::NoteOff) {
                    notes.off(e);
                } else if (e.kind == HostEventKind::Bend) {
                    notes.bend = e.bend;
                }
            }
            fig.events += face->event_count();
            fig.samples += n;
            if (silent) {
                ctl.silent_samples += n;
            }
            ++ctl.blocks;
        }
        face->set_processing(false);
    });

    std::atomic<bool> gui_stop{false};
    std::atomic<std::uint64_t> gestures{0};
    std::thread gui([&] {
        HumSource rng(1.0, run.gui_seed);
        lib::ParameterGestures& editor_side = face->editor_gestures();
        while (!gui_stop.load()) {
            const std::size_t slot = random_slot(rng.next_random());
            const auto index = static_cast<ParamIndex>(slot);
            editor_side.begin_edit(index);
            for (std::uint32_t k = rng.next_random() % 5 + 1; k > 0; --k) {
                editor_side.set_normalized(index, grid_value(slot, rng.next_random()));
            }
            editor_side.end_edit(index);
            ++gestures;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    // Main thread traffic.
    HumSource rng(1.0, run.main_seed);
    std::string saved;
    ASSERT_TRUE(face->save_state(saved));
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        const std::uint32_t op = rng.next_random() % 16;
        const std::size_t slot = random_slot(rng.next_random());
        const auto index = static_cast<ParamIndex>(slot);
        if (op < 6) {
            // A host changes a value on both sides: its main-thread side now, the processor
            // with the next block.
            const float v = grid_value(slot, rng.next_random());
            ASSERT_TRUE(face->main_set(index, v));
            automation.post(slot, v);
            ++fig.param_writes;
        } else if (op < 10) {
            for (std::size_t k = 0; k < lib::PARAM_COUNT; ++k) {
                double v = -1.0;
                ASSERT_TRUE(face->main_get(static_cast<ParamIndex>(k), v));
                ASSERT_TRUE(v >= 0.0 && v <= 1.0) << v;
                ++fig.param_reads;
            }
        } else if (op < 12) {
            ASSERT_TRUE(face->text_round_trip(index));
            ++fig.texts;
        } else if (op == 12) {
            ASSERT_TRUE(face->save_state(saved));
            ++fig.saves;
        } else if (op == 13) {
            ASSERT_TRUE(face->load_state(saved, 1 + rng.next_random() % 64));
            ++fig.loads;
        } else if (op == 14) {
            ctl.pause();
            ASSERT_TRUE(face->deactivate());
            const std::uint32_t channels = 1 + rng.next_random() % 2;
            ASSERT_TRUE(face->choose_layout(channels));
            ctl.channels = channels;
            const double rate = RATES[rng.next_random() % RATES.size()];
            ctl.rate = rate;
            ASSERT_TRUE(face->activate_only(rate, MAX_BLOCK, channels));
            ctl.resume();
            ++fig.activations;
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

    // Quiet down: no more gestures, then the queued ones reach the host.
    gui_stop = true;
    gui.join();
    fig.gestures = gestures.load();
    ctl.wait_blocks(8);
    // Last values, through the host's automation lane.
    std::array<float, lib::PARAM_COUNT> expected{};
    for (std::size_t slot = 0; slot < lib::PARAM_COUNT; ++slot) {
        const float v = grid_value(slot, rng.next_random());
        expected[slot] = expected_after(slot, v);
        ASSERT_TRUE(face->main_set(static_cast<ParamIndex>(slot), v));
        automation.post(slot, v);
    }
    ctl.wait_blocks(8);
    ctl.silent = true;
    while (ctl.silent_samples.load() < static_cast<std::uint64_t>(3.0 * ctl.rate.load())) {
        std::this_thread::yield();
    }
    ctl.stop = true;
    audio.join();
    fig.blocks = ctl.blocks.load();

    report(face->name(), seconds, fig, notes, thru_notes);
    EXPECT_EQ(error_results.load(), 0u);
    EXPECT_EQ(events_outside.load(), 0u);
    EXPECT_EQ(notes.violations, 0);
    EXPECT_EQ(notes.count(), 0) << "a note-on without its note-off after 3 s of silence";
    EXPECT_EQ(notes.ons, notes.offs);
    EXPECT_GT(notes.ons, 0);
    EXPECT_EQ(notes.bend, 8192) << "the synth is left bent";
    EXPECT_EQ(thru_notes.violations, 0u);
    EXPECT_EQ(thru_notes.count(), 0u) << "a passed note-on without its note-off";
    if (std::string(face->name()) == "CLAP") {
        EXPECT_GT(thru_notes.ons, 0u);
    }
    if (const std::optional<int> performs = face->performed_edits()) {
        EXPECT_GT(*performs, 0) << "the editor's gestures reach the host";
    }
    for (std::size_t slot = 0; slot < lib::PARAM_COUNT; ++slot) {
        double v = -1.0;
        ASSERT_TRUE(face->main_get(static_cast<ParamIndex>(slot), v));
        EXPECT_EQ(static_cast<float>(v), expected[slot]) << lib::PARAM_SPECS[slot].id;
    }
    face->deactivate();
}

std::string run_name(const ::testing::TestParamInfo<StressRun>& run) {
    return run.param.face.name;
}

INSTANTIATE_TEST_SUITE_P(Faces, AbiStress, ::testing::ValuesIn(RUNS), run_name);

} // namespace
} // namespace hummerlin::abi_test
