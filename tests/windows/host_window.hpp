#pragma once
// A host's side of the editor window on Windows: a top-level window whose HWND the plug-in
// embeds its editor in, the host's message loop, and a look at what is on screen.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hummerlin::tests::windows {

class HostWindow {
public:
    /// A shown top-level window with a client area of `width` x `height`.
    HostWindow(int width, int height);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND hwnd() const noexcept { return hwnd_; }
    /// The host destroys its window under an open editor.
    void destroy();

private:
    HWND hwnd_ = nullptr;
};

/// Runs the host's message loop for `ms` milliseconds: dispatches everything that arrives.
/// Answers how many timer messages for `timers_of` (if given) went by.
int pump_messages(int ms, HWND timers_of = nullptr);

/// Virtual keys of the WM_KEYDOWN messages host windows received since the last call.
std::vector<WPARAM> keys_at_host();

/// The only child window of `parent`, or null when it has none or several.
HWND only_child(HWND parent);
std::wstring class_name(HWND hwnd);
SIZE client_size(HWND hwnd);

/// The window's client area as PrintWindow gets it (a host's thumbnail or screenshot), as RGBA
/// rows, top row first; empty when the window printed nothing.
std::vector<std::uint8_t> capture_client(HWND hwnd, SIZE size);

/// Writes RGBA rows (top row first) as an uncompressed PNG.
bool write_png(const std::string& path, int width, int height,
               const std::vector<std::uint8_t>& rgba);

/// Number of distinct RGB colours among the pixels.
std::size_t distinct_colours(const std::vector<std::uint8_t>& rgba);

} // namespace hummerlin::tests::windows
