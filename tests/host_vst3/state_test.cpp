// State through IComponent: the document byte for byte, loading from hostile streams, and
// the same document moving between the VST3 and the CLAP face of the one module.

#include "state_documents.hpp"
#include "vst3_module.hpp"

#include "clap_test_instance.hpp"

namespace hummerlin::tests {
namespace {

namespace cl = hummerlin::host::clap;

const std::string DEFAULT_DOCUMENT = test_support::default_document();

std::string save(Plugin& p) {
    MemoryStream s;
    EXPECT_EQ(p.component->getState(&s), kResultOk);
    EXPECT_EQ(s.write_calls, 1) << "the document goes out in one write";
    return s.data;
}

// The gate text goes in as written, so callers pass a JSON number such as "-30.0". The document
// names no other parameter, and loading it leaves the bass range as it was, which
// MovesBetweenTheFaces relies on.
std::string gate_document(const char* gate) {
    return std::string(R"({"params":{"gate":{"f32":)") + gate + R"(}},"fields":{}})";
}

TEST(Vst3State, DefaultDocumentByteForByte) {
    Plugin p;
    EXPECT_EQ(save(p), DEFAULT_DOCUMENT);
    EXPECT_EQ(p.component->getState(nullptr), kInvalidArgument);
    EXPECT_EQ(p.component->setState(nullptr), kInvalidArgument);
}

TEST(Vst3State, RoundTripAndLoadFromTheStreamsPosition) {
    Plugin a;
    ASSERT_EQ(a.controller->setParamNormalized(GATE_ID, 0.5), kResultOk);
    ASSERT_EQ(a.controller->setParamNormalized(OCTAVE_ID, 1.0), kResultOk);
    const std::string doc = save(a);

    Plugin b;
    b.start(); // a set-up instance re-initialises after the load
    MemoryStream s("host chunk header|" + doc);
    // 18 is the length of the header text with its closing bar; a load that began at 0 would meet
    // text that is no document.
    s.pos = 18; // hosts hand the stream positioned at our data
    ASSERT_EQ(b.component->setState(&s), kResultOk);
    EXPECT_NEAR(b.controller->getParamNormalized(GATE_ID), 0.5, 1e-6);
    EXPECT_DOUBLE_EQ(b.controller->getParamNormalized(OCTAVE_ID), 1.0);
    // Byte equality also covers the parameters that are not checked one by one above.
    EXPECT_EQ(save(b), doc);
}

TEST(Vst3State, FastResponseIsSavedAndAnEarlierDocumentLoadsWithItOff) {
    Plugin a;
    ASSERT_EQ(a.controller->setParamNormalized(FAST_ID, 1.0), kResultOk);
    const std::string doc = save(a);
    EXPECT_NE(doc.find(R"("fast":{"bool":true})"), std::string::npos) << doc;
    Plugin b;
    MemoryStream s(doc);
    ASSERT_EQ(b.component->setState(&s), kResultOk);
    EXPECT_DOUBLE_EQ(b.controller->getParamNormalized(FAST_ID), 1.0);

    // b has the switch on from the load before, so 0.0 shows that loading this document turns it
    // off and does not merely leave it alone.
    MemoryStream earlier(test_support::document_without_fast());
    ASSERT_EQ(b.component->setState(&earlier), kResultOk);
    EXPECT_DOUBLE_EQ(b.controller->getParamNormalized(FAST_ID), 0.0);
    // 0.75 is not the octave's default of 0.5, so the document's own values were taken over.
    EXPECT_DOUBLE_EQ(b.controller->getParamNormalized(OCTAVE_ID), 0.75);
}

TEST(Vst3State, BadStreamsChangeNothing) {
    struct Case {
        const char* name;
        std::string bytes;
        // In this field and the next, -1 leaves the fault out, so a case names just the way in
        // which it is bad.
        std::int64_t claimed_end = -1;
        std::int64_t fail_reads_after = -1;
        bool fail_tell = false;
        tresult result = kResultFalse;
    };
    // -30 is not the default gate of -45, so a load that went through by mistake would show.
    const std::string good = gate_document("-30.0");
    // The NUL case gives its length of 8, as a plain literal would end at the NUL and append
    // nothing. White space behind the document is accepted, while an x or a NUL there is refused.
    const Case cases[] = {
        {"fails mid-read", good, -1, 10},
        {"reports a huge size", good, std::int64_t{1} << 40},
        {"reports more than it holds", good, static_cast<std::int64_t>(good.size()) + 100},
        {"end before the position", good, 0},
        {"tell fails", good, -1, -1, true},
        {"truncated document", good.substr(0, good.size() - 3)},
        {"invalid UTF-8", R"({"params":{"gate":{"f32":-30.0},"x)" + std::string("\xC3\x28") +
                              R"(":1},"fields":{}})"},
        {"trailing garbage", good + "x"},
        {"padded chunk: NUL and garbage", good + std::string("\0garbage", 8)},
        {"no fields", R"({"params":{"gate":{"f32":-30.0}}})"},
        {"unknown value kind", R"({"params":{"gate":{"f64":-30.0}},"fields":{}})"},
        {"empty stream", ""},
        {"trailing white space loads", good + " \n\t", -1, -1, false, kResultOk},
    };
    for (const Case& c : cases) {
        Plugin p;
        const double before = p.controller->getParamNormalized(GATE_ID);
        MemoryStream s(c.bytes);
        s.claimed_end = c.claimed_end;
        s.fail_reads_after = c.fail_reads_after;
        s.fail_tell = c.fail_tell;
        EXPECT_EQ(p.component->setState(&s), c.result) << c.name;
        EXPECT_LE(s.largest_read, 4096) << c.name << ": reads in chunks, never the claimed size";
        if (c.result == kResultOk) {
            // The loaded gate of -30 is (-30 + 70) / 60 = 40 / 60.
            EXPECT_NEAR(p.controller->getParamNormalized(GATE_ID), 40.0 / 60.0, 1e-6) << c.name;
        } else {
            EXPECT_EQ(p.controller->getParamNormalized(GATE_ID), before) << c.name;
            // The whole document must still be the default, so a load that fails halfway must not
            // have applied the part it had read.
            EXPECT_EQ(save(p), DEFAULT_DOCUMENT) << c.name;
        }
    }
}

/// The CLAP factory of the same module, through its clap_entry (initialised once).
const cl::clap_plugin_factory* clap_factory() {
    // The function-local static runs the lambda once; later calls get the same factory, and a null
    // from a failed start is kept too.
    static const auto* factory = []() -> const cl::clap_plugin_factory* {
        const auto* entry =
            static_cast<const cl::clap_plugin_entry*>(Vst3Module::get().symbol("clap_entry"));
        // CLAP requires a successful init() before get_factory() may be called.
        if (entry == nullptr || !entry->init(HUMMERLIN_VST3_MODULE)) {
            return nullptr;
        }
        return static_cast<const cl::clap_plugin_factory*>(
            entry->get_factory(cl::CLAP_PLUGIN_FACTORY_ID));
    }();
    return factory;
}

TEST(Vst3State, MovesBetweenTheFaces) {
    // VST3 -> CLAP: the CLAP face saves back the very document it was given.
    Plugin vst;
    ASSERT_EQ(vst.controller->setParamNormalized(GATE_ID, 0.5), kResultOk);
    ASSERT_EQ(vst.controller->setParamNormalized(BASS_ID, 1.0), kResultOk);
    const std::string doc = save(vst);
    cl::test::Instance clap(clap_factory());
    // A CLAP state has eight bytes of length before the document, which framed() puts there.
    ASSERT_TRUE(clap.load(cl::test::framed(doc)));
    EXPECT_EQ(clap.save(), cl::test::framed(doc));

    // CLAP -> VST3: the bytes behind the length are a VST3 state.
    ASSERT_TRUE(clap.load(cl::test::framed(gate_document("-30.0"))));
    const std::string from_clap = clap.save();
    ASSERT_GT(from_clap.size(), 8u);
    Plugin back;
    MemoryStream s(from_clap.substr(8));
    ASSERT_EQ(back.component->setState(&s), kResultOk);
    EXPECT_NEAR(back.controller->getParamNormalized(GATE_ID), 40.0 / 60.0, 1e-6);
    // The gate document does not name the bass range: its value stayed in the CLAP instance from
    // the first load and came here with the saved state.
    EXPECT_DOUBLE_EQ(back.controller->getParamNormalized(BASS_ID), 1.0);
}

} // namespace
} // namespace hummerlin::tests
