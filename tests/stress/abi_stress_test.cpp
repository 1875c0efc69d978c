// Both faces under the thread traffic of a real session, through their entry points: an audio
// thread processing blocks of varying sizes (with host automation), a GUI-like thread making
// the editor's parameter gestures, and a main thread changing and reading parameters, saving
// and loading state and cycling activation (pausing the audio thread first, as hosts do). Run
// under ThreadSanitizer in CI. After the traffic stops, the main thread writes a last value for
// every parameter and the input goes silent: every note that went on must have gone off, and
// every parameter must read back the last value written.
//
// HUMMERLIN_STRESS_SECONDS sets the traffic duration per face (default 3).

#include "abi_harness.hpp"
#include "hum_source.hpp"

#include "host/param_table.hpp"
#include "lib/parameter_set.hpp"

#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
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
    std::array<int, 128> sounding{};
    int ons = 0;
    int offs = 0;
    int violations = 0; // note-off without note-on, a second note-on, or two notes at once
    int bend = 8192;    // the 14-bit bend the synth last heard

    void on(int key) {
        ++ons;
        if (key < 0 || key > 127 || sounding[static_cast<std::size_t>(key)] != 0 || count() != 0) {
            ++violations;
        }
        if (key >= 0 && key <= 127) {
            ++sounding[static_cast<std::size_t>(key)];
        }
    }
    void off(int key) {
        ++offs;
        if (key < 0 || key > 127 || sounding[static_cast<std::size_t>(key)] != 1) {
            ++violations;
            return;
        }
        --sounding[static_cast<std::size_t>(key)];
    }
    int count() const {
        int n = 0;
        for (const int s : sounding) {
            n += s;
        }
        return n;
    }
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

void report(const char* face, double seconds, const Figures& f, const NoteLedger& notes) {
    std::printf(
        "%s stress, %.1f s: %llu blocks (%llu samples), %llu events, %d note-ons, "
        "%llu host parameter writes, %llu reads, %llu gestures, %llu saves, %llu "
        "loads, %llu re-activations, %llu text conversions\n",
        face, seconds, static_cast<unsigned long long>(f.blocks),
        static_cast<unsigned long long>(f.samples), static_cast<unsigned long long>(f.events),
        notes.ons, static_cast<unsigned long long>(f.param_writes),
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

/// Any of the nine, "bass" included: a mode switch ends the sounding note.
std::size_t random_slot(std::uint32_t r) {
    return r % lib::PARAM_COUNT;
}

// ---------------------------------------------------------------- CLAP

TEST(AbiStress, ClapHostThreads) {
    const double seconds = stress_seconds();
    Watchdog watchdog(std::chrono::seconds(static_cast<int>(seconds) * 20 + 120));
    ClapPlugin plugin;
    const clap::clap_plugin* p = plugin.plugin();
    ASSERT_TRUE(p->activate(p, 48000.0, 1, MAX_BLOCK));
    AudioControl ctl;
    ParamMailbox automation;
    NoteLedger notes;
    Figures fig;
    std::atomic<std::uint64_t> events_outside{0};
    std::atomic<std::uint64_t> error_results{0};

    std::thread audio([&] {
        AudioBuffers buffers(2, MAX_BLOCK);
        ClapInputEvents in;
        ClapOutputEvents out;
        HumSource source(ctl.rate.load(), 7);
        p->start_processing(p);
        while (!ctl.stop.load()) {
            if (ctl.pause_requested.load()) {
                p->stop_processing(p);
                ctl.paused = true;
                while (ctl.pause_requested.load() && !ctl.stop.load()) {
                    std::this_thread::yield();
                }
                p->start_processing(p);
                ctl.paused = false;
                continue;
            }
            const std::uint32_t n = BLOCKS[source.next_random() % BLOCKS.size()];
            buffers.set_channels(ctl.channels.load());
            source.set_sample_rate(ctl.rate.load());
            const bool silent = ctl.silent.load();
            source.set_silent(silent);
            source.fill(buffers.in_ptrs(), buffers.channels(), n);
            in.clear();
            automation.take([&](std::size_t slot, double v) {
                clap::clap_event_param_value e{};
                e.header = {sizeof e, n == 0 ? 0 : source.next_random() % n,
                            clap::CLAP_CORE_EVENT_SPACE_ID, clap::CLAP_EVENT_PARAM_VALUE, 0};
                e.param_id = host::HOST_PARAMS[slot].id;
                e.note_id = -1;
                e.port_index = e.channel = e.key = -1;
                e.value = v * host::HOST_PARAMS[slot].clap_max();
                in.add(e);
            });
            out.clear();
            if (plugin.process(buffers, n, &in, &out) == clap::CLAP_PROCESS_ERROR) {
                ++error_results;
            }
            for (std::size_t i = 0; i < out.size(); ++i) {
                const ClapOutEvent& e = out[i];
                if (e.time >= std::max(n, 1u)) {
                    ++events_outside;
                }
                if (e.type == clap::CLAP_EVENT_NOTE_ON) {
                    notes.on(e.key);
                } else if (e.type == clap::CLAP_EVENT_NOTE_OFF) {
                    notes.off(e.key);
                } else if (e.type == clap::CLAP_EVENT_MIDI && (e.midi[0] & 0xF0) == 0xE0) {
                    notes.bend = e.midi[1] | (e.midi[2] << 7);
                }
            }
            fig.events += out.size();
            fig.samples += n;
            if (silent) {
                ctl.silent_samples += n;
            }
            ++ctl.blocks;
        }
        p->stop_processing(p);
    });

    std::atomic<bool> gui_stop{false};
    std::atomic<std::uint64_t> gestures{0};
    std::thread gui([&] {
        HumSource rng(1.0, 99);
        clap::ClapInstance& editor_side = plugin.instance();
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
    HumSource rng(1.0, 3);
    std::string saved;
    ASSERT_TRUE(plugin.save(saved));
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        const std::uint32_t op = rng.next_random() % 16;
        const std::size_t slot = random_slot(rng.next_random());
        const clap::clap_id id = host::HOST_PARAMS[slot].id;
        if (op < 6) {
            automation.post(slot, grid_value(slot, rng.next_random()));
            ++fig.param_writes;
        } else if (op < 10) {
            for (const host::HostParam& hp : host::HOST_PARAMS) {
                double v = -1.0;
                ASSERT_TRUE(plugin.params().get_value(p, hp.id, &v));
                ASSERT_TRUE(v >= 0.0 && v <= hp.clap_max()) << v;
                ++fig.param_reads;
            }
        } else if (op < 12) {
            char text[64];
            double v = 0.0;
            ASSERT_TRUE(plugin.params().get_value(p, id, &v));
            ASSERT_TRUE(plugin.params().value_to_text(p, id, v, text, sizeof text));
            ASSERT_TRUE(plugin.params().text_to_value(p, id, text, &v));
            ++fig.texts;
        } else if (op == 12) {
            ASSERT_TRUE(plugin.save(saved));
            ++fig.saves;
        } else if (op == 13) {
            ASSERT_TRUE(plugin.load(saved, 1 + rng.next_random() % 64));
            ++fig.loads;
        } else if (op == 14) {
            ctl.pause();
            p->deactivate(p);
            const std::uint32_t config = rng.next_random() % 2;
            if (const auto* ports = plugin.ports_config()) {
                clap::clap_audio_ports_config info{};
                ASSERT_TRUE(ports->get(p, config, &info));
                ASSERT_TRUE(ports->select(p, info.id));
                ctl.channels = info.main_input_channel_count;
            }
            const double rate = RATES[rng.next_random() % RATES.size()];
            ctl.rate = rate;
            ASSERT_TRUE(p->activate(p, rate, 1, MAX_BLOCK));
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

    report("CLAP", seconds, fig, notes);
    EXPECT_EQ(error_results.load(), 0u);
    EXPECT_EQ(events_outside.load(), 0u);
    EXPECT_EQ(notes.violations, 0);
    EXPECT_EQ(notes.count(), 0) << "a note-on without its note-off after 3 s of silence";
    EXPECT_EQ(notes.ons, notes.offs);
    EXPECT_GT(notes.ons, 0);
    EXPECT_EQ(notes.bend, 8192) << "the synth is left bent";
    for (std::size_t slot = 0; slot < lib::PARAM_COUNT; ++slot) {
        double v = -1.0;
        ASSERT_TRUE(plugin.params().get_value(p, host::HOST_PARAMS[slot].id, &v));
        EXPECT_EQ(static_cast<float>(v / host::HOST_PARAMS[slot].clap_max()), expected[slot])
            << lib::PARAM_SPECS[slot].id;
    }
    p->deactivate(p);
}

// ---------------------------------------------------------------- VST3

TEST(AbiStress, Vst3HostThreads) {
    const double seconds = stress_seconds();
    Watchdog watchdog(std::chrono::seconds(static_cast<int>(seconds) * 20 + 120));
    Vst3Plugin plugin;
    ParamMailbox automation;
    ParamMailbox performed; // what the component handler receives from the editor's gestures
    plugin.handler().forward = &performed;
    ASSERT_TRUE(plugin.activate(48000.0, MAX_BLOCK, 2));
    AudioControl ctl;
    NoteLedger notes;
    Figures fig;
    std::atomic<std::uint64_t> events_outside{0};
    std::atomic<std::uint64_t> failed_results{0};

    std::thread audio([&] {
        AudioBuffers buffers(2, MAX_BLOCK);
        Vst3ParamChanges changes;
        Vst3EventList out;
        HumSource source(ctl.rate.load(), 11);
        plugin.processor()->setProcessing(true);
        while (!ctl.stop.load()) {
            if (ctl.pause_requested.load()) {
                plugin.processor()->setProcessing(false);
                ctl.paused = true;
                while (ctl.pause_requested.load() && !ctl.stop.load()) {
                    std::this_thread::yield();
                }
                plugin.processor()->setProcessing(true);
                ctl.paused = false;
                continue;
            }
            const std::uint32_t n = BLOCKS[source.next_random() % BLOCKS.size()];
            buffers.set_channels(ctl.channels.load());
            source.set_sample_rate(ctl.rate.load());
            const bool silent = ctl.silent.load();
            source.set_silent(silent);
            source.fill(buffers.in_ptrs(), buffers.channels(), n);
            changes.clear();
            const auto add = [&](std::size_t slot, double v) {
                changes.add(host::HOST_PARAMS[slot].id,
                            n == 0 ? 0 : static_cast<int32>(source.next_random() % n), v);
            };
            performed.take(add);
            automation.take(add); // the host's lane wins over a gesture in the same block
            out.clear();
            if (plugin.process(buffers, static_cast<std::int32_t>(n), &changes, &out) !=
                kResultOk) {
                ++failed_results;
            }
            for (int32 i = 0; i < out.count; ++i) {
                const Vst::Event& e = out.events[static_cast<std::size_t>(i)];
                if (e.sampleOffset < 0 ||
                    static_cast<std::uint32_t>(e.sampleOffset) >= std::max(n, 1u)) {
                    ++events_outside;
                }
                if (e.type == Vst::Event::kNoteOnEvent) {
                    notes.on(e.noteOn.pitch);
                } else if (e.type == Vst::Event::kNoteOffEvent) {
                    notes.off(e.noteOff.pitch);
                } else if (e.type == Vst::Event::kLegacyMIDICCOutEvent &&
                           e.midiCCOut.controlNumber == Vst::kPitchBend) {
                    notes.bend = (e.midiCCOut.value & 0x7F) | ((e.midiCCOut.value2 & 0x7F) << 7);
                }
            }
            fig.events += static_cast<std::uint64_t>(out.count);
            fig.samples += n;
            if (silent) {
                ctl.silent_samples += n;
            }
            ++ctl.blocks;
        }
        plugin.processor()->setProcessing(false);
    });

    std::atomic<bool> gui_stop{false};
    std::atomic<std::uint64_t> gestures{0};
    std::thread gui([&] {
        HumSource rng(1.0, 77);
        lib::ParameterGestures& editor_side = plugin.instance().gestures();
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

    Vst::IEditController* controller = plugin.controller();
    HumSource rng(1.0, 5);
    std::string saved;
    ASSERT_TRUE(plugin.save(saved));
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        const std::uint32_t op = rng.next_random() % 16;
        const std::size_t slot = random_slot(rng.next_random());
        const Vst::ParamID id = host::HOST_PARAMS[slot].id;
        if (op < 6) {
            // A host changes a value on both sides: the controller now, the processor with
            // the next block.
            const float v = grid_value(slot, rng.next_random());
            ASSERT_EQ(controller->setParamNormalized(id, v), kResultOk);
            automation.post(slot, v);
            ++fig.param_writes;
        } else if (op < 10) {
            for (const host::HostParam& hp : host::HOST_PARAMS) {
                const double v = controller->getParamNormalized(hp.id);
                ASSERT_TRUE(v >= 0.0 && v <= 1.0) << v;
                ++fig.param_reads;
            }
        } else if (op < 12) {
            Vst::String128 text{};
            Vst::ParamValue v = controller->getParamNormalized(id);
            ASSERT_EQ(controller->getParamStringByValue(id, v, text), kResultOk);
            ASSERT_EQ(controller->getParamValueByString(id, text, v), kResultOk);
            ++fig.texts;
        } else if (op == 12) {
            ASSERT_TRUE(plugin.save(saved));
            ++fig.saves;
        } else if (op == 13) {
            ASSERT_TRUE(plugin.load(saved, 1 + static_cast<std::int32_t>(rng.next_random() % 64)));
            ++fig.loads;
        } else if (op == 14) {
            ctl.pause();
            ASSERT_EQ(plugin.component()->setActive(false), kResultOk);
            const std::uint32_t channels = 1 + rng.next_random() % 2;
            const double rate = RATES[rng.next_random() % RATES.size()];
            ctl.channels = channels;
            ctl.rate = rate;
            ASSERT_TRUE(plugin.activate(rate, MAX_BLOCK, channels));
            ctl.resume();
            ++fig.activations;
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

    gui_stop = true;
    gui.join();
    fig.gestures = gestures.load();
    ctl.wait_blocks(8);
    std::array<float, lib::PARAM_COUNT> expected{};
    for (std::size_t slot = 0; slot < lib::PARAM_COUNT; ++slot) {
        const float v = grid_value(slot, rng.next_random());
        expected[slot] = expected_after(slot, v);
        ASSERT_EQ(controller->setParamNormalized(host::HOST_PARAMS[slot].id, v), kResultOk);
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

    report("VST3", seconds, fig, notes);
    EXPECT_EQ(failed_results.load(), 0u);
    EXPECT_EQ(events_outside.load(), 0u);
    EXPECT_EQ(notes.violations, 0);
    EXPECT_EQ(notes.count(), 0) << "a note-on without its note-off after 3 s of silence";
    EXPECT_EQ(notes.ons, notes.offs);
    EXPECT_GT(notes.ons, 0);
    EXPECT_EQ(notes.bend, 8192) << "the synth is left bent";
    EXPECT_GT(plugin.handler().performs.load(), 0);
    for (std::size_t slot = 0; slot < lib::PARAM_COUNT; ++slot) {
        EXPECT_EQ(static_cast<float>(controller->getParamNormalized(host::HOST_PARAMS[slot].id)),
                  expected[slot])
            << lib::PARAM_SPECS[slot].id;
    }
}

} // namespace
} // namespace hummerlin::abi_test
