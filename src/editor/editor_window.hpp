#pragma once
// EditorWindow: one open editor window, as the host faces drive it.
//
// Threading: everything here runs on the host's GUI (main) thread, the thread that called
// Editor::open. The window has no thread of its own and draws nothing by itself; the host's
// run loop drives it:
//
//   * a timer of 16 to 33 ms calls tick(), which takes the pending window events (pointer
//     input) and draws one frame; 33 ms is the longest interval that keeps the meter live;
//   * the descriptor event_fd() becomes readable when window events arrive; the host's
//     fd watcher calls handle_events(), which only takes them (the next tick() draws);
//   * releasing the window (destroying the unique_ptr) ends any gesture a drag left open,
//     destroys the child window and its GL context and clears the editor's open flag.
//
// CLAP: clap.gui create/set_parent -> Editor::open(parent x11 window id, gestures); register
//   a timer with clap.timer-support (on_timer -> tick()) and event_fd() with
//   clap.posix-fd-support (CLAP_POSIX_FD_READ, on_fd -> handle_events()); unregister both
//   before destroy releases the window.
// VST3: IPlugView::attached(parent, "X11EmbedWindowID") -> Editor::open; get
//   Steinberg::Linux::IRunLoop from the IPlugFrame, registerTimer (onTimer -> tick()) and
//   registerEventHandler on event_fd() (onFDIsSet -> handle_events()); unregister both in
//   removed() before releasing the window.
// A host without such a run loop must refuse to open the editor rather than show a window
// that never draws.
//
// The window draws the GL context of its own and puts back whatever context was current
// before, so hosts drawing with GL on the same thread are unaffected.

#include "editor/editor_session.hpp"
#include "editor/panel_texts.hpp"

#include "lib/editor_state.hpp"
#include "lib/meter_state.hpp"
#include "lib/parameter_gestures.hpp"
#include "lib/parameter_set.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace hummerlin::editor {

class PlatformWindow;
class GlRenderer;

/// Size in physical pixels.
struct PhysicalSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

/// Logical size times the scale factor, each rounded half away from zero in single precision
/// and saturated to i32.
PhysicalSize physical_size(lib::EditorSize logical, float scale_factor) noexcept;

struct WindowConfig {
    std::uintptr_t parent = 0; // X11: the host's Window id
    lib::EditorSize logical_size = lib::EditorState::DEFAULT_SIZE;
    float scale_factor = 1.0f;
    std::span<const char* const> typeface_paths; // empty: the standard ones
    PanelTexts texts = PLUGIN_TEXTS;
};

class EditorWindow {
public:
    /// Null when the window cannot be made (bad parent, no display, no GL 3.2 core).
    static std::unique_ptr<EditorWindow> open(const WindowConfig& config,
                                              std::shared_ptr<const lib::ParameterSet> params,
                                              std::shared_ptr<const lib::MeterState> meter,
                                              std::shared_ptr<lib::EditorState> editor_state,
                                              lib::ParameterGestures& gestures);
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    /// The X connection's descriptor: readable when window events wait (-1 if none).
    int event_fd() const noexcept;
    /// Takes pending window events; draws nothing.
    void handle_events();
    /// Takes pending window events and draws one frame.
    void tick();

    PhysicalSize size() const noexcept { return size_; }
    /// The child window (X11 Window id).
    std::uintptr_t native_window() const noexcept;

    /// Draws a frame and reads it back as RGBA rows, top row first (tools and tests).
    std::vector<std::uint8_t> capture();

    EditorSession& session() noexcept { return *session_; }

private:
    EditorWindow() = default;
    bool draw(bool keep_pixels, std::vector<std::uint8_t>* pixels);

    std::unique_ptr<PlatformWindow> platform_;
    std::unique_ptr<EditorSession> session_;
    std::unique_ptr<GlRenderer> renderer_;
    std::shared_ptr<lib::EditorState> editor_state_;
    PhysicalSize size_;
    std::vector<PointerEvent> events_;
    std::chrono::steady_clock::time_point last_frame_;
};

} // namespace hummerlin::editor
