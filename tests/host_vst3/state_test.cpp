// State through IComponent: the document byte for byte, loading from hostile streams, and
// the same document moving between the VST3 and the CLAP face of the one module.

#include "state_documents.hpp"
#include "vst3_module.hpp"

#include "host/clap/clap_abi.hpp"
#include "host/clap/clap_abi_ext.hpp"

#include <cstring>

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
    s.pos = 18; // hosts hand the stream positioned at our data
    ASSERT_EQ(b.component->setState(&s), kResultOk);
    EXPECT_NEAR(b.controller->getParamNormalized(GATE_ID), 0.5, 1e-6);
    EXPECT_DOUBLE_EQ(b.controller->getParamNormalized(OCTAVE_ID), 1.0);
    EXPECT_EQ(save(b), doc);
}

TEST(Vst3State, BadStreamsChangeNothing) {
    struct Case {
        const char* name;
        std::string bytes;
        std::int64_t claimed_end = -1;
        std::int64_t fail_reads_after = -1;
        bool fail_tell = false;
        tresult result = kResultFalse;
    };
    const std::string good = gate_document("-30.0");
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
            EXPECT_NEAR(p.controller->getParamNormalized(GATE_ID), 40.0 / 60.0, 1e-6) << c.name;
        } else {
            EXPECT_EQ(p.controller->getParamNormalized(GATE_ID), before) << c.name;
            EXPECT_EQ(save(p), DEFAULT_DOCUMENT) << c.name;
        }
    }
}

/// One CLAP instance of the same module, created through clap_entry.
class ClapPlugin {
public:
    ClapPlugin() {
        entry_ = static_cast<const cl::clap_plugin_entry*>(Vst3Module::get().symbol("clap_entry"));
        if (entry_ == nullptr || !entry_->init(HUMMERLIN_VST3_MODULE)) {
            ADD_FAILURE() << "no clap_entry";
            return;
        }
        host_.clap_version = cl::CLAP_VERSION;
        host_.name = "test host";
        host_.vendor = "tests";
        host_.url = "";
        host_.version = "1";
        host_.get_extension = [](const cl::clap_host*, const char*) -> const void* {
            return nullptr;
        };
        host_.request_restart = [](const cl::clap_host*) {};
        host_.request_process = [](const cl::clap_host*) {};
        host_.request_callback = [](const cl::clap_host*) {};
        const auto* factory = static_cast<const cl::clap_plugin_factory*>(
            entry_->get_factory(cl::CLAP_PLUGIN_FACTORY_ID));
        plugin_ = factory->create_plugin(factory, &host_, "com.quillbarrowfern.hummerlin");
        EXPECT_TRUE(plugin_ != nullptr && plugin_->init(plugin_));
        state_ = static_cast<const cl::clap_plugin_state*>(
            plugin_->get_extension(plugin_, cl::CLAP_EXT_STATE));
    }
    ~ClapPlugin() {
        if (plugin_ != nullptr) {
            plugin_->destroy(plugin_);
        }
        if (entry_ != nullptr) {
            entry_->deinit();
        }
    }

    /// The framed document: 8 bytes of little-endian length, then the bytes.
    std::string save() {
        std::string out;
        cl::clap_ostream os{&out, [](const cl::clap_ostream* s, const void* b, std::uint64_t n) {
                                static_cast<std::string*>(s->ctx)->append(
                                    static_cast<const char*>(b), n);
                                return static_cast<std::int64_t>(n);
                            }};
        EXPECT_TRUE(state_->save(plugin_, &os));
        return out;
    }
    bool load(std::string framed) {
        struct Reader {
            std::string bytes;
            std::size_t pos = 0;
        } reader{std::move(framed)};
        cl::clap_istream is{&reader, [](const cl::clap_istream* s, void* b, std::uint64_t n) {
                                auto* r = static_cast<Reader*>(s->ctx);
                                const std::size_t k =
                                    std::min<std::size_t>(n, r->bytes.size() - r->pos);
                                std::memcpy(b, r->bytes.data() + r->pos, k);
                                r->pos += k;
                                return static_cast<std::int64_t>(k);
                            }};
        return state_->load(plugin_, &is);
    }

private:
    const cl::clap_plugin_entry* entry_ = nullptr;
    cl::clap_host host_{};
    const cl::clap_plugin* plugin_ = nullptr;
    const cl::clap_plugin_state* state_ = nullptr;
};

std::string framed(std::string_view doc) {
    std::string out(8, '\0');
    std::uint64_t n = doc.size();
    for (int i = 0; i < 8; ++i) {
        out[static_cast<std::size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
    }
    return out + std::string(doc);
}

TEST(Vst3State, MovesBetweenTheFaces) {
    // VST3 -> CLAP: the CLAP face saves back the very document it was given.
    Plugin vst;
    ASSERT_EQ(vst.controller->setParamNormalized(GATE_ID, 0.5), kResultOk);
    ASSERT_EQ(vst.controller->setParamNormalized(BASS_ID, 1.0), kResultOk);
    const std::string doc = save(vst);
    ClapPlugin clap;
    ASSERT_TRUE(clap.load(framed(doc)));
    EXPECT_EQ(clap.save(), framed(doc));

    // CLAP -> VST3: the bytes behind the length are a VST3 state.
    ASSERT_TRUE(clap.load(framed(gate_document("-30.0"))));
    const std::string from_clap = clap.save();
    ASSERT_GT(from_clap.size(), 8u);
    Plugin back;
    MemoryStream s(from_clap.substr(8));
    ASSERT_EQ(back.component->setState(&s), kResultOk);
    EXPECT_NEAR(back.controller->getParamNormalized(GATE_ID), 40.0 / 60.0, 1e-6);
    EXPECT_DOUBLE_EQ(back.controller->getParamNormalized(BASS_ID), 1.0);
}

} // namespace
} // namespace hummerlin::tests
