// Saving and loading through clap.state: the exact document, its length prefix, streams that
// move a few bytes at a time, and streams that lie or fail.

#include "clap_test_kit.hpp"
#include "state_documents.hpp"

#include <gtest/gtest.h>

namespace hummerlin::host::clap::test {
namespace {

// The bare document without its length prefix, which framed() puts in front. Tests edit copies of
// it to get other valid or broken input.
const std::string DEFAULTS = test_support::default_document();

// Each test gets a fresh host and instance. The host is declared first because the instance is
// built from it, and members are destroyed in reverse order, so the host outlives the instance.
struct ClapState : ::testing::Test {
    TestHost host;
    Instance inst{host};

    // Goes through the parameter flush with no output list, so a value can be set while the
    // instance is inactive.
    void set(clap_id id, double value) {
        InputList ev;
        ev.add(param_value(id, value));
        inst.params->flush(inst.p, ev.list(), nullptr);
    }
    // The order is fixed, so two snapshots can be compared as whole vectors.
    std::vector<double> values() {
        std::vector<double> v;
        for (const clap_id id : {GATE, SPLIT, CONF, SETTLE, REL, BASS, OCTAVE, BEND, THRU, FAST}) {
            v.push_back(inst.value(id));
        }
        return v;
    }
};

TEST_F(ClapState, DefaultsDocumentWithLittleEndianLength) {
    const std::string saved = inst.save();
    EXPECT_EQ(saved, framed(DEFAULTS));
    ASSERT_GE(saved.size(), 8u);
    // The cast matters where char is signed: a byte of 0x80 or more would otherwise compare as a
    // negative number. A length of 300 (0x012C) is stored as 0x2C, 0x01 and six zero bytes; these
    // checks hold for documents shorter than 65,536 bytes.
    EXPECT_EQ(static_cast<unsigned char>(saved[0]), DEFAULTS.size() & 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(saved[1]), DEFAULTS.size() >> 8);
    EXPECT_EQ(saved.substr(2, 6), std::string(6, '\0'));
}

TEST_F(ClapState, RoundTripByteForByteThroughTrickleStreams) {
    set(GATE, 0.0);
    set(OCTAVE, 4.0);
    set(THRU, 1.0);
    set(FAST, 1.0);
    set(SETTLE, 0.5);
    OutStream out;
    out.max_chunk = 1; // one byte per write call
    ASSERT_TRUE(inst.state->save(inst.p, &out.stream));
    EXPECT_EQ(out.bytes, inst.save());

    TestHost other_host;
    Instance other(other_host);
    ASSERT_TRUE(other.activate()); // a loaded state re-initialises an active instance
    InStream in(out.bytes);
    // At three bytes per call even the 8-byte length needs at least three reads, so load() has to
    // gather the prefix as well as the document from partial reads.
    in.max_chunk = 3;
    ASSERT_TRUE(other.state->load(other.p, &in.stream));
    EXPECT_EQ(other.save(), out.bytes);
    EXPECT_EQ(other.value(GATE), 0.0);
    EXPECT_EQ(other.value(OCTAVE), 4.0);
    EXPECT_EQ(other.value(THRU), 1.0);
    EXPECT_EQ(other.value(FAST), 1.0);
}

// Fast response is switched on first, so the 0.0 below can only come from the load: a field absent
// from the document goes to off instead of keeping the current value.
TEST_F(ClapState, AnEarlierDocumentLoadsWithFastResponseOff) {
    set(FAST, 1.0);
    ASSERT_TRUE(inst.activate());
    ASSERT_TRUE(inst.load(framed(test_support::document_without_fast())));
    EXPECT_EQ(inst.value(FAST), 0.0);
    EXPECT_EQ(inst.value(OCTAVE), 3.0);
}

TEST_F(ClapState, LoadBeforeActivationAppliesAndActivationStillWorks) {
    std::string doc(DEFAULTS);
    // The search text is 7 characters long, as is its replacement. If it were not found, replace()
    // would throw and fail the test. A stored 2 reads back as 4.0 below, so the document and the
    // host use different scales for the octave.
    doc.replace(doc.find("\"i32\":0"), 7, "\"i32\":2");
    ASSERT_TRUE(inst.load(framed(doc)));
    EXPECT_EQ(inst.value(OCTAVE), 4.0);
    EXPECT_TRUE(inst.activate());
}

TEST_F(ClapState, ALoadThatChangesValuesAsksTheHostToRescanThem) {
    std::string octave_up(DEFAULTS);
    octave_up.replace(octave_up.find("\"i32\":0"), 7, "\"i32\":2");
    std::string bigger_editor(DEFAULTS);
    bigger_editor.replace(bigger_editor.find("460,660"), 7, "600,700");
    struct Step {
        const char* what;
        std::string document;
        bool loads;
        // The host's list is not cleared between steps, so each row gives the running total.
        std::vector<std::uint32_t> rescans; // all so far
    };
    const std::vector<std::uint32_t> once{CLAP_PARAM_RESCAN_VALUES};
    const std::vector<std::uint32_t> twice{CLAP_PARAM_RESCAN_VALUES, CLAP_PARAM_RESCAN_VALUES};
    // The order of the rows matters, because each load is compared with the values the previous
    // one left. Only the octave change and the return to the defaults add a rescan; a new editor
    // size, equal values and a refused document add none.
    const Step steps[] = {
        {"the defaults again", std::string(DEFAULTS), true, {}},
        {"only the editor size", bigger_editor, true, {}},
        {"octave changed", octave_up, true, once},
        {"the same values again", octave_up, true, once},
        {"a refused document", octave_up + "x", false, once},
        {"back to the defaults", std::string(DEFAULTS), true, twice},
    };
    ASSERT_TRUE(inst.activate());
    for (const Step& s : steps) {
        EXPECT_EQ(inst.load(framed(s.document)), s.loads) << s.what;
        EXPECT_EQ(host.rescans, s.rescans) << s.what;
    }

    TestHost bare;
    // Set before the instance is built, so the instance never meets a host that offers the
    // extension.
    bare.offer_params = false;
    Instance other(bare);
    ASSERT_TRUE(other.load(framed(octave_up))) << "a host without the extension is not asked";
    EXPECT_EQ(other.value(OCTAVE), 4.0);
    EXPECT_TRUE(bare.rescans.empty());
}

TEST_F(ClapState, BadStreamsFailAndChangeNothing) {
    set(GATE, 0.75);
    const std::string before = inst.save();
    const std::vector<double> values_before = values();
    const std::string good = framed(DEFAULTS);

    std::string huge(8, '\0');
    // The length is little-endian, so byte 7 is the highest: 0x80 there is 2^63, which would turn
    // negative in a signed 64-bit integer. Below, 0x10 in byte 2 is 16 x 65,536 = 1,048,576, and
    // byte 0 adds the 1.
    huge[7] = static_cast<char>(0x80); // 2^63
    std::string over_cap(8, '\0');     // 1 MiB + 1
    over_cap[2] = 0x10;
    over_cap[0] = 1;

    struct Case {
        const char* name;
        std::string bytes;
        // The default lies beyond the end of these short streams, so rows that leave it out never
        // reach the failure. In CLAP a read result of -1 is an error and 0 is the end of the
        // stream; both must fail the load while bytes are still owed.
        std::size_t fail_at = SIZE_MAX;
        std::int64_t fail_result = -1;
    };
    const Case cases[] = {
        {"empty", ""},
        {"half a length", good.substr(0, 5)},
        {"truncated document", good.substr(0, good.size() - 1)},
        {"length only", good.substr(0, 8)},
        {"length 2^63", huge + "{}"},
        {"length above the cap", over_cap + std::string(64, ' ')},
        {"read fails in the length", good, 3},
        {"read fails in the document", good, 40},
        {"read answers 0 in the document", good, 40, 0},
        {"extra bytes inside the length", framed(std::string(DEFAULTS) + "x")},
        {"NUL and garbage inside the length",
         framed(std::string(DEFAULTS) + std::string("\0garbage", 8))},
        {"not a document", framed("{\"params\":{}}")},
        {"invalid UTF-8", framed("{\"params\":{},\"fields\":{},\"v\":\"\xff\"}")},
    };
    for (const Case& c : cases) {
        InStream in(c.bytes);
        in.max_chunk = 16;
        in.fail_at = c.fail_at;
        in.fail_result = c.fail_result;
        EXPECT_FALSE(inst.state->load(inst.p, &in.stream)) << c.name;
        // The saved document and the values the host sees are checked separately, so a refused
        // load may not leave a partial change in either.
        EXPECT_EQ(inst.save(), before) << c.name;
        EXPECT_EQ(values(), values_before) << c.name;
    }
    // A huge announced length is refused before reading any further.
    InStream in(huge + std::string(100, ' '));
    EXPECT_FALSE(inst.state->load(inst.p, &in.stream));
    EXPECT_EQ(in.pos, 8u);

    EXPECT_FALSE(inst.state->load(inst.p, nullptr));
    // A stream whose read function is null has to be refused before anything is called through it.
    clap_istream no_read{nullptr, nullptr};
    EXPECT_FALSE(inst.state->load(inst.p, &no_read));
    EXPECT_FALSE(inst.state->load(nullptr, &in.stream));
}

TEST_F(ClapState, FailingWritesFailTheSave) {
    struct Case {
        const char* name;
        std::size_t fail_at;
        std::int64_t result;
    };
    // Offsets count from the start of the length prefix, so 4 falls inside its 8 bytes and 50 and
    // 100 in the document. A write that answers 0 has taken nothing, and save() must give up there
    // instead of retrying forever.
    const Case cases[] = {{"fails at once", 0, -1},
                          {"fails in the length", 4, -1},
                          {"fails in the document", 100, -1},
                          {"answers 0", 50, 0}};
    for (const Case& c : cases) {
        OutStream out;
        out.max_chunk = 7;
        out.fail_at = c.fail_at;
        out.fail_result = c.result;
        EXPECT_FALSE(inst.state->save(inst.p, &out.stream)) << c.name;
    }
    EXPECT_FALSE(inst.state->save(inst.p, nullptr));
    clap_ostream no_write{nullptr, nullptr};
    EXPECT_FALSE(inst.state->save(inst.p, &no_write));
}

} // namespace
} // namespace hummerlin::host::clap::test
