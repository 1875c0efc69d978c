/*
 * Checks the parameter table's order and defaults, how a modulation offset combines with the value
 * beneath it, and how a plain value is stored compared with a normalized one. Each test builds its
 * own set, so no state carries over.
 */
#include "lib/parameter_set.hpp"

#include <gtest/gtest.h>

namespace hummerlin::lib {
namespace {

TEST(ParameterSet, StartsAtDefaultsInMapOrder) {
    ParameterSet set;
    const char* order[] = {"gate", "split",  "conf", "settle", "rel",
                           "bass", "octave", "bend", "thru",   "fast"};
    for (std::size_t i = 0; i < ParameterSet::size(); ++i) {
        EXPECT_EQ(set.at(i).spec().id, order[i]);
        EXPECT_EQ(ParameterSet::index_of(order[i]), static_cast<int>(i));
        EXPECT_EQ(set.at(i).plain(), set.at(i).spec().default_value);
    }
    EXPECT_EQ(ParameterSet::index_of("nope"), -1);
    EXPECT_EQ(set.editor_state()->size(), (EditorSize{460, 660}));
    EXPECT_FALSE(set.editor_state()->is_open());
}

TEST(ParameterSet, ModulationRidesOnTheUnmodulatedValue) {
    ParameterSet set;
    Parameter& octave = set[ParamIndex::Octave];
    octave.set_modulation(0.5f / 4.0f); // CLAP amount 0.5 on a 0..4 scale
    EXPECT_EQ(octave.normalized(), 0.625f);
    // The scale runs from -2 to 2, so 0.625 * 4 - 2 = 0.5, which rounds up to 1, while the base
    // stays 0.
    EXPECT_EQ(octave.value_i(), 1);
    EXPECT_EQ(octave.base_plain(), 0.0);
    octave.set_normalized(0.75f); // a host value keeps the offset
    EXPECT_EQ(octave.normalized(), 0.875f);
    // 0.875 maps to 1.5 and rounds to 2; clearing the offset below brings back the host's 0.75,
    // exactly 1.
    EXPECT_EQ(octave.value_i(), 2);
    octave.set_modulation(0.0f);
    EXPECT_EQ(octave.normalized(), 0.75f);
    EXPECT_EQ(octave.value_i(), 1);

    Parameter& bass = set[ParamIndex::Bass];
    bass.set_modulation(0.6f);
    EXPECT_TRUE(bass.value_b());
    EXPECT_EQ(bass.base_plain(), 0.0);
}

TEST(ParameterSet, RestoredValuesAreKeptOffGrid) {
    ParameterSet set;
    set[ParamIndex::Gate].set_plain(-100.0);
    EXPECT_EQ(set[ParamIndex::Gate].value_f(), -100.0f);
    EXPECT_EQ(set[ParamIndex::Gate].normalized(), 0.0f);
    set[ParamIndex::Split].set_plain(87.2);
    EXPECT_EQ(set[ParamIndex::Split].value_f(), 87.2f);
    // Unlike set_plain, which kept 87.2, this path snaps to a step, here 85, and returns whether
    // the value changed.
    EXPECT_TRUE(set[ParamIndex::Split].set_normalized(0.26f));
    EXPECT_EQ(set[ParamIndex::Split].value_f(), 85.0f);
    EXPECT_FALSE(set[ParamIndex::Split].set_normalized(0.26f)); // unchanged
}

} // namespace
} // namespace hummerlin::lib
