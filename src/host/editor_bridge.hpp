#pragma once
// What the plug-in faces need from the editor window, independent of the toolkit behind it.
// The faces embed the window in the host's window and drive its frames from the host's run
// loop on the GUI thread (on Linux: a host timer for frames and a watch on the X connection's
// file descriptor); the editor never starts a thread of its own.

#include "lib/editor_state.hpp"
#include "lib/meter_state.hpp"
#include "lib/parameter_gestures.hpp"
#include "lib/parameter_set.hpp"

#include <cstdint>
#include <memory>

namespace hummerlin::host {

/// Period of the frame timer the faces ask the host for: the editor redraws at least every
/// 33 ms while open.
inline constexpr std::uint32_t EDITOR_FRAME_MS = 16;

class EditorBridge {
public:
    virtual ~EditorBridge() = default;

    /// The window's logical size (the persisted editor size).
    virtual lib::EditorSize logical_size() const = 0;
    /// Refused (false, nothing stored) while the window is open; applies from the next opening.
    virtual bool set_scale_factor(float factor) = 0;
    virtual float scale_factor() const = 0;

    /// Opens the window as a child of `parent` (an X11 Window id on Linux, an HWND on Windows).
    /// `gestures` must outlive the open window. False when the window cannot be made.
    virtual bool open(std::uintptr_t parent, lib::ParameterGestures& gestures) = 0;
    virtual void close() = 0;
    virtual bool is_open() const = 0;

    /// File descriptor of the window system connection to watch for input (-1 when closed or
    /// when the platform has none), and the callbacks the faces run from the host's run loop.
    virtual int event_fd() const = 0;
    virtual void on_fd_ready() = 0; // pumps pending window events
    virtual void on_timer() = 0;    // pumps events and draws one frame
};

/// The instance's editor, or null when the plug-in was built without one.
std::unique_ptr<EditorBridge> make_editor_bridge(std::shared_ptr<lib::ParameterSet> params,
                                                 std::shared_ptr<lib::MeterState> meter);

} // namespace hummerlin::host
