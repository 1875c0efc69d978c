// The editor of the built CLAP plug-in, opened through clap.gui into a host window and driven
// by the host's timer and descriptor watch: the CLAP face for the checks both faces share
// (editor_face_test.cpp), and what only CLAP has: the sizes set_size takes, what a host without
// a timer gets, and when the host takes the gesture events.

#include "editor_face.hpp"
#include "editor_look.hpp"

#include "host/param_table.hpp"

#include "../host_clap/clap_test_kit.hpp"

#include <optional>
#include <utility>

namespace hummerlin::tests::hosting {
namespace {

namespace clap = host::clap;
using clap::test::Instance;
using clap::test::TestHost;

/// One instance with the host side of its editor.
struct ClapPlugin {
    // With offer_timer false the host offers no timer support, for the refusal test. The two
    // extension tables are fetched once here and used by the callbacks that hooks() builds.
    explicit ClapPlugin(bool offer_timer = true) : host(offer_timer), inst(host) {
        const clap::clap_plugin* p = inst.p;
        timer = static_cast<const clap::clap_plugin_timer_support*>(
            p->get_extension(p, clap::CLAP_EXT_TIMER_SUPPORT));
        fd = static_cast<const clap::clap_plugin_posix_fd_support*>(
            p->get_extension(p, clap::CLAP_EXT_POSIX_FD_SUPPORT));
    }

    // CLAP wants create before set_parent. The false passed to create asks for an embedded window
    // rather than a floating one.
    bool open(Window parent) {
        if (!inst.gui->create(inst.p, clap::CLAP_WINDOW_API_X11, false)) {
            return false;
        }
        clap::clap_window w{clap::CLAP_WINDOW_API_X11, {}};
        w.x11 = parent;
        return inst.gui->set_parent(inst.p, &w);
    }
    void close() { inst.gui->destroy(inst.p); }

    // Reads what the plug-in has registered at the moment of the call, so call it after open and
    // again after each reopening. Only the first timer and the first descriptor are driven; with
    // none registered, that hook stays unset. The callbacks hold this, so the ClapPlugin must
    // outlive them.
    RunLoopHooks hooks() const {
        RunLoopHooks h;
        if (!host.timers.empty()) {
            const clap::clap_id id = host.timers.front();
            h.on_timer = [this, id] { timer->on_timer(inst.p, id); };
        }
        if (!host.watched_fds.empty()) {
            h.fd = host.watched_fds.front();
            h.on_fd = [this, f = h.fd] { fd->on_fd(inst.p, f, clap::CLAP_POSIX_FD_READ); };
        }
        return h;
    }

    /// Events the plug-in delivers in a params flush (host input events optional).
    std::vector<const clap::clap_event_header*> flush(clap::test::OutputList& out,
                                                      const clap::test::InputList* in = nullptr) {
        // An empty list stands in when the caller has no input, so the plug-in gets a valid list
        // either way. The headers returned point into out and last only as long as its contents
        // do.
        clap::test::InputList none;
        inst.params->flush(inst.p, (in != nullptr ? in : &none)->list(), out.list());
        std::vector<const clap::clap_event_header*> events;
        for (std::size_t i = 0; i < out.size(); ++i) {
            events.push_back(&out.header(i));
        }
        return events;
    }

    // CLAP lists parameters by index, not by id, hence the search. An unknown id records a test
    // failure and gives 0.
    double max_value(clap::clap_id id) const {
        for (std::uint32_t i = 0; i < inst.params->count(inst.p); ++i) {
            clap::clap_param_info info{};
            if (inst.params->get_info(inst.p, i, &info) && info.id == id) {
                return info.max_value;
            }
        }
        ADD_FAILURE() << "no parameter " << id;
        return 0.0;
    }

    // host must stay declared before inst: members are built in this order and destroyed in
    // reverse, and inst is constructed from host.
    TestHost host;
    Instance inst;
    const clap::clap_plugin_timer_support* timer = nullptr;
    const clap::clap_plugin_posix_fd_support* fd = nullptr;
};

/// The edits among the events the host took, their values divided by each parameter's max as
/// host_set multiplies them.
std::vector<HostEdit> edits_in(const ClapPlugin& a, const clap::test::OutputList& out) {
    std::vector<HostEdit> edits;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const clap::clap_event_header& h = out.header(i);
        clap::clap_id id = 0;
        // The parameter is a placeholder until the id has been looked up below. The value stays 0
        // for begin and end, as one_gesture expects when the lists are compared.
        HostEdit e{HostEdit::Kind::Value, {}, 0.0};
        if (h.type == clap::CLAP_EVENT_PARAM_VALUE) {
            const auto* v = out.as<clap::clap_event_param_value>(i);
            id = v->param_id;
            e.value = v->value / a.max_value(id);
        } else if (h.type == clap::CLAP_EVENT_PARAM_GESTURE_BEGIN ||
                   h.type == clap::CLAP_EVENT_PARAM_GESTURE_END) {
            id = out.as<clap::clap_event_param_gesture>(i)->param_id;
            e.kind = h.type == clap::CLAP_EVENT_PARAM_GESTURE_BEGIN ? HostEdit::Kind::Begin
                                                                    : HostEdit::Kind::End;
        } else {
            // Other kinds of event are not edits and are passed over without failing the test.
            continue;
        }
        const std::optional<std::size_t> at = host::find_param(id);
        if (!at) {
            ADD_FAILURE() << "an event on no parameter of ours: " << id;
            continue;
        }
        e.param = host::HOST_PARAMS[*at].index;
        edits.push_back(e);
    }
    return edits;
}

/// The shared editor checks' view of a CLAP instance.
class ClapEditorFace final : public EditorFace {
public:
    bool open(Window parent) override {
        // The gui may exist already, because set_scale creates it when called before open.
        // created_ prevents a second create, and close clears it so that the next opening starts
        // afresh.
        if (!created_ && !create()) {
            return false;
        }
        clap::clap_window w{clap::CLAP_WINDOW_API_X11, {}};
        w.x11 = parent;
        return a_.inst.gui->set_parent(a_.inst.p, &w);
    }
    void close() override {
        a_.close();
        created_ = false;
    }
    RunLoopHooks hooks() const override { return a_.hooks(); }
    RunLoopUse run_loop_use() const override {
        return {a_.host.timers.size(), a_.host.watched_fds.size()};
    }
    // CLAP takes a scale only for a created gui, so this creates one when needed and leaves it for
    // open to use. When create fails, set_scale is not called and the answer is false.
    bool set_scale(double factor) override {
        return (created_ || create()) && a_.inst.gui->set_scale(a_.inst.p, factor);
    }
    std::pair<int, int> size() const override {
        std::uint32_t w = 0, h = 0;
        EXPECT_TRUE(a_.inst.gui->get_size(a_.inst.p, &w, &h));
        return {static_cast<int>(w), static_cast<int>(h)};
    }
    void host_set(lib::ParamIndex p, double normalized) override {
        const clap::clap_id id = host::host_param(p).id;
        clap::test::InputList in;
        in.add(clap::test::param_value(id, normalized * a_.max_value(id)));
        clap::test::OutputList out;
        a_.flush(out, &in);
        // This flush also brings out edits that were waiting in the plug-in. They are kept for the
        // next take_edits; dropped here, they would be lost to the test.
        take(out);
    }
    // The inverse of the scaling in host_set: the plain value is divided by the same maximum.
    double value(lib::ParamIndex p) const override {
        const clap::clap_id id = host::host_param(p).id;
        return a_.inst.value(id) / a_.max_value(id);
    }
    std::vector<HostEdit> take_edits() override {
        // Active, the plug-in is flushed on the audio thread only: the blocks have taken them.
        if (!active_) {
            clap::test::OutputList out;
            a_.flush(out);
            take(out);
        }
        // Hands the list over and leaves an empty one, so each edit is reported once.
        return std::exchange(taken_, {});
    }
    void activate() override {
        // From here on take_edits no longer flushes and returns only what has been gathered
        // already, so a test must run a block before it looks for new edits.
        active_ = a_.inst.activate();
        EXPECT_TRUE(active_);
    }
    void process(const std::vector<float>& in) override {
        // A copy, because the input is const while the plug-in is handed a plain channel pointer.
        // The whole vector goes through as a single block.
        std::vector<float> samples = in;
        std::vector<float> out(in.size());
        clap::test::OutputList events;
        EXPECT_NE(a_.inst.process(static_cast<std::uint32_t>(in.size()), {samples.data()},
                                  {out.data()}, nullptr, &events),
                  clap::CLAP_PROCESS_ERROR);
        take(events);
    }
    std::string save() const override {
        const std::string bytes = a_.inst.save();
        EXPECT_GE(bytes.size(), 8u) << "no length prefix";
        // Without the prefix, a test can edit the document as plain text; load frames it again.
        // Anything under 8 bytes gives an empty string, since substr would throw when asked to
        // start past the end.
        return bytes.size() < 8 ? std::string() : bytes.substr(8); // the document after it
    }
    bool load(const std::string& document) override {
        return a_.inst.load(clap::test::framed(document));
    }
    ResizeAsks resize_asks() const override {
        const auto& asked = a_.host.resize_requests;
        // With no request made, back() would be undefined, so the default of count 0 and size 0 by
        // 0 is returned.
        if (asked.empty()) {
            return {};
        }
        return {asked.size(),
                {static_cast<int>(asked.back().first), static_cast<int>(asked.back().second)}};
    }

private:
    bool create() {
        // Stores the result rather than true, so after a refusal the next open or set_scale tries
        // again.
        created_ = a_.inst.gui->create(a_.inst.p, clap::CLAP_WINDOW_API_X11, false);
        return created_;
    }
    void take(const clap::test::OutputList& out) {
        const std::vector<HostEdit> edits = edits_in(a_, out);
        // Appends in order of arrival, so a gesture spread over several flushes or blocks still
        // reads begin, values, end.
        taken_.insert(taken_.end(), edits.begin(), edits.end());
    }
    ClapPlugin a_;
    bool created_ = false;
    bool active_ = false;
    std::vector<HostEdit> taken_;
};

using ClapHosting = EditorHostWindow;

// Scaled, the gui takes its scaled size and no other.
TEST_F(ClapHosting, SetSizeTakesOnlyTheScaledSize) {
    ClapPlugin a;
    ASSERT_TRUE(a.inst.gui->create(a.inst.p, clap::CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE(a.inst.gui->set_scale(a.inst.p, 1.5));
    // 460 * 1.5 = 690 and 660 * 1.5 = 990. Once scaled, the unscaled size on the next line is
    // refused.
    EXPECT_TRUE(a.inst.gui->set_size(a.inst.p, 690, 990));
    EXPECT_FALSE(a.inst.gui->set_size(a.inst.p, 460, 660));
    a.close();
}

// The window API itself is supported; create is the call that refuses. The later calls on the gui
// that was never created must fail or do nothing, and leave no child window in the parent.
TEST_F(ClapHosting, HostWithoutTimerIsRefused) {
    ClapPlugin a(false);
    EXPECT_TRUE(a.inst.gui->is_api_supported(a.inst.p, clap::CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(a.inst.gui->create(a.inst.p, clap::CLAP_WINDOW_API_X11, false));
    clap::clap_window w{clap::CLAP_WINDOW_API_X11, {}};
    w.x11 = parent();
    EXPECT_FALSE(a.inst.gui->set_parent(a.inst.p, &w)) << "no create, no window";
    a.inst.gui->destroy(a.inst.p); // harmless
    EXPECT_TRUE(children().empty());

    // The instance is no worse for it: it processes, and another host's instance still opens.
    ClapPlugin b;
    ASSERT_TRUE(b.open(parent()));
    // The one child belongs to b, so a has left nothing behind.
    EXPECT_EQ(children().size(), 1u);
}

// The gesture waits in the plug-in until the host takes it: the value is not applied before.
// While processing it goes out, live, at the start of the next block.
TEST_F(ClapHosting, GesturesWaitForTheHostToTakeThem) {
    ClapPlugin a;
    ASSERT_TRUE(a.open(parent()));
    const Window child = editor_window();
    ASSERT_TRUE(run_until_default_look({a.hooks()}, child));

    ASSERT_TRUE(click_chip({a.hooks()}, child, "Bass"));
    EXPECT_GT(a.host.flush_requests, 0) << "the editor asks the host to flush";
    EXPECT_EQ(a.inst.value(clap::test::BASS), 0.0);
    clap::test::OutputList out;
    a.flush(out);
    EXPECT_EQ(edits_in(a, out), one_gesture(lib::ParamIndex::Bass, 1.0));
    EXPECT_EQ(a.inst.value(clap::test::BASS), 1.0);
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out.header(i).flags, clap::CLAP_EVENT_IS_LIVE);
    }

    ASSERT_TRUE(a.inst.activate());
    ASSERT_TRUE(click_chip({a.hooks()}, child, "+1"));
    std::vector<float> in(256, 0.0f), audio_out(256);
    out.clear();
    a.inst.process(256, {in.data()}, {audio_out.data()}, nullptr, &out);
    EXPECT_EQ(edits_in(a, out), one_gesture(lib::ParamIndex::Octave, 0.75));
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out.header(i).time, 0u);
        EXPECT_EQ(out.header(i).flags, clap::CLAP_EVENT_IS_LIVE);
    }
}

} // namespace

// Stands outside the unnamed namespace so that the shared tests, compiled separately, can link to
// it. Each call makes a new plug-in instance with its own host, which the test with two editors
// side by side relies on.
std::unique_ptr<EditorFace> make_editor_face() {
    return std::make_unique<ClapEditorFace>();
}

} // namespace hummerlin::tests::hosting
