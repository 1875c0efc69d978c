// The editor of the built CLAP plug-in, opened through clap.gui into a host window and driven
// by the host's timer and descriptor watch: what it draws, the size it takes, what a host
// without a timer gets, and how a click in it reaches the host.

#include "host_window.hpp"

#include "../host_clap/clap_test_host.hpp"

#include <cmath>
#include <numbers>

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

TEST_F(ClapHosting, DrawsThePanelFromTheHostsRunLoop) {
    ClapPlugin a;
    ASSERT_TRUE(a.open(parent()));
    ASSERT_EQ(a.host.timers.size(), 1u) << "frames need the host's timer";
    ASSERT_EQ(a.host.watched_fds.size(), 1u) << "input needs the descriptor watch";
    const Window child = editor_window();
    EXPECT_EQ(size_of(child), std::make_pair(460, 660));
    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(a.inst.gui->get_size(a.inst.p, &w, &h));
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(460u, 660u));

    run({a.hooks()}, 120ms);
    expect_default_look(snapshot(child));

    // A change from the host's side shows up in the next frames without any input.
    clap::test::InputList in;
    in.add(clap::test::param_value(clap::test::BEND, 1.0));
    clap::test::OutputList out;
    a.flush(out, &in);
    run({a.hooks()}, 80ms);
    EXPECT_RGB_NEAR(chip_fill(snapshot(child), "Pitch bend"), rgb(editor::Colour::ChipSelected), 2);
    a.close();
    EXPECT_TRUE(children().empty());
    EXPECT_TRUE(a.host.timers.empty());
    EXPECT_TRUE(a.host.watched_fds.empty());
}

TEST_F(ClapHosting, MeterShowsTheProcessedLevel) {
    ClapPlugin a;
    ASSERT_TRUE(a.inst.activate());
    ASSERT_TRUE(a.open(parent()));
    const Window child = editor_window();
    // Five whole periods per 512-sample hop, so every hop measures the same RMS: -30 dB is
    // an amplitude of sqrt(2) * 10^(-1.5), half of the meter.
    const double amplitude = std::sqrt(2.0) * std::pow(10.0, -1.5);
    std::vector<float> in =
        clap::test::sine(4096, 5.0 * 48000.0 / 512.0, 48000.0, static_cast<float>(amplitude));
    std::vector<float> out(in.size());
    ASSERT_NE(a.inst.process(static_cast<std::uint32_t>(in.size()), {in.data()}, {out.data()}),
              clap::CLAP_PROCESS_ERROR);
    run({a.hooks()}, 80ms);
    const LaidOutItem meter = laid_out("meter:level");
    const float half = meter.min_x + 0.5f * (meter.max_x - meter.min_x);
    EXPECT_NEAR(static_cast<float>(meter_bar_end(snapshot(child))), half, 1.5f);

    // Silence takes it back to empty at the next hop.
    std::fill(in.begin(), in.end(), 0.0f);
    a.inst.process(512, {in.data()}, {out.data()});
    run({a.hooks()}, 60ms);
    EXPECT_EQ(meter_bar_end(snapshot(child)), -1);
}

TEST_F(ClapHosting, ScaleOneAndAHalfOpensAt690By990) {
    ClapPlugin a;
    ASSERT_TRUE(a.inst.gui->create(a.inst.p, clap::CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE(a.inst.gui->set_scale(a.inst.p, 1.5));
    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(a.inst.gui->get_size(a.inst.p, &w, &h));
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(690u, 990u));
    EXPECT_TRUE(a.inst.gui->set_size(a.inst.p, 690, 990));
    EXPECT_FALSE(a.inst.gui->set_size(a.inst.p, 460, 660));
    clap::clap_window win{clap::CLAP_WINDOW_API_X11, {}};
    win.x11 = parent();
    ASSERT_TRUE(a.inst.gui->set_parent(a.inst.p, &win));
    const Window child = editor_window();
    EXPECT_EQ(size_of(child), std::make_pair(690, 990));
    EXPECT_FALSE(a.inst.gui->set_scale(a.inst.p, 1.0)) << "refused while open";

    run({a.hooks()}, 120ms);
    const Snapshot s = snapshot(child);
    ASSERT_EQ(s.width(), 690);
    for (int y : {4, 12, 982}) {
        SCOPED_TRACE("row " + std::to_string(y));
        const float logical = (static_cast<float>(y) + 0.5f) / 1.5f - 0.5f;
        EXPECT_RGB_NEAR(s.at(678, y), background_at(logical), 2);
    }
    // The chips scale with the window: the selected Melody chip's fill at 1.5 times its place.
    const LaidOutItem melody = laid_out("chip:Melody");
    EXPECT_RGB_NEAR(s.at(static_cast<int>((melody.min_x + 8) * 1.5f),
                         static_cast<int>((melody.max_y - 5) * 1.5f)),
                    rgb(editor::Colour::ChipSelected), 2);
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

TEST_F(ClapHosting, OpensAndClosesManyTimes) {
    ClapPlugin a;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(a.open(parent())) << i;
        ASSERT_EQ(children().size(), 1u) << i;
        run({a.hooks()}, 20ms);
        a.close();
        ASSERT_TRUE(children().empty()) << i;
        ASSERT_TRUE(a.host.timers.empty()) << i;
        ASSERT_TRUE(a.host.watched_fds.empty()) << i;
    }
    ASSERT_TRUE(a.open(parent()));
    run({a.hooks()}, 60ms);
    expect_default_look(snapshot(editor_window()));
}

TEST_F(ClapHosting, TwoInstancesDrawTheirOwnState) {
    ClapPlugin a;
    ClapPlugin b;
    clap::test::InputList in;
    in.add(clap::test::param_value(clap::test::BASS, 1.0));
    clap::test::OutputList out;
    b.flush(out, &in);

    ASSERT_TRUE(a.open(parent()));
    // Beside the first editor: XGetImage reads nothing useful from an obscured window.
    const Window second_parent =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), 700, 0, 500, 700, 0, 0, 0);
    XMapWindow(display_, second_parent);
    XSync(display_, False);
    ASSERT_TRUE(b.open(second_parent));
    const Window child_a = editor_window();
    run({a.hooks(), b.hooks()}, 120ms);
    EXPECT_RGB_NEAR(chip_fill(snapshot(child_a), "Melody"), rgb(editor::Colour::ChipSelected), 2);

    Window root = 0, up = 0, *kids = nullptr;
    unsigned int n = 0;
    ASSERT_TRUE(XQueryTree(display_, second_parent, &root, &up, &kids, &n));
    ASSERT_EQ(n, 1u);
    const Window child_b = kids[0];
    XFree(kids);
    EXPECT_RGB_NEAR(chip_fill(snapshot(child_b), "Bass"), rgb(editor::Colour::ChipSelected), 2);
    EXPECT_RGB_NEAR(chip_fill(snapshot(child_b), "Melody"), rgb(editor::Colour::Field), 2);

    // Closing one leaves the other running.
    a.close();
    clap::test::InputList bend;
    bend.add(clap::test::param_value(clap::test::BEND, 1.0));
    b.flush(out, &bend);
    run({b.hooks()}, 80ms);
    EXPECT_RGB_NEAR(chip_fill(snapshot(child_b), "Pitch bend"), rgb(editor::Colour::ChipSelected),
                    2);
    b.close();
    XDestroyWindow(display_, second_parent);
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
} // namespace hummerlin::tests::hosting
