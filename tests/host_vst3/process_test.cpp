// Processing as hosts do it, the friendly way and the hostile ways.

#include "vst3_module.hpp"

#include <cmath>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

namespace hummerlin::tests {
namespace {

/// Runs a 440 Hz sine of amplitude 0.5 at 48 kHz through blocks of `block` samples for
/// `total` samples; returns the events with their absolute sample positions.
std::vector<std::pair<std::int64_t, Vst::Event>> sing(Plugin& p, int32 block, std::int64_t total,
                                                      bool with_event_list = true) {
    std::vector<std::pair<std::int64_t, Vst::Event>> out;
    std::int64_t t = 0;
    while (t < total) {
        Block b(block);
        for (int32 i = 0; i < block; ++i) {
            // The phase follows the absolute position t + i; starting it anew in each block would
            // break the sine at the block borders and disturb the pitch.
            b.in[static_cast<std::size_t>(i)] =
                static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 440.0 *
                                                  static_cast<double>(t + i) / 48000.0));
        }
        EventList events;
        b.data.outputEvents = with_event_list ? &events : nullptr;
        EXPECT_EQ(p.processor->process(b.data), kResultOk);
        for (const Vst::Event& e : events.events) {
            // sampleOffset counts from the start of its block: offset 71 in the block at 3000 is
            // sample 3071.
            out.emplace_back(t + e.sampleOffset, e);
        }
        // The loop runs whole blocks, so a total that is no multiple of the block size is overrun
        // to the next one.
        t += block;
    }
    return out;
}

TEST(Vst3Process, SineBecomesNoteOnAtItsHop) {
    Plugin p;
    p.start();
    // Blocks of 1000 samples do not line up with the 512-sample hops.
    const auto events = sing(p, 1000, 8000);
    // 8000 samples hold 15 full hops, so exactly one event also means that the steady tone does
    // not trigger its note again.
    ASSERT_EQ(events.size(), 1u);
    const auto& [at, e] = events.front();
    // Note on in the sixth hop: first pitch in hop 4, then three steady hops; the event sits on
    // the sample that completed the hop.
    EXPECT_EQ(at, 6 * 512 - 1);
    EXPECT_EQ(e.type, Vst::Event::kNoteOnEvent);
    EXPECT_EQ(e.busIndex, 0);
    EXPECT_EQ(e.noteOn.pitch, 69);
    EXPECT_EQ(e.noteOn.channel, 0);
    // The note id equals the pitch, and the later note-off repeats it so that the host can pair
    // the two.
    EXPECT_EQ(e.noteOn.noteId, 69);
    EXPECT_FLOAT_EQ(e.noteOn.velocity, 119.0f / 127.0f);
    EXPECT_EQ(e.noteOn.length, 0);
    EXPECT_EQ(e.noteOn.tuning, 0.0f);
}

TEST(Vst3Process, ResetEndsTheSoundingNoteWithTheSameId) {
    Plugin p;
    p.start();
    // 4096 samples are eight hops: the note starts in the sixth and is still sounding at the end.
    ASSERT_EQ(sing(p, 512, 4096).size(), 1u);
    ASSERT_EQ(p.processor->setProcessing(false), kResultOk);
    ASSERT_EQ(p.processor->setProcessing(true), kResultOk); // resets: the note ends
    // 64 samples complete no hop of 512, so the note-off comes from the reset and not from a new
    // look at the input, and it is due at the first sample.
    Block b(64);
    EventList events;
    b.data.outputEvents = &events;
    ASSERT_EQ(p.processor->process(b.data), kResultOk);
    ASSERT_EQ(events.events.size(), 1u);
    EXPECT_EQ(events.events[0].type, Vst::Event::kNoteOffEvent);
    EXPECT_EQ(events.events[0].sampleOffset, 0);
    EXPECT_EQ(events.events[0].busIndex, 0);
    EXPECT_EQ(events.events[0].noteOff.channel, 0);
    EXPECT_EQ(events.events[0].noteOff.noteId, 69);
    EXPECT_EQ(events.events[0].noteOff.pitch, 69);
}

TEST(Vst3Process, WithoutAnEventListTheBlocksEventsAreDropped) {
    Plugin p;
    p.start();
    // With a null list sing() has nothing to collect, so what counts here is its own check that
    // each process() call succeeds.
    EXPECT_TRUE(sing(p, 512, 4096, false).empty());
    // The note-on of hop 6 went nowhere, and does not come out later either.
    EXPECT_TRUE(sing(p, 512, 2048).empty());
}

TEST(Vst3Process, ParameterQueuesApplyEveryPointInOrder) {
    Plugin p;
    p.start();
    ParamChanges changes;
    // Queues are numbered in the order in which their ids are first added: gate 0, pass-through 1,
    // the unknown id 2, octave 3. The indices used below rely on it.
    changes.add(GATE_ID, 0, 0.2);
    changes.add(GATE_ID, 64, 0.7);
    changes.add(THRU_ID, 0, 1.0);
    changes.null_queue[1] = true; // handed out as a null queue
    // An unknown id must neither fail the call nor stop the queue behind it.
    changes.add(12345, 0, 0.3);
    changes.add(OCTAVE_ID, 0, 1.0);
    changes.add(OCTAVE_ID, 10, 0.25);
    changes.add(OCTAVE_ID, 20, 0.0);
    changes.queues[3].failing_point = 2; // skipped: 0.25 is the last point that can be fetched

    Block b(128);
    b.data.inputParameterChanges = &changes;
    ASSERT_EQ(p.processor->process(b.data), kResultOk);
    // The last point of the queue is the value that stands after the block. What process() applies
    // shows through the controller, although the controller's own setParamNormalized() has no
    // effect while the host processes.
    EXPECT_NEAR(p.controller->getParamNormalized(GATE_ID), 0.7, 1e-6);
    EXPECT_DOUBLE_EQ(p.controller->getParamNormalized(OCTAVE_ID), 0.25);
    EXPECT_EQ(p.controller->getParamNormalized(THRU_ID), 0.0) << "a null queue carries nothing";

    // A flush (no samples, no buffers) applies changes just the same.
    changes.clear();
    changes.add(GATE_ID, 0, 0.1);
    Vst::ProcessData flush;
    flush.inputParameterChanges = &changes;
    EventList events;
    flush.outputEvents = &events;
    ASSERT_EQ(p.processor->process(flush), kResultOk);
    EXPECT_NEAR(p.controller->getParamNormalized(GATE_ID), 0.1, 1e-6);
    EXPECT_TRUE(events.events.empty());
}

TEST(Vst3Process, BuffersInPlaceAndOutOfPlace) {
    Plugin p;
    // Set before start(), because the controller drops changes while the host processes.
    ASSERT_EQ(p.controller->setParamNormalized(THRU_ID, 1.0), kResultOk);
    p.start();
    for (const bool in_place : {false, true}) {
        Block b(256, in_place);
        for (std::size_t i = 0; i < b.in.size(); ++i) {
            b.in[i] = 0.001f * static_cast<float>(i);
        }
        // Kept apart because an in-place run writes its output over b.in.
        const std::vector<float> input = b.in;
        ASSERT_EQ(p.processor->process(b.data), kResultOk);
        EXPECT_EQ(in_place ? b.in : b.out, input) << (in_place ? "in place" : "out of place");
    }
    // Pass-through off: the output is silent, the host's input untouched.
    ASSERT_EQ(p.processor->setProcessing(false), kResultOk);
    ASSERT_EQ(p.controller->setParamNormalized(THRU_ID, 0.0), kResultOk);
    ASSERT_EQ(p.processor->setProcessing(true), kResultOk);
    Block b(256);
    b.in.assign(b.in.size(), 0.25f);
    // Starts at 1 so that silence must have been written, not merely left there.
    b.out.assign(b.out.size(), 1.0f);
    ASSERT_EQ(p.processor->process(b.data), kResultOk);
    EXPECT_EQ(b.out, std::vector<float>(256, 0.0f));
    EXPECT_EQ(b.in, std::vector<float>(256, 0.25f));
}

TEST(Vst3Process, ChannelsBeyondTheMonoLayoutAreSilenced) {
    // A host that hands a two-channel bus to the mono arrangement.
    constexpr std::size_t N = 256;
    std::vector<float> dry(N), other(N);
    for (std::size_t i = 0; i < N; ++i) {
        dry[i] = 0.001f * static_cast<float>(i);
        // Differs from dry in sign and slope, so output taken from the wrong channel cannot look
        // right.
        other[i] = -0.002f * static_cast<float>(i);
    }
    const std::vector<float> silence(N, 0.0f);
    for (const bool thru : {false, true}) {
        for (const bool in_place : {false, true}) {
            Plugin p;
            ASSERT_EQ(p.controller->setParamNormalized(THRU_ID, thru ? 1.0 : 0.0), kResultOk);
            p.start();
            // The outputs start at 3.0, which neither dry nor silence contains, so a sample left
            // unwritten shows.
            std::vector<float> in_l = dry, in_r = other, out_l(N, 3.0f), out_r(N, 3.0f);
            float* ins[] = {in_l.data(), in_r.data()};
            // In place, each output channel is the input buffer itself, so a channel that is
            // simply skipped would keep the host's input.
            float* outs[] = {in_place ? in_l.data() : out_l.data(),
                             in_place ? in_r.data() : out_r.data()};
            Vst::AudioBusBuffers in_bus, out_bus;
            in_bus.numChannels = out_bus.numChannels = 2;
            in_bus.channelBuffers32 = ins;
            out_bus.channelBuffers32 = outs;
            Vst::ProcessData data;
            data.numSamples = static_cast<int32>(N);
            data.numInputs = data.numOutputs = 1;
            data.inputs = &in_bus;
            data.outputs = &out_bus;
            ASSERT_EQ(p.processor->process(data), kResultOk);
            const std::vector<float>& left = in_place ? in_l : out_l;
            const std::vector<float>& right = in_place ? in_r : out_r;
            EXPECT_EQ(left, thru ? dry : silence) << thru << in_place;
            EXPECT_EQ(right, silence) << "pass-through " << thru << ", in place " << in_place;
        }
    }
}

TEST(Vst3Process, WrongOrderAndBadSetupAreRefused) {
    Plugin p;
    Block b(64);
    EXPECT_EQ(p.processor->process(b.data), kResultFalse) << "before setupProcessing";
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, 48000.0};
    ASSERT_EQ(p.processor->setupProcessing(setup), kResultOk);
    EXPECT_EQ(p.processor->process(b.data), kResultFalse) << "before setActive";
    // The refused rates come after a good setup and leave it in force: the activation and the
    // process() call below succeed without another setupProcessing().
    for (const double bad : {0.0, -48000.0, std::nan(""), static_cast<double>(INFINITY)}) {
        Vst::ProcessSetup s{Vst::kRealtime, Vst::kSample32, 512, bad};
        EXPECT_EQ(p.processor->setupProcessing(s), kInvalidArgument) << bad;
    }
    ASSERT_EQ(p.component->setActive(true), kResultOk);
    ASSERT_EQ(p.component->setActive(true), kResultOk) << "a second activation rebuilds";
    // process() needs an active component, but not a call of setProcessing(true).
    EXPECT_EQ(p.processor->process(b.data), kResultOk);
    b.data.symbolicSampleSize = Vst::kSample64;
    EXPECT_EQ(p.processor->process(b.data), kResultFalse) << "64-bit buffers were refused";
    ASSERT_EQ(p.component->setActive(false), kResultOk);
    ASSERT_EQ(p.component->setActive(false), kResultOk);
    // Back to 32-bit, so the refusal below comes from the deactivation and not from the sample
    // size.
    b.data.symbolicSampleSize = Vst::kSample32;
    EXPECT_EQ(p.processor->process(b.data), kResultFalse) << "after deactivation";
}

TEST(Vst3Process, HostileCallsJustWork) {
    struct Shape {
        const char* name;
        int32 samples;
        bool null_inputs, null_outputs, zero_channels, null_channel_pointer, null_channel_array;
    };
    const Shape shapes[] = {
        {"0 samples, null buffers", 0, true, true, false, false, false},
        {"samples, null outputs", 512, false, true, false, false, false},
        {"samples, null inputs", 512, true, false, false, false, false},
        {"0 channels", 512, false, false, true, false, false},
        {"null channel pointer", 512, false, false, false, true, false},
        {"null channel array", 512, false, false, false, false, true},
        {"negative samples", -5, false, false, false, false, false},
    };
    for (const double rate : {1234.5678, 44100.0, 1234567.8}) {
        Plugin p;
        p.start(rate);
        for (const Shape& s : shapes) {
            // The buffers need a size of at least 0, while numSamples keeps the raw value: the -5
            // reaches the plug-in together with empty buffers.
            Block b(std::max(s.samples, 0));
            b.data.numSamples = s.samples;
            if (s.null_inputs) {
                b.data.inputs = nullptr;
            }
            if (s.null_outputs) {
                b.data.outputs = nullptr;
            }
            if (s.zero_channels) {
                b.inputs.numChannels = b.outputs.numChannels = 0;
            }
            if (s.null_channel_pointer) {
                b.in_ptr = nullptr;
                b.out_ptr = nullptr;
            }
            if (s.null_channel_array) {
                b.inputs.channelBuffers32 = nullptr;
                b.outputs.channelBuffers32 = nullptr;
            }
            // One instance takes all the shapes in turn, so each must also leave it able to handle
            // the next. Missing buffers count as kResultOk, unlike the calls in the wrong order
            // above.
            EXPECT_EQ(p.processor->process(b.data), kResultOk) << s.name << " at " << rate;
        }
        // Random block sizes, with and without the optional lists, from another thread.
        std::thread audio([&p, rate] {
            // Seeded from the rate, so each rate has its own block sizes and the next run repeats
            // them.
            std::mt19937 rng(static_cast<unsigned>(rate));
            std::uniform_int_distribution<int32> size(0, 8191);
            EventList events;
            Vst::ProcessContext context{};
            for (int i = 0; i < 300; ++i) {
                Block b(size(rng));
                for (std::size_t k = 0; k < b.in.size(); ++k) {
                    b.in[k] = 0.3f *
                              std::sin(0.05f * static_cast<float>(k + static_cast<std::size_t>(i)));
                }
                // The two conditions have different periods, so rounds 0 to 3 already meet the
                // four mixes: neither, both, events alone, context alone.
                b.data.outputEvents = (i % 3 == 0) ? nullptr : &events;
                b.data.processContext = (i % 2 == 0) ? nullptr : &context;
                EXPECT_EQ(p.processor->process(b.data), kResultOk);
                for (const Vst::Event& e : events.events) {
                    EXPECT_GE(e.sampleOffset, 0);
                    // In a block of 300 samples the offsets may reach 299; for an empty block the
                    // limit is 1, which still lets an event sit at offset 0.
                    EXPECT_LT(e.sampleOffset, std::max(b.data.numSamples, 1));
                }
                // The list outlives the block, so without clearing it old offsets would be held
                // against the size of a later, shorter block.
                events.events.clear();
            }
        });
        // The lambda holds p by reference, so the thread must end before p goes out of scope.
        audio.join();
    }
}

} // namespace
} // namespace hummerlin::tests
