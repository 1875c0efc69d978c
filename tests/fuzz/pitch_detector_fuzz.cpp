// One analysis frame per input, for either mode at a sample rate from the input: raw 16-bit
// samples, a periodic wave built from the input (a cycle of its bytes at a period it picks, so
// the lag search finds dips), or raw float bits that may not be numbers. Properties: on finite
// frames the production path agrees with the reference bit for bit; a pitch is 0 or a finite
// note; a confidence lies in 0..1, and is 0 without a pitch.

#include "fuzz_check.hpp"
#include "fuzz_input.hpp"

#include "dsp/pitch_detector.hpp"

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using hummerlin::dsp::PitchDetector;
using hummerlin::dsp::PitchEstimate;

namespace {

struct Setup {
    std::size_t frame;
    float rate;
    float min_freq;
    float max_freq;
};
constexpr std::array<Setup, 6> SETUPS = {{
    {2048, 48000.0f, 55.0f, 1200.0f},
    {2048, 44100.0f, 55.0f, 1200.0f},
    {2048, 96000.0f, 55.0f, 1200.0f},
    {4096, 48000.0f, 28.0f, 500.0f},
    {4096, 22050.0f, 28.0f, 500.0f},
    {2048, 8000.0f, 55.0f, 1200.0f},
}};

bool same(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hummerlin::fuzz::FuzzInput in(data, size);
    static std::array<std::unique_ptr<PitchDetector>, SETUPS.size()> detectors;
    const std::size_t which = in.byte() % SETUPS.size();
    const Setup& s = SETUPS[which];
    if (!detectors[which]) {
        detectors[which] = std::make_unique<PitchDetector>(s.frame, s.rate, s.min_freq, s.max_freq);
    }
    PitchDetector& d = *detectors[which];

    std::vector<float> frame(s.frame, 0.0f);
    const std::uint8_t kind = in.byte();
    bool finite = true;
    switch (kind % 3) {
    case 0: // raw 16-bit samples, repeated when the input runs out
        for (std::size_t i = 0; i < frame.size(); ++i) {
            frame[i] = static_cast<float>(in.take<std::int16_t>()) / 32768.0f;
        }
        break;
    case 1: { // a periodic wave: one cycle from the input at a chosen period
        const std::uint32_t period = 8 + in.below(2000);
        std::array<float, 64> cycle{};
        const std::size_t points = 2 + in.below(63);
        for (std::size_t k = 0; k < points; ++k) {
            cycle[k] = static_cast<float>(static_cast<std::int8_t>(in.byte())) / 128.0f;
        }
        const float noise = static_cast<float>(in.byte()) / 2550.0f;
        for (std::size_t i = 0; i < frame.size(); ++i) {
            const std::size_t k = (i % period) * points / period;
            const float jitter =
                noise * static_cast<float>(static_cast<std::int8_t>(in.byte())) / 128.0f;
            frame[i] = cycle[k] + jitter;
        }
        break;
    }
    default: // raw float bits: infinities and NaNs too
        for (std::size_t i = 0; i < frame.size(); ++i) {
            frame[i] = in.take<float>();
            finite = finite && std::isfinite(frame[i]);
        }
        break;
    }

    const PitchEstimate fast = d.estimate(frame.data());
    const PitchEstimate ref = d.estimate_reference(frame.data());
    for (const PitchEstimate& e : {fast, ref}) {
        FUZZ_CHECK(e.pitch == 0.0f || std::isfinite(e.pitch) || !finite);
        if (finite) {
            FUZZ_CHECK(e.confidence >= 0.0f && e.confidence <= 1.0f);
            FUZZ_CHECK(e.pitch != 0.0f || e.confidence == 0.0f);
        }
    }
    if (finite) {
        FUZZ_CHECK(same(fast.pitch, ref.pitch) && same(fast.confidence, ref.confidence));
    }
    return 0;
}
