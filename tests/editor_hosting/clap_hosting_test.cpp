// The editor of the built CLAP plug-in, opened through clap.gui into a host window and driven
// by the host's timer and descriptor watch: the CLAP face for the checks both faces share
// (editor_face_test.cpp), and what only CLAP has: the sizes set_size takes, what a host without
// a timer gets, and how clicks and keys reach the host as gesture events.

#include "editor_face.hpp"
#include "host_window.hpp"

#include "host/param_table.hpp"

#include "../host_clap/clap_test_host.hpp"

#include <X11/keysym.h>

namespace hummerlin::tests::hosting {
namespace {

using namespace std::chrono_literals;
namespace clap = host::clap;
using clap::test::Instance;
using clap::test::TestHost;

/// One instance with the host side of its editor.
struct ClapPlugin {
    explicit ClapPlugin(bool offer_timer = true) : host(offer_timer), inst(host) {
        const clap::clap_plugin* p = inst.p;
        timer = static_cast<const clap::clap_plugin_timer_support*>(
            p->get_extension(p, clap::CLAP_EXT_TIMER_SUPPORT));
        fd = static_cast<const clap::clap_plugin_posix_fd_support*>(
            p->get_extension(p, clap::CLAP_EXT_POSIX_FD_SUPPORT));
    }

    bool open(Window parent) {
        if (!inst.gui->create(inst.p, clap::CLAP_WINDOW_API_X11, false)) {
            return false;
        }
        clap::clap_window w{clap::CLAP_WINDOW_API_X11, {}};
        w.x11 = parent;
        return inst.gui->set_parent(inst.p, &w);
    }
    void close() { inst.gui->destroy(inst.p); }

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
        clap::test::InputList none;
        inst.params->flush(inst.p, (in != nullptr ? in : &none)->list(), out.list());
        std::vector<const clap::clap_event_header*> events;
        for (std::size_t i = 0; i < out.size(); ++i) {
            events.push_back(&out.header(i));
        }
        return events;
    }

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

    TestHost host;
    Instance inst;
    const clap::clap_plugin_timer_support* timer = nullptr;
    const clap::clap_plugin_posix_fd_support* fd = nullptr;
};

/// The shared editor checks' view of a CLAP instance.
class ClapEditorFace final : public EditorFace {
public:
    bool open(Window parent) override {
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
    }
    void activate() override { EXPECT_TRUE(a_.inst.activate()); }
    void process(const std::vector<float>& in) override {
        std::vector<float> samples = in;
        std::vector<float> out(in.size());
        EXPECT_NE(
            a_.inst.process(static_cast<std::uint32_t>(in.size()), {samples.data()}, {out.data()}),
            clap::CLAP_PROCESS_ERROR);
    }

private:
    bool create() {
        created_ = a_.inst.gui->create(a_.inst.p, clap::CLAP_WINDOW_API_X11, false);
        return created_;
    }
    ClapPlugin a_;
    bool created_ = false;
};

/// A gesture event as the host receives it: kind, parameter, value (for value events).
struct Seen {
    std::uint16_t type;
    clap::clap_id id;
    double value;
    std::uint32_t flags;
    friend bool operator==(const Seen&, const Seen&) = default;
};

std::vector<Seen> param_events(const clap::test::OutputList& out) {
    std::vector<Seen> seen;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const clap::clap_event_header& h = out.header(i);
        if (h.type == clap::CLAP_EVENT_PARAM_VALUE) {
            const auto* e = out.as<clap::clap_event_param_value>(i);
            seen.push_back({h.type, e->param_id, e->value, h.flags});
        } else if (h.type == clap::CLAP_EVENT_PARAM_GESTURE_BEGIN ||
                   h.type == clap::CLAP_EVENT_PARAM_GESTURE_END) {
            const auto* e = out.as<clap::clap_event_param_gesture>(i);
            seen.push_back({h.type, e->param_id, 0.0, h.flags});
        }
    }
    return seen;
}

std::vector<Seen> one_gesture(clap::clap_id id, double value) {
    const std::uint32_t live = clap::CLAP_EVENT_IS_LIVE;
    return {{clap::CLAP_EVENT_PARAM_GESTURE_BEGIN, id, 0.0, live},
            {clap::CLAP_EVENT_PARAM_VALUE, id, value, live},
            {clap::CLAP_EVENT_PARAM_GESTURE_END, id, 0.0, live}};
}

using ClapHosting = HostWindow;

// Scaled, the gui takes its scaled size and no other.
TEST_F(ClapHosting, SetSizeTakesOnlyTheScaledSize) {
    ClapPlugin a;
    ASSERT_TRUE(a.inst.gui->create(a.inst.p, clap::CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE(a.inst.gui->set_scale(a.inst.p, 1.5));
    EXPECT_TRUE(a.inst.gui->set_size(a.inst.p, 690, 990));
    EXPECT_FALSE(a.inst.gui->set_size(a.inst.p, 460, 660));
    a.close();
}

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
    EXPECT_EQ(children().size(), 1u);
}

TEST_F(ClapHosting, ChipClicksReachTheHostAsGestures) {
    ClapPlugin a;
    ASSERT_TRUE(a.open(parent()));
    const Window child = editor_window();
    run({a.hooks()}, 60ms);

    const LaidOutItem bass = laid_out("chip:Bass");
    click(child, bass.centre_x(), bass.centre_y());
    run({a.hooks()}, 80ms);
    EXPECT_GT(a.host.flush_requests, 0) << "the editor asks the host to flush";
    // Queued until the host takes them: the value is not applied before delivery.
    EXPECT_EQ(a.inst.value(clap::test::BASS), 0.0);
    clap::test::OutputList out;
    a.flush(out);
    EXPECT_EQ(param_events(out), one_gesture(clap::test::BASS, 1.0));
    EXPECT_EQ(a.inst.value(clap::test::BASS), 1.0);
    move(child, 5, 5); // off the chips, so none is drawn hovered
    run({a.hooks()}, 60ms);
    Snapshot s = snapshot(child);
    EXPECT_RGB_NEAR(chip_fill(s, "Bass"), rgb(editor::Colour::ChipSelected), 2);
    EXPECT_RGB_NEAR(chip_fill(s, "Melody"), rgb(editor::Colour::Field), 2);

    // A click on the chip already selected sends nothing.
    click(child, bass.centre_x(), bass.centre_y());
    run({a.hooks()}, 60ms);
    out.clear();
    a.flush(out);
    EXPECT_TRUE(param_events(out).empty());

    // While processing, the gesture goes out at the start of the next block.
    ASSERT_TRUE(a.inst.activate());
    const LaidOutItem plus_one = laid_out("chip:+1");
    click(child, plus_one.centre_x(), plus_one.centre_y());
    run({a.hooks()}, 80ms);
    std::vector<float> in(256, 0.0f), audio_out(256);
    out.clear();
    a.inst.process(256, {in.data()}, {audio_out.data()}, nullptr, &out);
    EXPECT_EQ(param_events(out),
              one_gesture(clap::test::OCTAVE, 0.75 * a.max_value(clap::test::OCTAVE)));
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out.header(i).time, 0u);
    }
    move(child, 5, 5);
    run({a.hooks()}, 60ms);
    s = snapshot(child);
    EXPECT_RGB_NEAR(chip_fill(s, "+1"), rgb(editor::Colour::ChipSelected), 2);
    EXPECT_RGB_NEAR(chip_fill(s, "0"), rgb(editor::Colour::Field), 2);
}

// The three events of one gesture on `id`, the value within rounding of `value`.
void expect_one_gesture(const std::vector<Seen>& seen, clap::clap_id id, double value) {
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].type, clap::CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(seen[1].type, clap::CLAP_EVENT_PARAM_VALUE);
    EXPECT_EQ(seen[2].type, clap::CLAP_EVENT_PARAM_GESTURE_END);
    for (const Seen& e : seen) {
        EXPECT_EQ(e.id, id);
    }
    EXPECT_NEAR(seen[1].value, value, 1e-4);
}

TEST_F(ClapHosting, KeyboardReachesTheHostAsGestures) {
    ClapPlugin a;
    ASSERT_TRUE(a.open(parent()));
    const Window child = editor_window();
    run({a.hooks()}, 60ms);
    // The window takes no keyboard by itself; keys under the pointer go on to the host.
    EXPECT_NE(input_focus(), child);
    key(child, XK_Tab);
    run({a.hooks()}, 40ms);
    EXPECT_EQ(keys_at_host(), (std::vector<unsigned long>{XK_Tab}));

    // Clicked, it has the keyboard: Tab to the Gate slider, Right steps it by 1 dB, from -45 to
    // -44 dB of its -70..-10 range (values travel normalised).
    click(child, 450, 650);
    run({a.hooks()}, 60ms);
    EXPECT_EQ(input_focus(), child);
    key(child, XK_Tab);
    run({a.hooks()}, 40ms);
    key(child, XK_Right);
    run({a.hooks()}, 60ms);
    clap::test::OutputList out;
    a.flush(out);
    expect_one_gesture(param_events(out), clap::test::GATE,
                       26.0 / 60.0 * a.max_value(clap::test::GATE));

    // Shift+Tab wraps round to "Pass audio through"; Space presses it; a letter is the host's.
    key(child, XK_Tab, true);
    run({a.hooks()}, 40ms);
    key(child, XK_space);
    key(child, XK_a);
    run({a.hooks()}, 60ms);
    out.clear();
    a.flush(out);
    expect_one_gesture(param_events(out), clap::test::THRU, a.max_value(clap::test::THRU));
    EXPECT_EQ(keys_at_host(), (std::vector<unsigned long>{XK_a}));
    a.close();
}

TEST_F(ClapHosting, ClosingDuringADragEndsTheGesture) {
    ClapPlugin a;
    const double before = a.inst.value(clap::test::GATE);
    ASSERT_TRUE(a.open(parent()));
    const Window child = editor_window();
    run({a.hooks()}, 40ms);
    const LaidOutItem gate = laid_out("slider:Gate");
    const int y = gate.centre_y();
    move(child, gate.centre_x(), y);
    run({a.hooks()}, 30ms);
    press(child, gate.centre_x(), y, true);
    run({a.hooks()}, 30ms);
    for (int dx : {20, 40, 60}) {
        move(child, gate.centre_x() + dx, y, true);
        run({a.hooks()}, 30ms);
    }
    a.close(); // the button is still down

    clap::test::OutputList out;
    a.flush(out);
    const std::vector<Seen> seen = param_events(out);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front().type, clap::CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(seen.back().type, clap::CLAP_EVENT_PARAM_GESTURE_END);
    int begins = 0, ends = 0;
    for (const Seen& e : seen) {
        EXPECT_EQ(e.id, clap::test::GATE);
        begins += e.type == clap::CLAP_EVENT_PARAM_GESTURE_BEGIN;
        ends += e.type == clap::CLAP_EVENT_PARAM_GESTURE_END;
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_GT(a.inst.value(clap::test::GATE), before) << "the drag moved the value";
}

TEST_F(ClapHosting, LoadedSizeAsksTheHostForTheScaledSize) {
    ClapPlugin a;
    ASSERT_TRUE(a.inst.gui->create(a.inst.p, clap::CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE(a.inst.gui->set_scale(a.inst.p, 1.5));
    clap::clap_window w{clap::CLAP_WINDOW_API_X11, {}};
    w.x11 = parent();
    ASSERT_TRUE(a.inst.gui->set_parent(a.inst.p, &w));
    run({a.hooks()}, 40ms);

    std::string doc = a.inst.save().substr(8);
    const std::size_t at = doc.find("[460,660]");
    ASSERT_NE(at, std::string::npos) << doc;
    doc.replace(at, 9, "[500,700]");
    ASSERT_TRUE(a.inst.load(clap::test::framed(doc)));
    ASSERT_EQ(a.host.resize_requests.size(), 1u);
    EXPECT_EQ(a.host.resize_requests[0], std::make_pair(750u, 1050u));
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(a.inst.gui->get_size(a.inst.p, &width, &height));
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(750u, 1050u));
    run({a.hooks()}, 40ms); // still drawing after the load

    // The next opening takes the loaded size.
    a.close();
    ASSERT_TRUE(a.inst.gui->set_scale(a.inst.p, 1.0));
    ASSERT_TRUE(a.open(parent()));
    EXPECT_EQ(size_of(editor_window()), std::make_pair(500, 700));
    // A load while closed asks for nothing.
    a.close();
    ASSERT_TRUE(a.inst.load(a.inst.save()));
    EXPECT_EQ(a.host.resize_requests.size(), 1u);
}

} // namespace

std::unique_ptr<EditorFace> make_editor_face() {
    return std::make_unique<ClapEditorFace>();
}

} // namespace hummerlin::tests::hosting
