// Denormals cost a hundred times a normal operation on x86, so processing must run with
// flush-to-zero and denormals-are-zero both on, whatever mode the host's audio thread is in,
// and hand the host its own mode back. Seen from the host only: its event and parameter lists
// note the mode in every call the plug-in makes of them during a block (0-sample blocks too),
// and the host reads its mode again after the call.

#include "abi_harness.hpp"
#include "face_driver.hpp"
#include "float_mode.hpp"
#include "hum_source.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#if HUMMERLIN_TEST_FLOAT_MODE

namespace hummerlin::abi_test {
namespace {

using tests::DENORMALS_ARE_ZERO;
using tests::float_mode;
using tests::FLUSH_TO_ZERO;
using tests::set_float_mode;

constexpr double RATE = 48000.0;
constexpr std::uint32_t BLOCK = 512;
constexpr std::uint32_t BLOCKS = 200; // two seconds of the hum: notes start and end
// Every exception masked, rounding to nearest: what a thread starts with.
constexpr std::uint32_t STARTING_MODE = 0x1F80;
constexpr std::uint32_t ROUND_TOWARD_ZERO = 0x6000;
// The control bits; the low six are the sticky exception flags the plug-in's arithmetic may
// raise, which hosts do not read.
constexpr std::uint32_t CONTROL_BITS = ~0x3Fu;

struct HostMode {
    const char* name;
    std::uint32_t mode;
};

constexpr std::array<HostMode, 5> HOST_MODES = {{
    {"the starting mode", STARTING_MODE},
    {"flush-to-zero alone", STARTING_MODE | FLUSH_TO_ZERO},
    {"denormals-are-zero alone", STARTING_MODE | DENORMALS_ARE_ZERO},
    {"both flush bits", STARTING_MODE | FLUSH_TO_ZERO | DENORMALS_ARE_ZERO},
    {"rounding toward zero", STARTING_MODE | ROUND_TOWARD_ZERO},
}};

class DenormalMode : public ::testing::TestWithParam<Face> {};

TEST_P(DenormalMode, FlushedInsideProcessingAndTheHostsModeBackAfter) {
    const std::uint32_t own = float_mode();
    for (const HostMode& host : HOST_MODES) {
        const std::unique_ptr<FaceDriver> face = GetParam().make();
        ASSERT_TRUE(face->activate(RATE, BLOCK));
        tests::AudioBuffers buffers(1, BLOCK);
        HumSource hum(RATE);
        std::uint32_t unflushed = 0, wrong_after = 0;
        std::size_t events = 0;
        for (std::uint32_t b = 0; b < BLOCKS; ++b) {
            const std::uint32_t n = b % 10 == 9 ? 0 : BLOCK;
            hum.fill(buffers.in_ptrs(), 1, n);
            // A parameter event in every block, so the plug-in reads the host's list in each.
            face->automate(lib::ParamIndex::Bend, b % 2 == 0 ? 1.0 : 0.0);
            set_float_mode(host.mode);
            const BlockStatus status = face->run(buffers, n);
            const std::uint32_t after = float_mode();
            set_float_mode(own);
            ASSERT_GT(status.flush_seen.calls, 0u) << host.name << ", block " << b;
            unflushed += status.flush_seen.unflushed;
            wrong_after += (after & CONTROL_BITS) != host.mode ? 1 : 0;
            events += face->event_count();
        }
        face->stop();
        EXPECT_EQ(unflushed, 0u) << "calls of the host's lists without both flush bits, from "
                                 << host.name;
        EXPECT_EQ(wrong_after, 0u)
            << "blocks that left the host in another mode than " << host.name;
        EXPECT_GT(events, 10u) << "the plug-in pushed its notes and bends to the host's list";
    }
}

std::string face_name(const ::testing::TestParamInfo<Face>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Faces, DenormalMode, ::testing::ValuesIn(FACES), face_name);

} // namespace
} // namespace hummerlin::abi_test

#endif
