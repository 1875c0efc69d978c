#pragma once
// The platform half of the window shell: one child window of the host's window with an
// OpenGL 3.2 core context, driven entirely from the host's GUI thread. Each platform has one
// implementation file (x11_platform_window.cpp; a Win32/WGL twin fits the same interface).

#include "editor/editor_session.hpp"
#include "editor/gl_renderer.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace hummerlin::editor {

class PlatformWindow {
public:
    virtual ~PlatformWindow() = default;

    /// A descriptor that becomes readable when window events arrive, or -1 if the platform
    /// delivers them otherwise.
    virtual int event_fd() const noexcept = 0;
    /// The child window (an X11 Window id, an HWND...).
    virtual std::uintptr_t native_handle() const noexcept = 0;
    /// Takes every pending window event, appending pointer events in physical pixels.
    virtual void poll_events(std::vector<PointerEvent>& out) = 0;
    /// Makes the window's GL context current, remembering the one that was.
    virtual bool make_current() = 0;
    /// Shows the frame just drawn.
    virtual void present() = 0;
    /// Puts the previously current GL context back.
    virtual void restore_current() = 0;
    virtual GlProcLoader proc_loader() const noexcept = 0;
    /// Draws one frame; given a buffer, also reads the frame back into it as RGBA rows, top
    /// row first.
    using FrameCallback = std::function<void(std::vector<std::uint8_t>* pixels)>;
    /// Platforms whose windows run from the host's message loop by themselves (Win32: a
    /// repaint timer, WM_PAINT and WM_PRINTCLIENT) call `frame` whenever a frame is due; the
    /// others never do, and their hosts call EditorWindow::tick() instead. Set by the owning
    /// EditorWindow once it can draw, and cleared before it goes away.
    virtual void set_frame_callback(FrameCallback frame) { (void)frame; }

    /// Where key presses go while the window has the keyboard. `press` answers whether the
    /// editor uses a key; every key it does not use, and every key that reaches the window
    /// while it does not have the keyboard, goes on to the host's window. `lost` runs when the
    /// keyboard goes elsewhere. The window takes the keyboard only when clicked. Set by the
    /// owning EditorWindow, and cleared before it goes away.
    struct KeyboardHooks {
        std::function<bool(const KeyEvent&)> press;
        std::function<void()> lost;
    };
    virtual void set_keyboard(KeyboardHooks hooks) = 0;
};

/// A child of `parent` of `width` x `height` physical pixels, shown; null when the parent is
/// not a window, no display can be reached or no suitable GL context can be made.
std::unique_ptr<PlatformWindow> create_platform_window(std::uintptr_t parent, int width,
                                                       int height);

} // namespace hummerlin::editor
