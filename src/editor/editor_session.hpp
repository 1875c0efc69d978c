#pragma once
// One open editor without its window: an ImGui context of its own, the baked fonts, the
// pointer input waiting for the next frame and the gestures the frames send. The window
// shell feeds it pointer events and asks it for frames; tests drive it headless.

#include "editor/fonts.hpp"
#include "editor/gesture_tracker.hpp"
#include "editor/keyboard_focus.hpp"
#include "editor/panel_texts.hpp"

#include "lib/editor_state.hpp"
#include "lib/meter_state.hpp"
#include "lib/parameter_set.hpp"

#include <deque>
#include <memory>
#include <span>

struct ImGuiContext;
struct ImDrawData;

namespace hummerlin::editor {

/// Pointer input in logical pixels.
struct PointerEvent {
    enum class Kind : unsigned char { Move, Press, Release, Leave };
    Kind kind = Kind::Move;
    float x = 0.0f;
    float y = 0.0f;
};

class EditorSession {
public:
    /// Runs setup_editor on a new ImGui context. `gestures` must outlive the session.
    EditorSession(std::shared_ptr<const lib::ParameterSet> params,
                  std::shared_ptr<const lib::MeterState> meter, lib::ParameterGestures& gestures,
                  lib::EditorSize logical_size, float scale_factor,
                  std::span<const char* const> typeface_paths = TYPEFACE_PATHS,
                  const PanelTexts& texts = PLUGIN_TEXTS);
    /// Ends any gesture still open, then destroys the context.
    ~EditorSession();
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    void queue(const PointerEvent& event);
    /// A key pressed while the window has the keyboard: true when the editor uses it (the
    /// next frames apply it), false when it belongs to the host.
    bool press_key(const KeyEvent& key) { return focus_.press(key); }
    /// The window lost the keyboard: the focus is no longer drawn.
    void keyboard_lost() noexcept { focus_.window_lost_focus(); }
    const KeyboardFocus& keyboard_focus() const noexcept { return focus_; }

    /// Builds frames until the queued input is used up: ImGui 1.86 reads the button state once
    /// per frame, so a press and its release need a frame each, and each key press takes a
    /// frame of its own. Returns the last frame's draw
    /// data, valid until the next call.
    ImDrawData* run_frames(float delta_seconds);

    /// Ends every open gesture (the window is going away).
    void end_gestures() { tracker_.end_all(); }
    bool gesture_open(lib::ParamIndex param) const noexcept { return tracker_.is_open(param); }

    ImGuiContext* context() const noexcept { return context_; }
    const FontSet& fonts() const noexcept { return fonts_; }
    float scale_factor() const noexcept { return scale_factor_; }
    lib::EditorSize logical_size() const noexcept { return size_; }

private:
    void apply_queued_input();
    ImDrawData* one_frame(float delta_seconds);

    std::shared_ptr<const lib::ParameterSet> params_;
    std::shared_ptr<const lib::MeterState> meter_;
    GestureTracker tracker_;
    PanelTexts texts_;
    lib::EditorSize size_;
    float scale_factor_;
    FontSet fonts_;
    ImGuiContext* context_ = nullptr;
    std::deque<PointerEvent> pending_;
    KeyboardFocus focus_;
    bool button_down_ = false;
};

/// Makes an ImGui context current for a scope and puts the previous one back.
class ContextScope {
public:
    explicit ContextScope(ImGuiContext* context);
    ~ContextScope();
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    ImGuiContext* previous_;
};

} // namespace hummerlin::editor
