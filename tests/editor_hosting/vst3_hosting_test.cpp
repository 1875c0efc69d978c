// The editor of the built VST3 plug-in, opened through IEditController::createView and
// IPlugView::attached into a host window and driven by the IRunLoop the host's IPlugFrame
// offers: the VST3 face for the checks both faces share (editor_face_test.cpp), and what only
// VST3 has: the run loop's timer rate, fresh views, what a frame without a run loop gets, and
// an edit while processing, which the host carries back to the processor.

#include "editor_face.hpp"
#include "editor_look.hpp"

#include "host/param_table.hpp"

#include "../host_vst3/vst3_module.hpp"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <algorithm>
#include <optional>

namespace hummerlin::tests::hosting {
namespace {

using namespace Steinberg;

/// The handler's record from `from` on, in the shared checks' terms.
std::vector<HostEdit> edits_in(const ComponentHandler& handler, std::size_t from = 0) {
    std::vector<HostEdit> edits;
    for (std::size_t i = from; i < handler.edits.size(); ++i) {
        const ComponentHandler::Edit& e = handler.edits[i];
        const std::optional<std::size_t> at = host::find_param(e.id);
        if (!at) {
            ADD_FAILURE() << "an edit of no parameter of ours: " << e.id;
            continue;
        }
        const HostEdit::Kind kind = e.kind == 'b'   ? HostEdit::Kind::Begin
                                    : e.kind == 'e' ? HostEdit::Kind::End
                                                    : HostEdit::Kind::Value;
        edits.push_back({kind, host::HOST_PARAMS[*at].index, e.value});
    }
    return edits;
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
    double value(lib::ParamIndex p) const override {
        return a_.plugin.controller->getParamNormalized(host::host_param(p).id);
    }
    std::vector<HostEdit> take_edits() override {
        std::vector<HostEdit> edits = edits_in(a_.handler, taken_);
        taken_ = a_.handler.edits.size();
        return edits;
    }
    void activate() override { a_.plugin.start(); }
    // The controller reports an edit made while processing and leaves it to the host to hand
    // the processor, as hosts do in the next block.
    void process(const std::vector<float>& in) override {
        ParamChanges changes;
        for (; carried_ < a_.handler.edits.size(); ++carried_) {
            const ComponentHandler::Edit& e = a_.handler.edits[carried_];
            if (e.kind == 'p') {
                EXPECT_TRUE(changes.add(e.id, 0, e.value));
            }
        }
        hosting::process(a_.plugin, in, &changes);
    }
    std::string save() const override {
        MemoryStream s;
        EXPECT_EQ(a_.plugin.component->getState(&s), kResultOk);
        return s.data;
    }
    bool load(const std::string& document) override {
        MemoryStream s(document);
        return a_.plugin.component->setState(&s) == kResultOk;
    }
    ResizeAsks resize_asks() const override {
        if (a_.frame.resize_requests == 0) {
            return {};
        }
        return {static_cast<std::size_t>(a_.frame.resize_requests),
                {a_.frame.last_resize.getWidth(), a_.frame.last_resize.getHeight()}};
    }

private:
    Vst3Plugin a_;
    std::size_t taken_ = 0;   // of the handler's record, what take_edits has handed out
    std::size_t carried_ = 0; // and what process has handed the processor
};

using Vst3Hosting = EditorHostWindow;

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
    const Window child = editor_window();
    EXPECT_TRUE(run_until_default_look({a.hooks()}, child));
    expect_default_look(snapshot(child));
}

// While processing, the edit is reported at once but applied only when the host's next block
// carries it back to the processor.
TEST_F(Vst3Hosting, AnEditWhileProcessingWaitsForTheNextBlock) {
    Vst3Plugin a;
    a.plugin.start();
    ASSERT_EQ(a.attach(parent_pointer()), kResultOk);
    const Window child = editor_window();
    ASSERT_TRUE(run_until_default_look({a.hooks()}, child));

    ASSERT_TRUE(click_chip({a.hooks()}, child, "+1"));
    EXPECT_EQ(edits_in(a.handler), one_gesture(lib::ParamIndex::Octave, 0.75));
    EXPECT_EQ(a.plugin.controller->getParamNormalized(OCTAVE_ID), 0.5);
    ParamChanges changes;
    changes.add(OCTAVE_ID, 0, 0.75);
    process(a.plugin, std::vector<float>(256, 0.0f), &changes);
    EXPECT_EQ(a.plugin.controller->getParamNormalized(OCTAVE_ID), 0.75);
}

} // namespace

std::unique_ptr<EditorFace> make_editor_face() {
    return std::make_unique<Vst3EditorFace>();
}

} // namespace hummerlin::tests::hosting
