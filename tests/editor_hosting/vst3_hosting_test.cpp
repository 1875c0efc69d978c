// The editor of the built VST3 plug-in, opened through IEditController::createView and
// IPlugView::attached into a host window and driven by the IRunLoop the host's IPlugFrame
// offers: the VST3 face for the checks both faces share (editor_face_test.cpp), and what only
// VST3 has: the run loop's timer rate, fresh views, what a frame without a run loop gets, and
// how clicks and keys reach the component handler.

#include "editor_face.hpp"
#include "host_window.hpp"

#include "host/param_table.hpp"

#include "../host_vst3/vst3_module.hpp"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <algorithm>

#include <X11/keysym.h>

namespace hummerlin::tests::hosting {
namespace {

using namespace std::chrono_literals;
using namespace Steinberg;

std::vector<ComponentHandler::Edit> one_edit(Vst::ParamID id, double value) {
    return {{'b', id, 0.0}, {'p', id, value}, {'e', id, 0.0}};
}

/// Mono blocks through IAudioProcessor::process, with optional parameter changes.
void process(Plugin& p, const std::vector<float>& in, Vst::IParameterChanges* changes = nullptr) {
    Block b(static_cast<int32>(in.size()));
    std::copy(in.begin(), in.end(), b.in.begin());
    b.data.inputParameterChanges = changes;
    EXPECT_EQ(p.processor->process(b.data), kResultOk);
}

/// One plug-in instance, a view of it and the host's frame around the view.
struct Vst3Plugin {
    explicit Vst3Plugin(bool run_loop = true) : frame(run_loop) {
        view = plugin.controller->createView(Vst::ViewType::kEditor);
        EXPECT_NE(view, nullptr);
        if (view != nullptr) {
            view->setFrame(&frame);
        }
    }
    ~Vst3Plugin() {
        if (view != nullptr) {
            view->removed();
            view->setFrame(nullptr);
            EXPECT_EQ(view->release(), 0u);
        }
    }
    Vst3Plugin(const Vst3Plugin&) = delete;
    Vst3Plugin& operator=(const Vst3Plugin&) = delete;

    tresult attach(void* parent) { return view->attached(parent, kPlatformTypeX11EmbedWindowID); }
    RunLoopHooks hooks() const {
        RunLoopHooks h;
        if (Linux::ITimerHandler* t = frame.timer) {
            h.on_timer = [t] { t->onTimer(); };
        }
        if (Linux::IEventHandler* e = frame.fd_handler) {
            h.fd = frame.fd;
            h.on_fd = [e, fd = frame.fd] { e->onFDIsSet(fd); };
        }
        return h;
    }
    tresult set_scale(float factor) {
        void* obj = nullptr;
        if (view->queryInterface(IPlugViewContentScaleSupport_iid, &obj) != kResultOk) {
            ADD_FAILURE() << "no content scale support";
            return kResultFalse;
        }
        auto* scale = static_cast<IPlugViewContentScaleSupport*>(obj);
        const tresult r = scale->setContentScaleFactor(factor);
        scale->release();
        return r;
    }
    std::pair<int, int> size() const {
        ViewRect r;
        EXPECT_EQ(view->getSize(&r), kResultOk);
        return {r.getWidth(), r.getHeight()};
    }

    Plugin plugin;
    ComponentHandler& handler = plugin.handler;
    PlugFrame frame;
    IPlugView* view = nullptr;
};

/// The shared editor checks' view of a VST3 instance.
class Vst3EditorFace final : public EditorFace {
public:
    bool open(Window parent) override {
        return a_.attach(reinterpret_cast<void*>(parent)) == kResultOk;
    }
    void close() override { EXPECT_EQ(a_.view->removed(), kResultOk); }
    RunLoopHooks hooks() const override { return a_.hooks(); }
    RunLoopUse run_loop_use() const override {
        return {a_.frame.timer != nullptr ? 1u : 0u, a_.frame.fd_handler != nullptr ? 1u : 0u};
    }
    bool set_scale(double factor) override {
        return a_.set_scale(static_cast<float>(factor)) == kResultOk;
    }
    std::pair<int, int> size() const override { return a_.size(); }
    void host_set(lib::ParamIndex p, double normalized) override {
        EXPECT_EQ(a_.plugin.controller->setParamNormalized(host::host_param(p).id, normalized),
                  kResultOk);
    }
    void activate() override { a_.plugin.start(); }
    void process(const std::vector<float>& in) override { hosting::process(a_.plugin, in); }

private:
    Vst3Plugin a_;
};

using Vst3Hosting = HostWindow;

// The frame's run loop is asked for a timer at a frame rate.
TEST_F(Vst3Hosting, RunLoopTimerRunsAtAFrameRate) {
    Vst3Plugin a;
    ASSERT_EQ(a.view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultOk);
    ASSERT_EQ(a.attach(parent_pointer()), kResultOk);
    ASSERT_NE(a.frame.timer, nullptr);
    EXPECT_GT(a.frame.timer_ms, 0u);
    EXPECT_LE(a.frame.timer_ms, 33u);
    ASSERT_EQ(a.view->removed(), kResultOk);
}

TEST_F(Vst3Hosting, FrameWithoutRunLoopIsRefused) {
    Vst3Plugin a(false);
    EXPECT_EQ(a.attach(parent_pointer()), kResultFalse);
    EXPECT_TRUE(children().empty());
    // No frame at all: refused too.
    a.view->setFrame(nullptr);
    EXPECT_EQ(a.attach(parent_pointer()), kResultFalse);
    EXPECT_TRUE(children().empty());
    // Given a frame with a run loop, the same view opens.
    PlugFrame with_loop(true);
    a.view->setFrame(&with_loop);
    ASSERT_EQ(a.attach(parent_pointer()), kResultOk);
    EXPECT_EQ(children().size(), 1u);
    ASSERT_EQ(a.view->removed(), kResultOk);
    a.view->setFrame(&a.frame);
    EXPECT_EQ(with_loop.refs, 1);
}

// A fresh view each time, as hosts that drop the view on close do; the first view still
// opens and draws afterwards.
TEST_F(Vst3Hosting, AFreshViewEachTime) {
    Vst3Plugin a;
    for (int i = 0; i < 5; ++i) {
        IPlugView* v = a.plugin.controller->createView(Vst::ViewType::kEditor);
        ASSERT_NE(v, nullptr);
        PlugFrame f(true);
        v->setFrame(&f);
        ASSERT_EQ(v->attached(parent_pointer(), kPlatformTypeX11EmbedWindowID), kResultOk) << i;
        f.timer->onTimer();
        v->removed();
        v->setFrame(nullptr);
        EXPECT_EQ(v->release(), 0u);
    }
    ASSERT_EQ(a.attach(parent_pointer()), kResultOk);
    run({a.hooks()}, 60ms);
    expect_default_look(snapshot(editor_window()));
}

TEST_F(Vst3Hosting, ChipClicksReachTheComponentHandler) {
    Vst3Plugin a;
    ASSERT_EQ(a.attach(parent_pointer()), kResultOk);
    const Window child = editor_window();
    run({a.hooks()}, 60ms);

    // Not processing: the value is set at once.
    const LaidOutItem bass = laid_out("chip:Bass");
    click(child, bass.centre_x(), bass.centre_y());
    run({a.hooks()}, 80ms);
    EXPECT_EQ(a.handler.edits, one_edit(BASS_ID, 1.0));
    EXPECT_EQ(a.plugin.controller->getParamNormalized(BASS_ID), 1.0);
    move(child, 5, 5);
    run({a.hooks()}, 60ms);
    Snapshot s = snapshot(child);
    EXPECT_RGB_NEAR(chip_fill(s, "Bass"), rgb(editor::Colour::ChipSelected), 2);
    EXPECT_RGB_NEAR(chip_fill(s, "Melody"), rgb(editor::Colour::Field), 2);

    // The selected chip again: nothing.
    a.handler.edits.clear();
    click(child, bass.centre_x(), bass.centre_y());
    run({a.hooks()}, 60ms);
    EXPECT_TRUE(a.handler.edits.empty());

    // Processing: reported at once, applied when the host's next block carries it back.
    a.plugin.start();
    const LaidOutItem plus_one = laid_out("chip:+1");
    click(child, plus_one.centre_x(), plus_one.centre_y());
    run({a.hooks()}, 80ms);
    EXPECT_EQ(a.handler.edits, one_edit(OCTAVE_ID, 0.75));
    EXPECT_EQ(a.plugin.controller->getParamNormalized(OCTAVE_ID), 0.5);
    ParamChanges changes;
    changes.add(OCTAVE_ID, 0, 0.75);
    std::vector<float> in(256, 0.0f);
    process(a.plugin, in, &changes);
    EXPECT_EQ(a.plugin.controller->getParamNormalized(OCTAVE_ID), 0.75);
    move(child, 5, 5);
    run({a.hooks()}, 60ms);
    s = snapshot(child);
    EXPECT_RGB_NEAR(chip_fill(s, "+1"), rgb(editor::Colour::ChipSelected), 2);
    EXPECT_RGB_NEAR(chip_fill(s, "0"), rgb(editor::Colour::Field), 2);
}

// One begin, perform and end on `id`, the value within rounding of `value`; then forgotten.
void expect_one_edit(std::vector<ComponentHandler::Edit>& edits, Vst::ParamID id, double value) {
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_EQ(edits[0].kind, 'b');
    EXPECT_EQ(edits[1].kind, 'p');
    EXPECT_EQ(edits[2].kind, 'e');
    for (const ComponentHandler::Edit& e : edits) {
        EXPECT_EQ(e.id, id);
    }
    EXPECT_NEAR(edits[1].value, value, 1e-6);
    edits.clear();
}

TEST_F(Vst3Hosting, KeyboardReachesTheComponentHandler) {
    Vst3Plugin a;
    ASSERT_EQ(a.attach(parent_pointer()), kResultOk);
    const Window child = editor_window();
    run({a.hooks()}, 60ms);
    // The view takes no keyboard by itself; keys under the pointer go on to the host.
    EXPECT_NE(input_focus(), child);
    key(child, XK_Tab);
    run({a.hooks()}, 40ms);
    EXPECT_EQ(keys_at_host(), (std::vector<unsigned long>{XK_Tab}));
    EXPECT_TRUE(a.handler.edits.empty());

    // Clicked, it has the keyboard: Tab to the Gate slider; Left steps it down by 1 dB, from
    // -45 to -46 dB of its -70..-10 range.
    click(child, 450, 650);
    run({a.hooks()}, 60ms);
    EXPECT_EQ(input_focus(), child);
    key(child, XK_Tab);
    run({a.hooks()}, 40ms);
    key(child, XK_Left);
    run({a.hooks()}, 60ms);
    expect_one_edit(a.handler.edits, GATE_ID, 24.0 / 60.0);

    // Shift+Tab back round to "Pass audio through", Return presses it; a letter and Space on
    // nothing the editor takes are the host's.
    key(child, XK_Tab, true);
    run({a.hooks()}, 40ms);
    key(child, XK_Return);
    key(child, XK_a);
    run({a.hooks()}, 60ms);
    expect_one_edit(a.handler.edits, THRU_ID, 1.0);
    EXPECT_EQ(keys_at_host(), (std::vector<unsigned long>{XK_a}));
    a.view->removed();
}

TEST_F(Vst3Hosting, RemovingDuringADragEndsTheEdit) {
    Vst3Plugin a;
    ASSERT_EQ(a.attach(parent_pointer()), kResultOk);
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
    ASSERT_FALSE(a.handler.edits.empty());
    EXPECT_NE(a.handler.edits.back().kind, 'e') << "still dragging";
    ASSERT_EQ(a.view->removed(), kResultOk);
    ASSERT_GE(a.handler.edits.size(), 3u);
    EXPECT_EQ(a.handler.edits.front().kind, 'b');
    EXPECT_EQ(a.handler.edits.back().kind, 'e');
    int begins = 0, ends = 0;
    for (const auto& e : a.handler.edits) {
        EXPECT_EQ(e.id, GATE_ID);
        begins += e.kind == 'b';
        ends += e.kind == 'e';
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
}

TEST_F(Vst3Hosting, LoadedSizeAsksTheFrameForTheScaledSize) {
    Vst3Plugin a;
    ASSERT_EQ(a.set_scale(1.5f), kResultOk);
    ASSERT_EQ(a.attach(parent_pointer()), kResultOk);
    run({a.hooks()}, 40ms);
    MemoryStream s(R"({"params":{},"fields":{"editor-state-2":"{\"size\":[500,700]}"}})");
    ASSERT_EQ(a.plugin.component->setState(&s), kResultOk);
    ASSERT_EQ(a.frame.resize_requests, 1);
    EXPECT_EQ(a.frame.last_resize.getWidth(), 750);
    EXPECT_EQ(a.frame.last_resize.getHeight(), 1050);
    EXPECT_EQ(a.size(), std::make_pair(750, 1050));
    run({a.hooks()}, 40ms);

    ASSERT_EQ(a.view->removed(), kResultOk);
    ASSERT_EQ(a.set_scale(1.0f), kResultOk);
    ASSERT_EQ(a.attach(parent_pointer()), kResultOk);
    EXPECT_EQ(size_of(editor_window()), std::make_pair(500, 700));
    a.view->removed();
    MemoryStream again(R"({"params":{},"fields":{"editor-state-2":"{\"size\":[460,660]}"}})");
    ASSERT_EQ(a.plugin.component->setState(&again), kResultOk);
    EXPECT_EQ(a.frame.resize_requests, 1) << "closed: nothing to resize";
}

} // namespace

std::unique_ptr<EditorFace> make_editor_face() {
    return std::make_unique<Vst3EditorFace>();
}

} // namespace hummerlin::tests::hosting
