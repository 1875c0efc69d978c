#include "editor/editor_session.hpp"

#include "editor/editor_frame.hpp"

#include <imgui.h>

#include <cfloat>

namespace hummerlin::editor {

ContextScope::ContextScope(ImGuiContext* context) : previous_(ImGui::GetCurrentContext()) {
    ImGui::SetCurrentContext(context);
}

ContextScope::~ContextScope() {
    ImGui::SetCurrentContext(previous_);
}

EditorSession::EditorSession(std::shared_ptr<const lib::ParameterSet> params,
                             std::shared_ptr<const lib::MeterState> meter,
                             lib::ParameterGestures& gestures, lib::EditorSize logical_size,
                             float scale_factor, std::span<const char* const> typeface_paths,
                             const PanelTexts& texts)
    : params_(std::move(params)), meter_(std::move(meter)), tracker_(gestures), texts_(texts),
      size_(logical_size), scale_factor_(scale_factor > 0.0f ? scale_factor : 1.0f) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(static_cast<float>(size_.width), static_cast<float>(size_.height));
    io.DisplayFramebufferScale = ImVec2(scale_factor_, scale_factor_);
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    setup_editor(fonts_, scale_factor_, typeface_paths);
    ImGui::SetCurrentContext(previous);
}

EditorSession::~EditorSession() {
    tracker_.end_all();
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::DestroyContext(context_);
    ImGui::SetCurrentContext(previous == context_ ? nullptr : previous);
}

void EditorSession::queue(const PointerEvent& event) {
    pending_.push_back(event);
}

void EditorSession::apply_queued_input() {
    ImGuiIO& io = ImGui::GetIO();
    // A frame takes either a run of moves or one button change, never both: ImGui sees the
    // button once per frame and takes the press position from the same frame, so moves
    // folded into the press frame would shift the press, and moves folded into the release
    // frame would never be seen as a drag.
    bool button_changed = false;
    bool consumed = false;
    while (!pending_.empty()) {
        const PointerEvent& e = pending_.front();
        const bool is_button =
            e.kind == PointerEvent::Kind::Press || e.kind == PointerEvent::Kind::Release;
        const bool changes_button =
            is_button && (e.kind == PointerEvent::Kind::Press) != button_down_;
        if (button_changed || (changes_button && consumed)) {
            break; // the next frame takes it
        }
        consumed = true;
        switch (e.kind) {
        case PointerEvent::Kind::Move:
            io.MousePos = ImVec2(e.x, e.y);
            break;
        case PointerEvent::Kind::Leave:
            // While the button is held the pointer keeps being tracked (the drag goes on).
            if (!button_down_) {
                io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
            }
            break;
        case PointerEvent::Kind::Press:
        case PointerEvent::Kind::Release: {
            const bool down = e.kind == PointerEvent::Kind::Press;
            io.MousePos = ImVec2(e.x, e.y);
            if (down != button_down_) {
                button_down_ = down;
                button_changed = true;
            }
            break;
        }
        }
        pending_.pop_front();
    }
    io.MouseDown[0] = button_down_;
}

ImDrawData* EditorSession::one_frame(float delta_seconds) {
    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = delta_seconds > 0.0f ? delta_seconds : 1.0f / 60.0f;
    apply_queued_input();
    ImGui::NewFrame();
    focus_.begin_frame();
    {
        KeyboardFocus::FrameScope scope(focus_);
        draw_editor(fonts_, *params_, *meter_, tracker_, texts_);
    }
    focus_.end_frame(io.MouseClicked[0]);
    ImGui::Render();
    return ImGui::GetDrawData();
}

ImDrawData* EditorSession::run_frames(float delta_seconds) {
    ContextScope scope(context_);
    // Bounded, so a flood of input cannot stall the host's GUI thread; the rest waits.
    constexpr int MAX_FRAMES = 8;
    ImDrawData* data = one_frame(delta_seconds);
    for (int i = 1; i < MAX_FRAMES && (!pending_.empty() || focus_.has_pending()); ++i) {
        data = one_frame(1.0f / 1000.0f);
    }
    return data;
}

} // namespace hummerlin::editor
