// One editor frame: building ImGui's draw lists (CPU only), and a whole frame in a real X11
// window with Mesa's software GL at 460 x 660 (build, render, present).

#include "x_server.hpp"

#include "editor/editor.hpp"
#include "editor/editor_session.hpp"

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>
#include <string>

namespace {

using namespace hummerlin;

// Drops every edit it receives, so a benchmark can give the editor the gesture receiver it
// requires without a host behind it.
class NoGestures final : public lib::ParameterGestures {
public:
    void begin_edit(lib::ParamIndex) override {}
    void set_normalized(lib::ParamIndex, float) override {}
    void end_edit(lib::ParamIndex) override {}
};

// The meter moves every frame, as it does while someone sings.
void animate(lib::MeterState& meter, int i) {
    // The level climbs 1 dB per frame from -60 to -1 and then wraps: frame 75 gives -60 + 15 =
    // -45.
    meter.level_db = -60.0f + static_cast<float>(i % 60);
    meter.pitch = 60.0f + static_cast<float>(i % 24) * 0.37f;
    meter.note = 60 + i % 12;
}

void BM_BuildDrawLists(benchmark::State& state) {
    auto params = std::make_shared<lib::ParameterSet>();
    auto meter = std::make_shared<lib::MeterState>();
    NoGestures gestures;
    editor::EditorSession session(params, meter, gestures, lib::EditorState::DEFAULT_SIZE, 1.0f);
    int i = 0;
    std::size_t vertices = 0;
    for (auto _ : state) {
        animate(*meter, i++);
        // The fixed step of 1/30 s advances the interface clock equally per iteration, however
        // fast the loop really runs.
        ImDrawData* data = session.run_frames(1.0f / 30.0f);
        benchmark::DoNotOptimize(data);
        // Overwritten each frame, so the counter reports the last frame's vertex count, not a sum
        // or mean.
        vertices = static_cast<std::size_t>(data->TotalVtxCount);
    }
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_BuildDrawLists)->Unit(benchmark::kMicrosecond);

void BM_FrameSoftwareGl(benchmark::State& state) {
    std::string why;
    if (!editor::testing::ensure_x_server(why)) {
        state.SkipWithError(("no X server: " + why).c_str());
        return;
    }
    Display* display = XOpenDisplay(nullptr);
    const Window parent =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 500, 700, 0, 0, 0);
    XMapWindow(display, parent);
    // Waits until the server has handled the create and map requests, so the parent exists before
    // the editor receives its id.
    XSync(display, False);
    auto params = std::make_shared<lib::ParameterSet>();
    auto meter = std::make_shared<lib::MeterState>();
    auto editor = editor::create_editor(params, meter);
    NoGestures gestures;
    auto window = editor->open(parent, gestures);
    if (!window) {
        // No return here: the parent window and the connection below still have to be released.
        state.SkipWithError("the editor window did not open");
    } else {
        int i = 0;
        for (auto _ : state) {
            animate(*meter, i++);
            window->tick();
        }
        // The editor's window must go before its parent, because XDestroyWindow also destroys any
        // child windows.
        window.reset();
    }
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
}
// Wall-clock time also counts work outside this thread, such as the X server's, which the default
// CPU time would miss.
BENCHMARK(BM_FrameSoftwareGl)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
