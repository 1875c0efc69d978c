/*
 * Checks the text form in which a parameter set and its editor size are saved, in both directions.
 * A test either fills a ParameterSet and inspects the text build_state_document makes of it, or
 * feeds JSON to apply_state_document and looks at the values that arrive. Three outcomes of a load
 * are kept apart: stored values that are adjusted, members that are skipped while the rest
 * applies, and documents that are refused as a whole and change nothing. Each test makes its own
 * ParameterSet, so the tests need no order among themselves.
 */
#include "host/state_document.hpp"
#include "lib/param_values.hpp"
#include "state_documents.hpp"

#include <gtest/gtest.h>

#include <string>

namespace hummerlin::host {
namespace {

using lib::ParamIndex;

// Serves twice: as the exact text a fresh ParameterSet must save to, and as a load that needs no
// adjustment.
const std::string DEFAULT_DOCUMENT = test_support::default_document();

// Both arguments are complete JSON objects, braces included. An empty "fields" is still written by
// default, because a document without that member is refused.
std::string with_params(std::string_view params, std::string_view fields = "{}") {
    return test_support::state_document(params, fields);
}

TEST(StateDocument, DefaultsAreWrittenByteForByte) {
    lib::ParameterSet params;
    EXPECT_EQ(build_state_document(params).value(), DEFAULT_DOCUMENT);
}

TEST(StateDocument, FloatsAreShortestAndIntegersExact) {
    lib::ParameterSet params;
    // conf runs from 0.3 to 0.95, a span of 0.65, so this normalised value gives 0.3 + 0.25 =
    // 0.55.
    params[ParamIndex::Conf].set_normalized(0.25f / 0.65f); // 0.55 on the grid
    // A float cannot hold 2147483647 and would round it to 2147483648, so the exact text shows
    // that an integer does not pass through one.
    params[ParamIndex::Octave].set_plain(2147483647.0);     // a restored, unclamped octave
    // set_plain does not limit: -100 lies below gate's minimum of -70 and is still saved as it is.
    // The limit is applied when a document is loaded.
    params[ParamIndex::Gate].set_plain(-100.0);
    const std::string doc = build_state_document(params).value();
    EXPECT_NE(doc.find(R"("conf":{"f32":0.55})"), std::string::npos) << doc;
    EXPECT_NE(doc.find(R"("octave":{"i32":2147483647})"), std::string::npos) << doc;
    EXPECT_NE(doc.find(R"("gate":{"f32":-100.0})"), std::string::npos) << doc;
}

TEST(StateDocument, FloatTextsArePlainDecimalsThatReadBackExactly) {
    struct Case {
        float value;
        const char* text;
    };
    // Both notations occur: 0.00001 and 1e12 are written out, 1.5e-7 and 1e30 take an exponent.
    // 1e12f really holds 999999995904, but a 1 padded with zeros is the shortest digit string that
    // reads back as the same float.
    const Case cases[] = {
        {-45.3f, "-45.3"},     {1234567.0f, "1234567.0"}, {1e12f, "1000000000000.0"},
        {0.00001f, "0.00001"}, {0.000123f, "0.000123"},   {-0.0f, "-0.0"},
        {1.5e-7f, "1.5e-7"},   {-1e30f, "-1e30"},         {3.4028235e38f, "3.4028235e38"},
    };
    for (const Case& c : cases) {
        lib::ParameterSet params;
        params[ParamIndex::Gate].set_plain(c.value);
        const std::string doc = build_state_document(params).value();
        // The closing brace is part of the search text, so a longer number that merely starts with
        // the expected digits does not match.
        EXPECT_NE(doc.find(std::string(R"("gate":{"f32":)") + c.text + "}"), std::string::npos)
            << doc;
        // The text is exact; a load then limits the value to the range.
        lib::ParameterSet back;
        ASSERT_TRUE(apply_state_document(back, doc)) << c.text;
        // Only -45.3 lies inside gate's range of -70 to -10. The others come back as the nearer
        // end, for example 1234567 as -10 and -1e30 as -70, so the expected value goes through
        // limit_plain too.
        EXPECT_EQ(back[ParamIndex::Gate].value_f(),
                  static_cast<float>(lib::limit_plain(back[ParamIndex::Gate].spec(), c.value)))
            << c.text;
    }
}

TEST(StateDocument, RoundTripRestoresEveryValueAndTheEditorSize) {
    lib::ParameterSet a;
    a[ParamIndex::Gate].set_normalized(0.1f);
    a[ParamIndex::Split].set_normalized(0.26f);
    a[ParamIndex::Bass].set_normalized(1.0f);
    a[ParamIndex::Octave].set_normalized(0.0f);
    a.editor_state()->set_size({800, 900});
    const std::string doc = build_state_document(a).value();

    lib::ParameterSet b;
    ASSERT_TRUE(apply_state_document(b, doc));
    for (std::size_t i = 0; i < lib::PARAM_COUNT; ++i) {
        EXPECT_EQ(a.at(i).plain(), b.at(i).plain()) << lib::PARAM_SPECS[i].id;
        // The normalised value follows from the restored plain value.
        EXPECT_EQ(lib::normalize(a.at(i).spec(), a.at(i).plain()), b.at(i).normalized())
            << lib::PARAM_SPECS[i].id;
    }
    EXPECT_EQ(b.editor_state()->size(), (lib::EditorSize{800, 900}));
    // Saving what was just loaded must give the same text, so repeated saves and loads do not
    // drift.
    EXPECT_EQ(build_state_document(b).value(), doc);
}

// A saved value is heard as the parameter holds it, so it must be one the host can show: limited
// to the range (an integer also rounded), but left off the grid when it lies inside.
TEST(StateDocument, ValuesAreLimitedToTheirRangeButKeptOffTheGrid) {
    struct Case {
        const char* member;
        ParamIndex param;
        double expected;
    };
    // The table probes both ends of each range and the values next to them. For split (30 to 250),
    // 29.5 becomes 30, 250.5 becomes 250 and 81.0 stays. An f32 may be written without a decimal
    // point, as in 0 or 5. Expected values such as -10.00001f are widened from float because the
    // stored number is rounded to a float first.
    const Case cases[] = {
        {R"("gate":{"f32":0})", ParamIndex::Gate, -10.0},
        {R"("gate":{"f32":-100.0})", ParamIndex::Gate, -70.0},
        {R"("gate":{"f32":-70.0})", ParamIndex::Gate, -70.0},
        {R"("gate":{"f32":-10.0})", ParamIndex::Gate, -10.0},
        {R"("gate":{"f32":-9.99999})", ParamIndex::Gate, -10.0},
        {R"("gate":{"f32":-10.00001})", ParamIndex::Gate, static_cast<double>(-10.00001f)},
        {R"("gate":{"f32":-45.3})", ParamIndex::Gate, static_cast<double>(-45.3f)},
        {R"("gate":{"f32":3.4028235e38})", ParamIndex::Gate, -10.0},
        {R"("gate":{"f32":-3.4028235e38})", ParamIndex::Gate, -70.0},
        {R"("conf":{"f32":5})", ParamIndex::Conf, static_cast<double>(0.95f)},
        {R"("conf":{"f32":0.95})", ParamIndex::Conf, static_cast<double>(0.95f)},
        {R"("conf":{"f32":0.3})", ParamIndex::Conf, static_cast<double>(0.3f)},
        {R"("conf":{"f32":0.29})", ParamIndex::Conf, static_cast<double>(0.3f)},
        {R"("conf":{"f32":0.555})", ParamIndex::Conf, static_cast<double>(0.555f)},
        {R"("split":{"f32":29.5})", ParamIndex::Split, 30.0},
        {R"("split":{"f32":250.5})", ParamIndex::Split, 250.0},
        {R"("split":{"f32":81.0})", ParamIndex::Split, 81.0},
        {R"("settle":{"f32":19.0})", ParamIndex::Settle, 20.0},
        {R"("settle":{"f32":91.0})", ParamIndex::Settle, 90.0},
        {R"("rel":{"f32":1e-30})", ParamIndex::Rel, 20.0},
        {R"("rel":{"f32":210.0})", ParamIndex::Rel, 210.0},
        {R"("rel":{"f32":211.0})", ParamIndex::Rel, 210.0},
        {R"("octave":{"i32":40})", ParamIndex::Octave, 2.0},
        {R"("octave":{"i32":-7})", ParamIndex::Octave, -2.0},
        {R"("octave":{"i32":2})", ParamIndex::Octave, 2.0},
        {R"("octave":{"i32":-2})", ParamIndex::Octave, -2.0},
        {R"("octave":{"i32":3})", ParamIndex::Octave, 2.0},
        {R"("octave":{"i32":-3})", ParamIndex::Octave, -2.0},
        {R"("octave":{"i32":2147483647})", ParamIndex::Octave, 2.0},
        {R"("octave":{"i32":-2147483648})", ParamIndex::Octave, -2.0},
    };
    for (const Case& c : cases) {
        lib::ParameterSet params;
        ASSERT_TRUE(apply_state_document(params, with_params(std::string("{") + c.member + "}")))
            << c.member;
        const lib::Parameter& p = params[c.param];
        EXPECT_EQ(p.base_plain(), c.expected) << c.member;
        // The normalised value must come from the limited number, not the stored one; otherwise
        // 3.4028235e38 would land far outside 0 to 1.
        EXPECT_EQ(p.normalized(), lib::normalize(p.spec(), c.expected)) << c.member;
        EXPECT_GE(p.normalized(), 0.0f) << c.member;
        EXPECT_LE(p.normalized(), 1.0f) << c.member;
    }
}

// A parameter the document does not name keeps its current value and is not reset to its default.
// "fast" is the exception, covered by the next test.
TEST(StateDocument, PartialDocumentLeavesOtherParametersAlone) {
    lib::ParameterSet params;
    params[ParamIndex::Split].set_normalized(1.0f);
    params[ParamIndex::Thru].set_normalized(1.0f);
    ASSERT_TRUE(apply_state_document(params, R"({"params":{"gate":{"f32":-30.0}},"fields":{}})"));
    EXPECT_EQ(params[ParamIndex::Gate].value_f(), -30.0f);
    EXPECT_EQ(params[ParamIndex::Split].value_f(), 250.0f);
    EXPECT_TRUE(params[ParamIndex::Thru].value_b());
}

// "fast" came last: a document without it was saved before it existed, so it loads with the
// method off; one that has it keeps it.
TEST(StateDocument, ADocumentWithoutFastResponseTurnsItOff) {
    lib::ParameterSet params;
    // Switched on first, so the load itself has to turn it off.
    params[ParamIndex::Fast].set_normalized(1.0f);
    ASSERT_TRUE(apply_state_document(params, R"({"params":{"gate":{"f32":-30.0}},"fields":{}})"));
    EXPECT_FALSE(params[ParamIndex::Fast].value_b());
    ASSERT_TRUE(apply_state_document(params, R"({"params":{"fast":{"bool":true}},"fields":{}})"));
    EXPECT_TRUE(params[ParamIndex::Fast].value_b());
    // Still -30 from the first load, since the second document does not name gate.
    EXPECT_EQ(params[ParamIndex::Gate].value_f(), -30.0f);
}

TEST(StateDocument, SkippedMembersDoNotFailTheLoad) {
    struct Case {
        const char* name;
        std::string doc;
    };
    // A kind the format knows but the parameter does not use, such as i32 for gate, costs only
    // that member. A kind it does not know, such as f64, fails the whole document in the next
    // test. Every entry also carries split at 100 to show that the rest was applied.
    const Case cases[] = {
        {"gate as i32", with_params(R"({"gate":{"i32":-30},"split":{"f32":100.0}})")},
        {"octave as f32", with_params(R"({"octave":{"f32":1.0},"split":{"f32":100.0}})")},
        {"unknown parameter", with_params(R"({"volume":{"f32":1.0},"split":{"f32":100.0}})")},
        {"string kind", with_params(R"({"bass":{"string":"on"},"split":{"f32":100.0}})")},
        {"unknown top member",
         R"({"extra":[1,{"a":null}],"params":{"split":{"f32":100.0}},"fields":{}})"},
        {"unknown field", with_params(R"({"split":{"f32":100.0}})", R"({"other":"x"})")},
        {"white space around", " \t\r\n" + with_params(R"({"split":{"f32":100.0}})") + "\n "},
    };
    for (const Case& c : cases) {
        lib::ParameterSet params;
        EXPECT_TRUE(apply_state_document(params, c.doc)) << c.name;
        EXPECT_EQ(params[ParamIndex::Split].value_f(), 100.0f) << c.name;
        // The skipped members leave the defaults of a fresh set in place: -45, 0 and off.
        EXPECT_EQ(params[ParamIndex::Gate].value_f(), -45.0f) << c.name;
        EXPECT_EQ(params[ParamIndex::Octave].value_i(), 0) << c.name;
        EXPECT_FALSE(params[ParamIndex::Bass].value_b()) << c.name;
    }
}

TEST(StateDocument, InvalidDocumentsChangeNothing) {
    struct Case {
        const char* name;
        std::string doc;
    };
    // Many entries hold a good gate value of -30 ahead of the fault, so a loader that applied
    // members while still reading would be caught. 4294967296 is 2 to the 32nd: cut to 32 bits it
    // would be 0, octave's default, so there only the refusal reveals the error. The string with a
    // leading NUL needs its length of 8, as a plain C string would end at once.
    const Case cases[] = {
        {"empty", ""},
        {"not json", "hello"},
        {"array", "[1,2]"},
        {"missing fields", R"({"params":{"gate":{"f32":-30.0}}})"},
        {"missing params", R"({"fields":{}})"},
        {"params not object", R"({"params":[],"fields":{}})"},
        {"version not string", R"({"version":1,"params":{"gate":{"f32":-30.0}},"fields":{}})"},
        {"duplicate top member", R"({"params":{"gate":{"f32":-30.0}},"fields":{},"fields":{}})"},
        {"unknown value kind", with_params(R"({"gate":{"f64":-30.0}})")},
        {"two kinds in one value", with_params(R"({"gate":{"f32":-30.0,"i32":1}})")},
        {"wrong type for f32", with_params(R"({"gate":{"f32":"-30"}})")},
        {"wrong type for bool", with_params(R"({"bass":{"bool":1}})")},
        {"i32 beyond 32 bits", with_params(R"({"octave":{"i32":4294967296}})")},
        {"i32 just beyond 32 bits", with_params(R"({"octave":{"i32":2147483648}})")},
        {"i32 below 32 bits", with_params(R"({"octave":{"i32":-4294967296}})")},
        {"i32 just below 32 bits", with_params(R"({"octave":{"i32":-2147483649}})")},
        {"i32 far below 32 bits", with_params(R"({"octave":{"i32":-9223372036854775808}})")},
        {"duplicate parameter",
         with_params(R"({"gate":{"f32":-30.0},"octave":{"i32":1},"gate":{"f32":-20.0}})")},
        {"duplicate value kind", with_params(R"({"gate":{"f32":-30.0,"f32":-20.0}})")},
        {"duplicate value kind in a skipped member",
         with_params(R"({"gate":{"f32":-30.0},"volume":{"f32":1.0,"f32":2.0}})")},
        {"f32 beyond float range", with_params(R"({"gate":{"f32":1e300}})")},
        {"field not a string",
         with_params(R"({"gate":{"f32":-30.0}})", R"({"editor-state-2":{}})")},
        {"trailing bytes", with_params(R"({"gate":{"f32":-30.0}})") + "x"},
        {"two documents", with_params(R"({"gate":{"f32":-30.0}})") + "{}"},
        {"NUL and garbage after the document",
         with_params(R"({"gate":{"f32":-30.0}})") + std::string("\0garbage", 8)},
        {"NUL padding after the document",
         with_params(R"({"gate":{"f32":-30.0}})") + std::string(16, '\0')},
        {"invalid utf-8", with_params(R"({"gate":{"f32":-30.0}})", "{\"\xff\xfe\":\"x\"}")},
        {"truncated", with_params(R"({"gate":{"f32":-30.0}})").substr(0, 30)},
        {"byte-order mark", "\xEF\xBB\xBF" + with_params(R"({"gate":{"f32":-30.0}})")},
    };
    for (const Case& c : cases) {
        lib::ParameterSet params;
        // Set before the load so that a refused document can be seen to leave the editor size
        // alone as well.
        params.editor_state()->set_size({500, 600});
        EXPECT_FALSE(apply_state_document(params, c.doc)) << c.name;
        EXPECT_EQ(params[ParamIndex::Gate].value_f(), -45.0f) << c.name;
        EXPECT_EQ(params[ParamIndex::Octave].value_i(), 0) << c.name;
        EXPECT_EQ(params.editor_state()->size(), (lib::EditorSize{500, 600})) << c.name;
    }
}

TEST(StateDocument, ALoadSaysWhatItDidNotTakeAsStored) {
    lib::ParameterSet params;
    StateLoadNotes notes;
    ASSERT_TRUE(apply_state_document(
        params,
        with_params(R"({"octave":{"i32":40},"conf":{"f32":0.5},"gate":{"f32":0}})",
                    R"({"editor-state-2":"{\"size\":[65535,65535]}"})"),
        &notes));
    // conf at 0.5 is in range and not listed. The names are expected as gate, octave although the
    // document stores octave first. They are views, and the document was a temporary that is gone
    // by now, so they must not point into its text.
    EXPECT_EQ(notes.limited, (std::vector<std::string_view>{"gate", "octave"}));
    EXPECT_EQ(notes.unusable_size, (lib::EditorSize{65535, 65535}));

    // The same notes object is passed again: a load must clear what an earlier one left in it.
    ASSERT_TRUE(apply_state_document(params, DEFAULT_DOCUMENT, &notes));
    EXPECT_TRUE(notes.limited.empty());
    EXPECT_FALSE(notes.unusable_size);
}

// A size no window can sensibly have (0 x 0 cannot be embedded, 65535 x 65535 crashes a GL
// driver) comes back as the default; the rest of the document still applies.
TEST(StateDocument, EditorSizesOutsideTheUsableRangeBecomeTheDefault) {
    struct Case {
        const char* size;
        lib::EditorSize expected;
    };
    const lib::EditorSize fallback = lib::EditorState::DEFAULT_SIZE;
    // Both ends, 200 and 4096, are usable, and one bad side replaces the whole size: [199,660]
    // gives the default, not 200 x 660. 4294967295 still counts as a well-formed size and gives
    // the default, while 4294967296 in the next test is malformed and leaves the current size.
    const Case cases[] = {
        {"[200,200]", {200, 200}},
        {"[4096,4096]", {4096, 4096}},
        {"[200,4096]", {200, 4096}},
        {"[199,660]", fallback},
        {"[460,199]", fallback},
        {"[4097,660]", fallback},
        {"[460,4097]", fallback},
        {"[0,0]", fallback},
        {"[1,1]", fallback},
        {"[16384,16384]", fallback},
        {"[65535,65535]", fallback},
        {"[100000,100000]", fallback},
        {"[4294967295,4294967295]", fallback},
        {"[4294967295,660]", fallback},
    };
    for (const Case& c : cases) {
        lib::ParameterSet params;
        params.editor_state()->set_size({500, 600});
        // The field is a string that itself holds JSON, hence the escaped inner quotes. For
        // [199,660] the inner text reads {"size":[199,660]}.
        const std::string fields =
            std::string(R"({"editor-state-2":"{\"size\":)") + c.size + R"(}"})";
        ASSERT_TRUE(apply_state_document(params, with_params(R"({"gate":{"f32":-30.0}})", fields)))
            << c.size;
        EXPECT_EQ(params.editor_state()->size(), c.expected) << c.size;
        EXPECT_EQ(params[ParamIndex::Gate].value_f(), -30.0f) << c.size;
    }
}

TEST(StateDocument, BadEditorSizeKeepsTheSizeButAppliesTheRest) {
    const char* bad_fields[] = {
        R"({"editor-state-2":"not json"})",
        R"({"editor-state-2":"{\"size\":[1,2,3]}"})",
        R"({"editor-state-2":"{\"size\":[-1,2]}"})",
        R"({"editor-state-2":"{\"size\":[4294967296,2]}"})",
        R"({"editor-state-2":"{\"size\":[1.5,2]}"})",
        R"({"editor-state-2":"{\"size\":[1,2],\"size\":[3,4]}"})",
        R"({"editor-state-2":"{\"width\":800}"})",
        R"({"editor-state-2":"{\"size\":[1,2]} x"})",
        R"({"editor-state-2":"{\"size\":[1,2]}\u0000x"})",
    };
    for (const char* fields : bad_fields) {
        lib::ParameterSet params;
        params.editor_state()->set_size({500, 600});
        EXPECT_TRUE(apply_state_document(params, with_params(R"({"gate":{"f32":-30.0}})", fields)))
            << fields;
        EXPECT_EQ(params[ParamIndex::Gate].value_f(), -30.0f) << fields;
        // Had a size like [1,2] been accepted here, it would have been out of range and turned
        // into the default, so 500 x 600 shows the field was ignored.
        EXPECT_EQ(params.editor_state()->size(), (lib::EditorSize{500, 600})) << fields;
    }
    lib::ParameterSet params;
    ASSERT_TRUE(apply_state_document(
        params, with_params("{}", R"({"editor-state-2":"{\"other\":1,\"size\":[800,900]}"})")));
    EXPECT_EQ(params.editor_state()->size(), (lib::EditorSize{800, 900}));
    // Only "size" may not repeat; other members are skipped however often they appear.
    ASSERT_TRUE(apply_state_document(
        params, with_params("{}", R"({"editor-state-2":"{\"a\":1,\"size\":[700,500],\"a\":2}"})")));
    EXPECT_EQ(params.editor_state()->size(), (lib::EditorSize{700, 500}));
}

TEST(StateDocument, OversizedInputIsRefused) {
    lib::ParameterSet params;
    std::string doc = with_params(R"({"gate":{"f32":-30.0}})");
    // White space after a document is otherwise accepted, so the length alone causes the refusal.
    doc.append(MAX_STATE_BYTES, ' ');
    EXPECT_FALSE(apply_state_document(params, doc));
    EXPECT_EQ(params[ParamIndex::Gate].value_f(), -45.0f);
}

} // namespace
} // namespace hummerlin::host
