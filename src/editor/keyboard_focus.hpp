#pragma once
// Keyboard use of the editor's controls: which chip or slider has the focus, moved by Tab and
// Shift+Tab in reading order, and the presses waiting for the frame that applies them (Space
// or Return on a chip, an arrow key on a slider). The window shell asks `press` as each key
// arrives, so that it can hand every key the editor does not use back to the host at once.
//
// The order of the controls is the order they were drawn in the last frame; each control
// reports itself with `item` as it is drawn. One frame applies at most one press, so each key
// press is one click or one step, with one gesture of its own.

#include <imgui.h>

#include <deque>
#include <vector>

namespace hummerlin::editor {

enum class Key : unsigned char { Tab, Space, Return, Left, Right, Up, Down };

struct KeyEvent {
    Key key = Key::Tab;
    bool shift = false;
};

enum class FocusKind : unsigned char { Chip, Slider };

/// What a control learns from the keyboard in this frame.
struct FocusInput {
    bool focused = false;    // the control has the focus
    bool show_focus = false; // ...and the focus is to be drawn (it was moved or used by key)
    bool activated = false;  // a chip pressed by Space or Return
    int steps = 0;           // a slider stepped: +1 up or right, -1 down or left
};

class KeyboardFocus {
public:
    /// Takes one key press. True when the editor uses it; false hands it back to the host.
    bool press(const KeyEvent& key);
    /// The window lost the keyboard to the host: the focus stays where it is but is no longer
    /// drawn.
    void window_lost_focus() noexcept { show_ = false; }

    bool has_pending() const noexcept { return !pending_.empty(); }
    /// Starts a frame: takes the oldest waiting press, if any.
    void begin_frame();
    /// A control in reading order. `pressed` is a pointer press on it in this frame, which
    /// moves the focus to it without drawing the focus.
    FocusInput item(ImGuiID id, FocusKind kind, bool pressed);
    /// Ends a frame. A pointer press that reached no control takes the focus off them all.
    void end_frame(bool pointer_pressed);

    ImGuiID focused() const noexcept { return focused_; }

    /// The one in use while a frame is drawn, or null (headless layout checks).
    static KeyboardFocus* current() noexcept { return current_; }

    /// Makes `focus` current for a frame.
    class FrameScope {
    public:
        explicit FrameScope(KeyboardFocus& focus);
        ~FrameScope();
        FrameScope(const FrameScope&) = delete;
        FrameScope& operator=(const FrameScope&) = delete;

    private:
        KeyboardFocus* previous_;
    };

private:
    struct Entry {
        ImGuiID id;
        FocusKind kind;
    };
    struct Press {
        ImGuiID id = 0;
        bool activate = false;
        int steps = 0;
    };
    const Entry* focused_entry() const noexcept;

    std::vector<Entry> order_;   // the last frame's controls
    std::vector<Entry> drawing_; // this frame's, so far
    ImGuiID focused_ = 0;        // 0: none
    bool show_ = false;
    bool taken_by_pointer_ = false;
    std::deque<Press> pending_;
    Press now_;

    static inline thread_local KeyboardFocus* current_ = nullptr;
};

} // namespace hummerlin::editor
