// The gestures both faces receive from the editor: what is passed on to a face, and what is
// dropped before any face names it to its host.

#include "host/validated_gestures.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace hummerlin::host {
namespace {

using lib::ParamIndex;

// Stands in for a face: the base class checks each gesture and calls these hooks only for what it
// lets through, so `sent` holds the accepted calls in order, as text.
struct Recorded : ValidatedGestures {
    std::vector<std::string> sent;

protected:
    void send_begin(ParamIndex p) override { sent.push_back("begin " + number(p)); }
    void send_value(ParamIndex p, float v) override {
        // std::to_string writes six decimals, so 1.0f is recorded as "1.000000".
        sent.push_back("value " + number(p) + " " + std::to_string(v));
    }
    void send_end(ParamIndex p) override { sent.push_back("end " + number(p)); }

private:
    static std::string number(ParamIndex p) { return std::to_string(static_cast<int>(p)); }
};

TEST(ValidatedGestures, AValidGesturePassesAsItCame) {
    Recorded r;
    lib::ParameterGestures& g = r;
    g.begin_edit(ParamIndex::Thru);
    g.set_normalized(ParamIndex::Thru, 1.0f);
    g.set_normalized(ParamIndex::Gate, 0.0f);
    g.end_edit(ParamIndex::Thru);
    // Thru has index 8 and Gate 0. Gate's value passes although no begin came for Gate: pairing is
    // not checked.
    EXPECT_EQ(r.sent, (std::vector<std::string>{"begin 8", "value 8 1.000000", "value 0 0.000000",
                                                "end 8"}));
}

TEST(ValidatedGestures, AnIndexOutsideTheMapOrAValueThatIsNoNumberIsDropped) {
    constexpr float INF = std::numeric_limits<float>::infinity();
    // Indices start at 0, so the count itself is the first one outside.
    const auto outside = static_cast<ParamIndex>(lib::PARAM_COUNT);
    const auto far_outside = static_cast<ParamIndex>(255);
    Recorded r;
    lib::ParameterGestures& g = r;
    for (const ParamIndex p : {outside, far_outside}) {
        g.begin_edit(p);
        g.set_normalized(p, 0.5f);
        g.end_edit(p);
    }
    // The index is valid here, so only the value can cause the drop.
    for (const float v : {std::numeric_limits<float>::quiet_NaN(), INF, -INF}) {
        g.set_normalized(ParamIndex::Split, v);
    }
    EXPECT_TRUE(r.sent.empty());
}

} // namespace
} // namespace hummerlin::host
