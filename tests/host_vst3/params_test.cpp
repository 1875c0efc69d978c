// Parameters as a host lists, formats, parses and changes them through IEditController.

#include "vst3_module.hpp"

#include "pluginterfaces/vst/ivstunits.h"

#include <cmath>
#include <cstddef>
#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace hummerlin::tests {
namespace {

// Walks the parameters by index, so the order of the rows counts: a parameter added or moved in
// the plug-in must be added or moved at the same place here, along with the count of 10.
TEST(Vst3Params, InfoTable) {
    Plugin p;
    struct Row {
        Vst::ParamID id;
        const char* title;
        const char* units;
        // In VST3 a step count of 0 means a continuous parameter and n means n + 1 values, so the
        // 4 of the octave stands for the five values -2 to 2.
        int32 steps;
        // The default as its share of the range. The gate starts at -70 and spans 60 dB, so a
        // default of -45 is (-45 + 70) / 60 = 25 / 60.
        double default_normalized;
    };
    const Row rows[] = {
        {3165387, "Gate", " dB", 0, 25.0 / 60.0},
        {109648666, "New-note distance", " cents", 0, 50.0 / 220.0},
        {3059492, "Pitch confidence", "", 0, 0.2 / 0.65},
        {1241715019, "Note settle", " ms", 0, 12.0 / 70.0},
        {112793, "Release", " ms", 0, 33.0 / 190.0},
        {3016415, "Bass range", "", 1, 0.0},
        {1125333424, "Octave", "", 4, 0.5},
        {3020089, "Pitch bend", "", 1, 0.0},
        {3559351, "Pass audio through", "", 1, 0.0},
        {3135580, "Fast response", "", 1, 0.0},
    };
    ASSERT_EQ(p.controller->getParameterCount(), 10);
    for (int32 i = 0; i < 10; ++i) {
        Vst::ParameterInfo info{};
        ASSERT_EQ(p.controller->getParameterInfo(i, info), kResultOk);
        const Row& r = rows[i];
        EXPECT_EQ(info.id, r.id) << i;
        EXPECT_EQ(ascii(info.title), r.title);
        EXPECT_EQ(ascii(info.shortTitle), r.title);
        EXPECT_EQ(ascii(info.units), r.units);
        EXPECT_EQ(info.stepCount, r.steps) << r.title;
        EXPECT_NEAR(info.defaultNormalizedValue, r.default_normalized, 1e-6) << r.title;
        EXPECT_EQ(info.unitId, Vst::kRootUnitId);
        // Compared as a whole, so any further flag on a parameter fails here too.
        EXPECT_EQ(info.flags, Vst::ParameterInfo::kCanAutomate);
        EXPECT_NEAR(p.controller->getParamNormalized(r.id), r.default_normalized, 1e-6);
    }
    Vst::ParameterInfo info{};
    EXPECT_EQ(p.controller->getParameterInfo(10, info), kInvalidArgument);
    EXPECT_EQ(p.controller->getParameterInfo(-1, info), kInvalidArgument);
}

TEST(Vst3Params, TextsBothWays) {
    Plugin p;
    Vst::String128 text{};
    ASSERT_EQ(p.controller->getParamStringByValue(GATE_ID, 25.0 / 60.0, text), kResultOk);
    EXPECT_EQ(ascii(text), "-45") << "the unit stands in the info, not the text";
    EXPECT_EQ(p.controller->getParamStringByValue(12345, 0.5, text), kInvalidArgument);
    EXPECT_EQ(p.controller->getParamStringByValue(GATE_ID, 0.5, nullptr), kInvalidArgument);
    // Just the result counts for NaN; the text it yields is left open.
    EXPECT_EQ(p.controller->getParamStringByValue(GATE_ID, std::nan(""), text), kResultOk);

    struct Case {
        Vst::ParamID id;
        std::u16string text;
        tresult result;
        double normalized;
    };
    // Gate texts map back by (x + 70) / 60, so "-40 dB" gives 0.5, the unit behind the number
    // being accepted; octave 1 gives (1 + 2) / 4 = 0.75. Readable text that is no number is
    // kResultFalse, while broken UTF-16 and an unknown id are kInvalidArgument.
    const Case cases[] = {
        {GATE_ID, u"-45", kResultOk, 25.0 / 60.0},
        {GATE_ID, u"-40 dB", kResultOk, 0.5},
        {OCTAVE_ID, u"1", kResultOk, 0.75},
        {GATE_ID, u"loud", kResultFalse, 0},
        {12345, u"1", kInvalidArgument, 0},
        {GATE_ID, std::u16string{u'\xD800', u'1'}, kInvalidArgument, 0}, // lone lead
        {GATE_ID, std::u16string{u'1', u'\xDC00'}, kInvalidArgument, 0}, // lone trail
    };
    for (const Case& c : cases) {
        std::u16string s = c.text;
        // -1 lies outside 0..1, so a call that reports success without writing the value fails the
        // comparison below.
        Vst::ParamValue v = -1;
        EXPECT_EQ(
            p.controller->getParamValueByString(c.id, reinterpret_cast<Vst::TChar*>(s.data()), v),
            c.result);
        if (c.result == kResultOk) {
            EXPECT_NEAR(v, c.normalized, 1e-6);
        }
    }
    Vst::ParamValue v = 0;
    EXPECT_EQ(p.controller->getParamValueByString(GATE_ID, nullptr, v), kInvalidArgument);
}

#ifdef __linux__
/// A String128 whose last unit is the last one before a page the process may not touch, so a
/// read past the field faults at once instead of passing unnoticed.
class GuardedString128 {
public:
    GuardedString128() {
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void* mem =
            mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mem == MAP_FAILED) {
            // base_ stays null, which fill() reports as a null field.
            return;
        }
        base_ = static_cast<std::byte*>(mem);
        // Without its guard the mapping would prove nothing, so it is given back; clearing base_
        // keeps the destructor from unmapping it again.
        if (mprotect(base_ + page_, page_, PROT_NONE) != 0) {
            munmap(base_, 2 * page_);
            base_ = nullptr;
        }
    }
    ~GuardedString128() {
        if (base_ != nullptr) {
            munmap(base_, 2 * page_);
        }
    }
    // The destructor unmaps the pages, so a copy would unmap them twice.
    GuardedString128(const GuardedString128&) = delete;
    GuardedString128& operator=(const GuardedString128&) = delete;

    /// The field, holding `units` as they are: no terminator is added.
    Vst::TChar* fill(const std::u16string& units) {
        if (base_ == nullptr) {
            return nullptr;
        }
        // 128 units of two bytes end exactly at the second page: with 4096-byte pages the field
        // starts at byte 3840, and field[128] would be byte 4096, the first one that faults.
        auto* field = reinterpret_cast<Vst::TChar*>(base_ + page_) - 128;
        for (std::size_t i = 0; i < 128; ++i) {
            // Units beyond the given ones become digits, so a field without a terminator reads as
            // one long number instead of ending by chance.
            field[i] = i < units.size() ? units[i] : u'1';
        }
        return field;
    }

private:
    std::size_t page_ = 0;
    std::byte* base_ = nullptr;
};

TEST(Vst3Params, TextFromTheHostIsNeverReadPastItsField) {
    Plugin p;
    GuardedString128 guarded;
    struct Case {
        const char* what;
        std::u16string units; // the rest of the 128 units are '1'
        tresult result;
        double normalized;
    };
    // The counts fill the field to its last unit: 124 + 3 + 1 and 127 + 1 are both 128. After a
    // lead surrogate in unit 127 a decoder would look for its trail in unit 128, which is on the
    // guard page.
    const Case cases[] = {
        {"no terminator at all", u"", kInvalidArgument, 0},
        {"terminator in the last unit", std::u16string(124, u' ') + u"-45" + u'\0', kResultOk,
         25.0 / 60.0},
        {"lead surrogate in the last unit", std::u16string(127, u' ') + u'\xD800', kInvalidArgument,
         0},
    };
    for (const Case& c : cases) {
        Vst::TChar* field = guarded.fill(c.units);
        ASSERT_NE(field, nullptr) << "could not map a guard page";
        Vst::ParamValue v = -1;
        EXPECT_EQ(p.controller->getParamValueByString(GATE_ID, field, v), c.result) << c.what;
        if (c.result == kResultOk) {
            EXPECT_NEAR(v, c.normalized, 1e-6) << c.what;
        }
    }
}
#endif

TEST(Vst3Params, ValueScales) {
    Plugin p;
    struct Case {
        Vst::ParamID id;
        double normalized, plain;
    };
    for (const Case& c :
         {Case{GATE_ID, 0.5, -40.0}, Case{GATE_ID, 0.0, -70.0}, Case{OCTAVE_ID, 0.75, 1.0},
          Case{OCTAVE_ID, 0.0, -2.0}, Case{BASS_ID, 0.6, 1.0}, Case{BASS_ID, 0.4, 0.0}}) {
        // Gate 0.5 is -70 + 0.5 * 60 = -40, octave 0.75 is -2 + 0.75 * 4 = 1, and the two-valued
        // bass range goes to the nearer of 0 and 1.
        EXPECT_DOUBLE_EQ(p.controller->normalizedParamToPlain(c.id, c.normalized), c.plain);
    }
    EXPECT_NEAR(p.controller->plainParamToNormalized(GATE_ID, -40.0), 0.5, 1e-6);
    // Integer plain values are converted toward zero (saturating, NaN as 0), not rounded.
    for (const Case& c :
         {Case{OCTAVE_ID, 0.75, 1.4}, Case{OCTAVE_ID, 0.75, 1.7}, Case{OCTAVE_ID, 0.25, -1.7},
          Case{OCTAVE_ID, 0.5, -0.9}, Case{OCTAVE_ID, 0.5, std::nan("")},
          Case{OCTAVE_ID, 1.0, 1e300}, Case{OCTAVE_ID, 0.0, -1e300}}) {
        // 1.7 is cut to 1 and gives 0.75, -1.7 to -1 and gives 0.25, -0.9 to 0 and gives 0.5;
        // 1e300 ends at the top value 2, thus 1.0.
        EXPECT_DOUBLE_EQ(p.controller->plainParamToNormalized(c.id, c.plain), c.normalized)
            << c.plain;
    }
    EXPECT_DOUBLE_EQ(p.controller->plainParamToNormalized(BASS_ID, 0.3), 0.3); // unchanged
    // These calls return a bare number and cannot report an unknown id, so the input comes back as
    // it is, even outside 0..1, and reading such a parameter gives 0.5.
    EXPECT_DOUBLE_EQ(p.controller->plainParamToNormalized(12345, 7.5), 7.5);
    EXPECT_DOUBLE_EQ(p.controller->normalizedParamToPlain(12345, 7.5), 7.5);
    EXPECT_DOUBLE_EQ(p.controller->getParamNormalized(12345), 0.5);
}

TEST(Vst3Params, SetWaitsWhileTheHostProcesses) {
    Plugin p;
    EXPECT_EQ(p.controller->setParamNormalized(OCTAVE_ID, 1.0), kResultOk);
    EXPECT_DOUBLE_EQ(p.controller->getParamNormalized(OCTAVE_ID), 1.0);
    EXPECT_EQ(p.controller->setParamNormalized(12345, 1.0), kInvalidArgument);
    EXPECT_EQ(p.controller->setParamNormalized(GATE_ID, std::nan("")), kResultOk);
    EXPECT_DOUBLE_EQ(p.controller->getParamNormalized(GATE_ID), 0.0) << "NaN counts as 0";
    EXPECT_EQ(p.controller->setParamNormalized(GATE_ID, 7.0), kResultOk);
    EXPECT_DOUBLE_EQ(p.controller->getParamNormalized(GATE_ID), 1.0) << "limited to 0..1";

    p.start();
    // The host still gets kResultOk, so the dropped value shows only when the parameter is read
    // back.
    EXPECT_EQ(p.controller->setParamNormalized(OCTAVE_ID, 0.0), kResultOk);
    EXPECT_DOUBLE_EQ(p.controller->getParamNormalized(OCTAVE_ID), 1.0) << "processing: unchanged";
    ASSERT_EQ(p.processor->setProcessing(false), kResultOk);
    EXPECT_EQ(p.controller->setParamNormalized(OCTAVE_ID, 0.0), kResultOk);
    EXPECT_DOUBLE_EQ(p.controller->getParamNormalized(OCTAVE_ID), 0.0);
}

TEST(Vst3Params, ControllerStateCallsDoNothing) {
    Plugin p;
    MemoryStream stream("{}");
    EXPECT_EQ(p.controller->setComponentState(&stream), kResultOk);
    EXPECT_EQ(p.controller->setState(&stream), kResultOk);
    EXPECT_EQ(p.controller->getState(&stream), kResultOk);
    // Checked after all three calls: the stream was neither written nor moved.
    EXPECT_EQ(stream.write_calls, 0);
    EXPECT_EQ(stream.pos, 0);
    EXPECT_EQ(p.controller->setComponentHandler(nullptr), kResultOk);
}

} // namespace
} // namespace hummerlin::tests
