/*
 * Checks that the host's parameter table keeps the order of the library's specs, and that text
 * ids, numeric ids, step counts and lookups agree.
 */
#include "host/param_table.hpp"

#include <gtest/gtest.h>

namespace hummerlin::host {
namespace {

TEST(ParamTable, NumericIdsStepCountsAndLookups) {
    struct Row {
        std::string_view id;
        std::uint32_t numeric;
        std::uint32_t steps;
    };
    // The numbers are written out so that a changed id derivation fails here. For "rel", (114 x 31
    // + 101) x 31 + 108 = 112793 from its character codes; "settle" gives 3389198667 the same way,
    // and less 2^31 that is 1241715019.
    const Row rows[] = {
        {"gate", 3165387, 0},      {"split", 109648666, 0}, {"conf", 3059492, 0},
        {"settle", 1241715019, 0}, {"rel", 112793, 0},      {"bass", 3016415, 1},
        {"octave", 1125333424, 4}, {"bend", 3020089, 1},    {"thru", 3559351, 1},
        {"fast", 3135580, 1},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(lib::PARAM_SPECS[i].id, rows[i].id);
        EXPECT_EQ(param_id_from_text(rows[i].id), rows[i].numeric);
        EXPECT_EQ(HOST_PARAMS[i].id, rows[i].numeric);
        EXPECT_EQ(HOST_PARAMS[i].step_count, rows[i].steps);
        EXPECT_EQ(find_param(rows[i].numeric), i);
    }
    // Empty text maps to 0, which no parameter uses.
    EXPECT_EQ(param_id_from_text(""), 0u);
    EXPECT_FALSE(find_param(0).has_value());
    EXPECT_FALSE(find_param(12345).has_value());
    // A stepped parameter's CLAP range ends at its step count, a continuous one's at 1.
    EXPECT_EQ(host_param(lib::ParamIndex::Octave).clap_max(), 4.0);
    EXPECT_EQ(host_param(lib::ParamIndex::Gate).clap_max(), 1.0);
}

} // namespace
} // namespace hummerlin::host
