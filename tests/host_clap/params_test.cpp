// Parameters as a CLAP host lists, shows, types into, automates and modulates them.

#include "clap_test_kit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace hummerlin::host::clap::test {
namespace {

// Drives the plug-in's parameter extension the way a host does and checks what comes back. The
// tests read defaults and display texts, parse typed text, then send value and modulation events
// through process blocks or through flush and read the resulting values. They share one fixture,
// built anew for each test, so events sent in one test don't reach another. Values run from 0 to
// the parameter's maximum, which is 4 for the octave and 1 for the others.
struct ClapParams : ::testing::Test {
    TestHost host;
    // Members initialise in declaration order: inst needs host, and p and params are taken from
    // inst, so this order must stay.
    Instance inst{host};
    const clap_plugin* p = inst.p;
    const clap_plugin_params& params = *inst.params;

    // Fills the buffer with x first, so that a terminator the plug-in failed to write isn't hidden
    // by a stray zero. The buffer holds 64 bytes, so capacity must not go above that.
    std::string text(clap_id id, double value, std::uint32_t capacity = 64) {
        char buf[64];
        std::memset(buf, 'x', sizeof buf);
        EXPECT_TRUE(params.value_to_text(p, id, value, buf, capacity)) << id;
        return buf;
    }
};

TEST_F(ClapParams, InfoInMapOrder) {
    struct Row {
        clap_id id;
        const char* name;
        std::uint32_t flags;
        double max;
        double default_value; // normalised default x max
    };
    // Defaults are offsets into the plain range: the gate spans -70 to -10 dB, so -45 dB is (70 -
    // 45) / 60 = 25/60. Row order is index order.
    const Row rows[] = {
        {GATE, "Gate", 0x420, 1, 25.0 / 60.0},
        {SPLIT, "New-note distance", 0x420, 1, 50.0 / 220.0},
        {CONF, "Pitch confidence", 0x420, 1, 0.2 / 0.65},
        {SETTLE, "Note settle", 0x420, 1, 12.0 / 70.0},
        {REL, "Release", 0x420, 1, 33.0 / 190.0},
        {BASS, "Bass range", 0x421, 1, 0},
        {OCTAVE, "Octave", 0x421, 4, 2},
        {BEND, "Pitch bend", 0x421, 1, 0},
        {THRU, "Pass audio through", 0x421, 1, 0},
        {FAST, "Fast response", 0x421, 1, 0},
    };
    ASSERT_EQ(params.count(p), std::size(rows));
    for (std::uint32_t i = 0; i < std::size(rows); ++i) {
        clap_param_info info{};
        ASSERT_TRUE(params.get_info(p, i, &info)) << i;
        EXPECT_EQ(info.id, rows[i].id) << i;
        EXPECT_STREQ(info.name, rows[i].name);
        EXPECT_EQ(info.flags, rows[i].flags) << rows[i].name;
        EXPECT_EQ(info.cookie, nullptr);
        EXPECT_STREQ(info.module, "");
        EXPECT_EQ(info.min_value, 0.0);
        EXPECT_EQ(info.max_value, rows[i].max);
        EXPECT_NEAR(info.default_value, rows[i].default_value, 1e-6) << rows[i].name;
        EXPECT_NEAR(inst.value(rows[i].id), rows[i].default_value, 1e-6) << rows[i].name;
    }
    // Ten rows make 9 the last valid index; the literal 10 has to grow with the table.
    clap_param_info info{};
    EXPECT_FALSE(params.get_info(p, 10, &info));
    EXPECT_FALSE(params.get_info(p, 0xFFFFFFFFu, &info));
    EXPECT_FALSE(params.get_info(p, 0, nullptr));
}

TEST_F(ClapParams, ValueTexts) {
    struct Row {
        clap_id id;
        double value;
        const char* text;
    };
    // The octave's text is its value minus 2, so 3 reads 1 and 0 reads -2. The gate at -5 lies
    // below the range and is shown as its lower end.
    const Row rows[] = {
        {GATE, 25.0 / 60.0, "-45 dB"},
        {GATE, 0.0, "-70 dB"},
        {GATE, 1.0, "-10 dB"},
        {SETTLE, 0.0, "20 ms"},
        {OCTAVE, 3.0, "1"},
        {OCTAVE, 0.0, "-2"},
        {BASS, 1.0, "On"},
        {THRU, 0.0, "Off"},
        {GATE, -5.0, "-70 dB"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(text(r.id, r.value), r.text) << r.id << " " << r.value;
    }
    // Cut to the capacity, always terminated; nothing written for capacity 0.
    EXPECT_EQ(text(GATE, 25.0 / 60.0, 3), "-4");
    char untouched[4] = {'a', 'b', 'c', '\0'};
    EXPECT_TRUE(params.value_to_text(p, GATE, 0.5, untouched, 0));
    EXPECT_STREQ(untouched, "abc");
    char buf[16];
    EXPECT_FALSE(params.value_to_text(p, 12345, 0.5, buf, sizeof buf));
    EXPECT_FALSE(params.value_to_text(p, GATE, 0.5, nullptr, 16));
    // NaN is refused, whereas the out-of-range -5 above is clamped.
    EXPECT_FALSE(params.value_to_text(p, GATE, std::nan(""), buf, sizeof buf));
}

TEST_F(ClapParams, TextToValue) {
    struct Row {
        clap_id id;
        const char* text;
        double value;
    };
    // The gate's unit may be left out. A switch takes an unknown word as off instead of refusing
    // it, so "whatever" succeeds with 0.
    const Row rows[] = {
        {OCTAVE, "1", 3.0},     {OCTAVE, "-2", 0.0}, {GATE, "-45 dB", 25.0 / 60.0},
        {GATE, "-10", 1.0},     {BASS, "on", 1.0},   {BASS, "whatever", 0.0},
        {SETTLE, "90 ms", 1.0},
    };
    for (const Row& r : rows) {
        double v = -1.0;
        ASSERT_TRUE(params.text_to_value(p, r.id, r.text, &v)) << r.text;
        EXPECT_NEAR(v, r.value, 1e-6) << r.text;
    }
    double v = 7.0;
    EXPECT_FALSE(params.text_to_value(p, GATE, "loud", &v));
    EXPECT_FALSE(params.text_to_value(p, GATE, "\xC0\xAF", &v));       // overlong '/'
    // Since a switch accepts "whatever", only the encoding can make this text fail.
    EXPECT_FALSE(params.text_to_value(p, BASS, "on\xFF", &v));         // not UTF-8 at all
    EXPECT_FALSE(params.text_to_value(p, OCTAVE, "\xED\xA0\x80", &v)); // surrogate
    EXPECT_FALSE(params.text_to_value(p, 0, "1", &v));
    EXPECT_FALSE(params.text_to_value(p, OCTAVE, nullptr, &v));
    EXPECT_FALSE(params.text_to_value(p, OCTAVE, "1", nullptr));
    // No parameter reaches 7, so finding it intact shows that none of the refused calls wrote to
    // the output.
    EXPECT_EQ(v, 7.0);
    EXPECT_FALSE(params.get_value(p, 12345, &v));
    EXPECT_FALSE(params.get_value(p, GATE, nullptr));
}

TEST_F(ClapParams, AutomationInBlocksTakesEffectAtThePartStart) {
    ASSERT_TRUE(inst.activate());
    std::vector<float> buf(256, 0.0f);
    struct Step {
        clap_id id;
        double value;
        std::uint32_t time;
        double expected;
    };
    // The steps run in turn on one instance. The octave keeps 2.6 unrounded, while 99 is clamped
    // to 4. Time 255 is the last frame of the block.
    const Step steps[] = {
        {GATE, 0.0, 200, 0.0},  {GATE, 1.0, 0, 1.0},    {OCTAVE, 4.0, 255, 4.0},
        {OCTAVE, 2.6, 10, 2.6}, {OCTAVE, 99.0, 0, 4.0}, {THRU, 1.0, 5, 1.0},
        {THRU, 0.4, 5, 0.4},    {SPLIT, 0.5, 128, 0.5},
    };
    for (const Step& s : steps) {
        InputList ev;
        ev.add(param_value(s.id, s.value, s.time));
        ASSERT_EQ(inst.process(256, {buf.data()}, {buf.data()}, &ev),
                  CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
        EXPECT_NEAR(inst.value(s.id), s.expected, 1e-6) << s.id << " <- " << s.value;
    }
    // Pass-through switched on by an event late in the block already holds for its first sample.
    InputList ev;
    ev.add(param_value(THRU, 1.0, 200));
    // The output starts at 9, so a sample left unwritten before frame 200 would break the
    // comparison with the input.
    std::vector<float> in = sine(256, 440.0, 48000.0), out(256, 9.0f);
    inst.process(256, {in.data()}, {out.data()}, &ev);
    EXPECT_EQ(out, in);
}

TEST_F(ClapParams, ModulationOnOctaveAndBack) {
    ASSERT_TRUE(inst.activate());
    std::vector<float> buf(64, 0.0f);
    const auto run = [&](const auto& event) {
        InputList ev;
        ev.add(event);
        inst.process(64, {buf.data()}, {buf.data()}, &ev);
    };
    run(param_mod(OCTAVE, 0.5));
    EXPECT_DOUBLE_EQ(inst.value(OCTAVE), 2.5); // normalised 0.625, plain octave +1
    // The octave text is rounded: 2.5 - 2 is 0.5, shown as 1.
    EXPECT_EQ(text(OCTAVE, inst.value(OCTAVE)), "1");
    // A new offset replaces the former one instead of adding to it, so 0 leads back to the base of
    // 2.
    run(param_mod(OCTAVE, 0.0));
    EXPECT_DOUBLE_EQ(inst.value(OCTAVE), 2.0);
    // A value change under modulation keeps the offset.
    run(param_mod(OCTAVE, 1.0));
    // Base 1 plus the standing offset 1 gives 2; removing the offset below uncovers the base.
    run(param_value(OCTAVE, 1.0));
    EXPECT_DOUBLE_EQ(inst.value(OCTAVE), 2.0);
    run(param_mod(OCTAVE, 0.0));
    EXPECT_DOUBLE_EQ(inst.value(OCTAVE), 1.0);
    // The saved state holds the unmodulated value.
    run(param_mod(GATE, 0.5));
    // The offset lifts the gate to 25/60 + 0.5 = 55/60, or -15 dB, yet the state must still say
    // -45.
    EXPECT_NE(inst.save().find("\"gate\":{\"f32\":-45.0}"), std::string::npos);
}

TEST_F(ClapParams, FlushAppliesEventsWithoutProcessing) {
    InputList ev;
    ev.add(param_value(GATE, 0.0));
    ev.add(param_mod(OCTAVE, -1.0));
    ev.add(transport_at(0));
    OutputList out;
    params.flush(p, ev.list(), out.list()); // before activation: fine too
    EXPECT_EQ(inst.value(GATE), 0.0);
    EXPECT_EQ(inst.value(OCTAVE), 1.0); // 0.5 - 1/4
    EXPECT_EQ(out.size(), 0u);          // nothing queued, nothing delivered
    // Either list may be null, and so may the plug-in; these calls only have to return.
    params.flush(p, nullptr, nullptr);
    params.flush(p, nullptr, out.list());
    params.flush(nullptr, ev.list(), out.list());
}

} // namespace
} // namespace hummerlin::host::clap::test
