// Renders the editor at its default size into an X11 window (a private Xvfb when DISPLAY is
// unset) and writes the frame as a PNG: editor_screenshot [out.png] [scale] [typeface.ttf].
// The meter shows a sung A4 slightly sharp at -18 dB with pitch bend on, so every part of the
// window has something to show.

#include "png_writer.hpp"

#include "editor/editor.hpp"

#include "x_host_window.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class NoGestures final : public hummerlin::lib::ParameterGestures {
public:
    void begin_edit(hummerlin::lib::ParamIndex) override {}
    void set_normalized(hummerlin::lib::ParamIndex, float) override {}
    void end_edit(hummerlin::lib::ParamIndex) override {}
};

} // namespace

int main(int argc, char** argv) {
    using namespace hummerlin;
    const std::string out = argc > 1 ? argv[1] : "editor.png";
    const float scale = argc > 2 ? std::strtof(argv[2], nullptr) : 1.0f;
    const test_support::XHostWindow host(1200, 1000);
    if (!host.ok()) {
        std::fprintf(stderr, "editor_screenshot: %s\n", host.why().c_str());
        return 1;
    }

    auto params = std::make_shared<lib::ParameterSet>();
    auto meter = std::make_shared<lib::MeterState>();
    meter->level_db = -18.0f;
    meter->pitch = 69.12f;
    meter->note = 69;
    (*params)[lib::ParamIndex::Bend].set_normalized(1.0f);
    auto editor = editor::create_editor(params, meter);
    if (!editor->set_scale_factor(scale)) {
        std::fprintf(stderr, "editor_screenshot: bad scale factor\n");
        return 1;
    }
    const char* typeface[] = {argc > 3 ? argv[3] : ""};
    if (argc > 3) {
        editor->set_typeface_paths(typeface);
    }
    NoGestures gestures;
    auto window = editor->open(host.window(), gestures);
    if (!window) {
        std::fprintf(stderr, "editor_screenshot: the editor window did not open\n");
        return 1;
    }
    window->tick();
    const std::vector<std::uint8_t> pixels = window->capture();
    const editor::PhysicalSize size = window->size();
    window.reset();
    if (!editor::testing::write_png(out, size.width, size.height, pixels)) {
        std::fprintf(stderr, "editor_screenshot: could not write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: %d x %d\n", out.c_str(), size.width, size.height);
    return 0;
}
