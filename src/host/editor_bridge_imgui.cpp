// EditorBridge over the ImGui editor: the faces see a window they open, close and drive from
// the host's run loop; the editor object itself lives as long as the instance.
#include "host/editor_bridge.hpp"

#include "editor/editor.hpp"

namespace hummerlin::host {
namespace {

class ImGuiEditorBridge final : public EditorBridge {
public:
    explicit ImGuiEditorBridge(std::unique_ptr<editor::Editor> ed) : editor_(std::move(ed)) {}

    lib::EditorSize logical_size() const override { return editor_->size(); }
    bool set_scale_factor(float factor) override { return editor_->set_scale_factor(factor); }
    float scale_factor() const override { return editor_->scale_factor(); }

    bool open(std::uintptr_t parent, lib::ParameterGestures& gestures) override {
        if (window_) {
            return false;
        }
        window_ = editor_->open(parent, gestures);
        return window_ != nullptr;
    }
    void close() override { window_.reset(); }
    bool is_open() const override { return window_ != nullptr; }

    int event_fd() const override { return window_ ? window_->event_fd() : -1; }
    void on_fd_ready() override {
        if (window_) {
            window_->handle_events();
        }
    }
    void on_timer() override {
        if (window_) {
            window_->tick();
        }
    }

private:
    std::unique_ptr<editor::Editor> editor_;
    std::unique_ptr<editor::EditorWindow> window_;
};

} // namespace

std::unique_ptr<EditorBridge> make_editor_bridge(std::shared_ptr<lib::ParameterSet> params,
                                                 std::shared_ptr<lib::MeterState> meter) {
    return std::make_unique<ImGuiEditorBridge>(
        editor::create_editor(std::move(params), std::move(meter)));
}

} // namespace hummerlin::host
