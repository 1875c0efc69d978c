// The Win32/WGL window shell. The editor is a WS_CHILD window of the host's window with a
// class of its own and an OpenGL 3.2 core context made through WGL_ARB_create_context. Unlike
// the X11 shell it needs no help from the host's run loop: the host's message loop dispatches
// the window's messages to the window procedure below, which queues pointer input and, on a
// repaint timer and on WM_PAINT, asks the owning EditorWindow for a frame.

#include "editor/platform_window.hpp"
#include "editor/screen_limit.hpp"
#include "hummerlin_version.hpp"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <windowsx.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

namespace hummerlin::editor {
namespace {

// Timer messages come at multiples of the system tick (about 15.6 ms), rounded up: 16 ms
// gives at most about 31 ms between frames, where asking for 33 ms would give about 47 ms.
constexpr UINT FRAME_TIMER_MS = 16;
constexpr UINT_PTR FRAME_TIMER_ID = 1;

// WGL_ARB_create_context, WGL_ARB_create_context_profile and WGL_EXT_swap_control.
constexpr int WGL_CONTEXT_MAJOR_VERSION_ARB = 0x2091;
constexpr int WGL_CONTEXT_MINOR_VERSION_ARB = 0x2092;
constexpr int WGL_CONTEXT_FLAGS_ARB = 0x2094;
constexpr int WGL_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB = 0x0002;
constexpr int WGL_CONTEXT_PROFILE_MASK_ARB = 0x9126;
constexpr int WGL_CONTEXT_CORE_PROFILE_BIT_ARB = 0x0001;
using CreateContextAttribs = HGLRC(WINAPI*)(HDC, HGLRC, const int*);
using SwapInterval = BOOL(WINAPI*)(int);

HMODULE this_module() noexcept {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&this_module), &module);
    return module;
}

void* proc_address(const char* name) {
    // wglGetProcAddress knows only what lies beyond OpenGL 1.1, and some drivers answer small
    // integers instead of null for what they lack; opengl32.dll exports the 1.1 functions.
    PROC p = wglGetProcAddress(name);
    const auto v = reinterpret_cast<std::intptr_t>(p);
    if (v == 0 || v == 1 || v == 2 || v == 3 || v == -1) {
        static HMODULE gl = LoadLibraryW(L"opengl32.dll");
        p = gl != nullptr ? GetProcAddress(gl, name) : nullptr;
    }
    return reinterpret_cast<void*>(p);
}

// The window class is registered while windows of it exist. Its name carries the module's
// address, so two copies of the plug-in loaded from different files never share a class (and
// with it a window procedure that one of them may unload). GUI thread only, like all the shell.
class WindowClass {
public:
    static const wchar_t* acquire() {
        if (users_ == 0) {
            wchar_t name[64];
            std::swprintf(name, 64, L"HummerlinEditor%p", static_cast<void*>(this_module()));
            name_ = name;
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.style = CS_OWNDC;
            wc.lpfnWndProc = &procedure;
            wc.hInstance = this_module();
            wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
            wc.lpszClassName = name_.c_str();
            if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
                return nullptr;
            }
        }
        ++users_;
        return name_.c_str();
    }
    static void release() {
        if (users_ > 0 && --users_ == 0) {
            UnregisterClassW(name_.c_str(), this_module());
        }
    }

    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

private:
    static inline int users_ = 0;
    static inline std::wstring name_;
};

class Win32PlatformWindow final : public PlatformWindow {
public:
    static std::unique_ptr<Win32PlatformWindow> create(HWND parent, int width, int height);
    ~Win32PlatformWindow() override;
    Win32PlatformWindow(const Win32PlatformWindow&) = delete;
    Win32PlatformWindow& operator=(const Win32PlatformWindow&) = delete;

    int event_fd() const noexcept override { return -1; }
    std::uintptr_t native_handle() const noexcept override {
        return reinterpret_cast<std::uintptr_t>(hwnd_);
    }
    void poll_events(std::vector<PointerEvent>& out) override;
    bool make_current() override;
    void present() override;
    void restore_current() override;
    GlProcLoader proc_loader() const noexcept override { return &proc_address; }
    void set_frame_callback(FrameCallback frame) override;
    void set_keyboard(KeyboardHooks hooks) override { keyboard_ = std::move(hooks); }

    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);

private:
    friend class WindowClass;
    Win32PlatformWindow() = default;
    bool build(HWND parent, int width, int height);
    bool create_context();
    void pointer(PointerEvent::Kind kind, LPARAM lparam);
    void frame(std::vector<std::uint8_t>* pixels = nullptr);
    void print_client(HDC target);
    bool key_down(WPARAM vk);
    void pass_to_host(UINT message, WPARAM wparam, LPARAM lparam);

    const wchar_t* class_name_ = nullptr;
    HWND hwnd_ = nullptr;
    HDC dc_ = nullptr;
    HGLRC context_ = nullptr;
    bool destroyed_ = false; // the host destroyed the parent, and with it our window
    bool tracking_leave_ = false;
    bool button_down_ = false;
    float last_x_ = 0.0f;
    float last_y_ = 0.0f;
    bool in_frame_ = false;
    std::vector<PointerEvent> pending_;
    FrameCallback frame_;
    KeyboardHooks keyboard_;
    std::vector<WPARAM> used_keys_;  // pressed keys the editor used: their releases are its too
    bool swallow_next_char_ = false; // the character message of a key the editor used
    int width_ = 0;
    int height_ = 0;

    HDC saved_dc_ = nullptr;
    HGLRC saved_context_ = nullptr;
};

LRESULT CALLBACK WindowClass::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        // The first message, before CreateWindowExW has returned the handle to us.
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        auto* created = static_cast<Win32PlatformWindow*>(create->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
        created->hwnd_ = hwnd;
    }
    auto* window = reinterpret_cast<Win32PlatformWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (window == nullptr) {
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    return window->handle(message, wparam, lparam);
}

std::unique_ptr<Win32PlatformWindow> Win32PlatformWindow::create(HWND parent, int width,
                                                                 int height) {
    if (parent == nullptr || IsWindow(parent) == FALSE || width <= 0 || height <= 0) {
        return nullptr;
    }
    std::unique_ptr<Win32PlatformWindow> window(new Win32PlatformWindow());
    if (!window->build(parent, width, height)) {
        return nullptr;
    }
    return window;
}

bool Win32PlatformWindow::build(HWND parent, int width, int height) {
    class_name_ = WindowClass::acquire();
    if (class_name_ == nullptr) {
        return false;
    }
    const std::wstring title(PRODUCT_NAME.begin(), PRODUCT_NAME.end()); // ASCII
    hwnd_ = CreateWindowExW(0, class_name_, title.c_str(),
                            WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, width,
                            height, parent, nullptr, this_module(), this);
    if (hwnd_ == nullptr) {
        return false;
    }
    width_ = width;
    height_ = height;
    dc_ = GetDC(hwnd_); // CS_OWNDC: the window keeps this DC, and its pixel format, for life
    if (dc_ == nullptr || !create_context()) {
        return false;
    }
    // A frame must never wait for a vertical blank: the host's GUI thread runs it.
    if (make_current()) {
        if (const auto interval =
                reinterpret_cast<SwapInterval>(proc_address("wglSwapIntervalEXT"))) {
            interval(0);
        }
        restore_current();
    }
    return SetTimer(hwnd_, FRAME_TIMER_ID, FRAME_TIMER_MS, nullptr) != 0;
}

bool Win32PlatformWindow::create_context() {
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cAlphaBits = 0;
    pfd.iLayerType = PFD_MAIN_PLANE;
    const int format = ChoosePixelFormat(dc_, &pfd);
    if (format == 0 || SetPixelFormat(dc_, format, &pfd) == FALSE) {
        return false;
    }

    // A core profile context needs wglCreateContextAttribsARB, which only a current legacy
    // context can look up.
    const HDC previous_dc = wglGetCurrentDC();
    const HGLRC previous = wglGetCurrentContext();
    HGLRC legacy = wglCreateContext(dc_);
    if (legacy == nullptr) {
        return false;
    }
    CreateContextAttribs create_attribs = nullptr;
    if (wglMakeCurrent(dc_, legacy) != FALSE) {
        create_attribs =
            reinterpret_cast<CreateContextAttribs>(proc_address("wglCreateContextAttribsARB"));
    }
    if (create_attribs != nullptr) {
        const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB,
                                  3,
                                  WGL_CONTEXT_MINOR_VERSION_ARB,
                                  2,
                                  WGL_CONTEXT_FLAGS_ARB,
                                  WGL_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB,
                                  WGL_CONTEXT_PROFILE_MASK_ARB,
                                  WGL_CONTEXT_CORE_PROFILE_BIT_ARB,
                                  0};
        context_ = create_attribs(dc_, nullptr, attributes);
    }
    if (previous != nullptr) {
        wglMakeCurrent(previous_dc, previous);
    } else {
        wglMakeCurrent(nullptr, nullptr);
    }
    wglDeleteContext(legacy);
    return context_ != nullptr;
}

Win32PlatformWindow::~Win32PlatformWindow() {
    frame_ = nullptr;
    if (hwnd_ != nullptr && !destroyed_) {
        KillTimer(hwnd_, FRAME_TIMER_ID);
    }
    if (context_ != nullptr) {
        if (wglGetCurrentContext() == context_) {
            wglMakeCurrent(nullptr, nullptr);
        }
        wglDeleteContext(context_);
    }
    if (hwnd_ != nullptr && !destroyed_) {
        if (dc_ != nullptr) {
            ReleaseDC(hwnd_, dc_);
        }
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
    if (class_name_ != nullptr) {
        WindowClass::release();
    }
}

void Win32PlatformWindow::set_frame_callback(FrameCallback frame) {
    frame_ = std::move(frame);
    if (frame_ && hwnd_ != nullptr && !destroyed_) {
        InvalidateRect(hwnd_, nullptr, FALSE); // the first frame as soon as the host lets us
    }
}

void Win32PlatformWindow::frame(std::vector<std::uint8_t>* pixels) {
    // A frame never starts inside another, even if something it calls pumps messages.
    if (frame_ && !in_frame_ && !destroyed_) {
        in_frame_ = true;
        frame_(pixels);
        in_frame_ = false;
    }
}

void Win32PlatformWindow::print_client(HDC target) {
    // PrintWindow and WM_PRINT (window thumbnails, screenshots) cannot see what OpenGL put on
    // screen, so a fresh frame is read back and handed over as a bitmap.
    std::vector<std::uint8_t> pixels;
    frame(&pixels);
    const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    if (target == nullptr || pixels.size() != count * 4) {
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::swap(pixels[i * 4], pixels[i * 4 + 2]); // RGBA -> BGRA
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(target, 0, 0, static_cast<DWORD>(width_), static_cast<DWORD>(height_), 0, 0,
                      0, static_cast<UINT>(height_), pixels.data(), &info, DIB_RGB_COLORS);
}

void Win32PlatformWindow::pointer(PointerEvent::Kind kind, LPARAM lparam) {
    last_x_ = static_cast<float>(GET_X_LPARAM(lparam));
    last_y_ = static_cast<float>(GET_Y_LPARAM(lparam));
    pending_.push_back({kind, last_x_, last_y_});
}

LRESULT Win32PlatformWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_MOUSEMOVE:
        if (!tracking_leave_) {
            TRACKMOUSEEVENT track{};
            track.cbSize = sizeof track;
            track.dwFlags = TME_LEAVE;
            track.hwndTrack = hwnd_;
            tracking_leave_ = TrackMouseEvent(&track) != FALSE;
        }
        pointer(PointerEvent::Kind::Move, lparam);
        return 0;
    case WM_MOUSELEAVE:
        tracking_leave_ = false;
        if (GetCapture() != hwnd_) {
            pending_.push_back({PointerEvent::Kind::Leave, -1.0f, -1.0f});
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        // A click is the one thing that takes the keyboard from the host.
        if (GetFocus() != hwnd_) {
            SetFocus(hwnd_);
        }
        if (message != WM_LBUTTONDOWN) {
            return 0;
        }
        // Capture keeps a drag going when the pointer leaves the window with the button held.
        SetCapture(hwnd_);
        button_down_ = true;
        pointer(PointerEvent::Kind::Press, lparam);
        return 0;
    case WM_LBUTTONUP:
        if (button_down_) {
            button_down_ = false;
            pointer(PointerEvent::Kind::Release, lparam);
        }
        if (GetCapture() == hwnd_) {
            ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Capture taken away mid-drag (a host dialog, Alt+Tab): end the press where it is.
        if (button_down_ && reinterpret_cast<HWND>(lparam) != hwnd_) {
            button_down_ = false;
            pending_.push_back({PointerEvent::Kind::Release, last_x_, last_y_});
        }
        return 0;
    case WM_MOUSEACTIVATE:
        return MA_ACTIVATE;
    case WM_GETDLGCODE:
        // Hosts that run plug-in windows inside dialogs would take Tab and the arrows for
        // their own navigation; the keys the editor does not use go back to them anyway.
        return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        swallow_next_char_ = key_down(wparam);
        if (!swallow_next_char_) {
            pass_to_host(message, wparam, lparam);
        }
        return 0;
    case WM_KEYUP: {
        const auto used = std::find(used_keys_.begin(), used_keys_.end(), wparam);
        if (used != used_keys_.end()) {
            used_keys_.erase(used);
        } else {
            pass_to_host(message, wparam, lparam);
        }
        return 0;
    }
    case WM_CHAR:
        if (swallow_next_char_) {
            swallow_next_char_ = false;
        } else {
            pass_to_host(message, wparam, lparam);
        }
        return 0;
    case WM_KILLFOCUS:
        used_keys_.clear();
        swallow_next_char_ = false;
        if (keyboard_.lost) {
            keyboard_.lost();
        }
        return 0;
    case WM_ERASEBKGND:
        return 1; // every frame paints the whole window
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd_, &ps);
        EndPaint(hwnd_, &ps);
        frame();
        return 0;
    }
    case WM_PRINTCLIENT:
        print_client(reinterpret_cast<HDC>(wparam));
        return 0;
    case WM_TIMER:
        if (wparam == FRAME_TIMER_ID) {
            frame();
            return 0;
        }
        break;
    case WM_DESTROY:
        destroyed_ = true;
        frame_ = nullptr;
        KillTimer(hwnd_, FRAME_TIMER_ID);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd_, message, wparam, lparam);
}

bool held(int vk) {
    return (GetKeyState(vk) & 0x8000) != 0;
}

// The keys the editor can use; with Control, Alt or a Windows key held a key is the host's
// shortcut.
std::optional<KeyEvent> editor_key(WPARAM vk) {
    if (held(VK_CONTROL) || held(VK_MENU) || held(VK_LWIN) || held(VK_RWIN)) {
        return std::nullopt;
    }
    const bool shift = held(VK_SHIFT);
    switch (vk) {
    case VK_TAB:
        return KeyEvent{Key::Tab, shift};
    case VK_SPACE:
        return KeyEvent{Key::Space, shift};
    case VK_RETURN:
        return KeyEvent{Key::Return, shift};
    case VK_LEFT:
        return KeyEvent{Key::Left, shift};
    case VK_RIGHT:
        return KeyEvent{Key::Right, shift};
    case VK_UP:
        return KeyEvent{Key::Up, shift};
    case VK_DOWN:
        return KeyEvent{Key::Down, shift};
    default:
        return std::nullopt;
    }
}

bool Win32PlatformWindow::key_down(WPARAM vk) {
    const std::optional<KeyEvent> k = editor_key(vk);
    if (!k || !keyboard_.press || !keyboard_.press(*k)) {
        return false;
    }
    if (std::find(used_keys_.begin(), used_keys_.end(), vk) == used_keys_.end()) {
        used_keys_.push_back(vk);
    }
    return true;
}

void Win32PlatformWindow::pass_to_host(UINT message, WPARAM wparam, LPARAM lparam) {
    // The host's window handles keys for its own window tree; its message loop has already
    // translated this one, so the character message follows the key message as it came.
    if (const HWND parent = GetParent(hwnd_)) {
        PostMessageW(parent, message, wparam, lparam);
    }
}

void Win32PlatformWindow::poll_events(std::vector<PointerEvent>& out) {
    out.insert(out.end(), pending_.begin(), pending_.end());
    pending_.clear();
}

bool Win32PlatformWindow::make_current() {
    if (destroyed_ || context_ == nullptr) {
        return false;
    }
    saved_dc_ = wglGetCurrentDC();
    saved_context_ = wglGetCurrentContext();
    return wglMakeCurrent(dc_, context_) != FALSE;
}

void Win32PlatformWindow::present() {
    if (!destroyed_) {
        SwapBuffers(dc_);
    }
}

void Win32PlatformWindow::restore_current() {
    if (saved_context_ != nullptr) {
        wglMakeCurrent(saved_dc_, saved_context_);
    } else {
        wglMakeCurrent(nullptr, nullptr);
    }
    saved_context_ = nullptr;
    saved_dc_ = nullptr;
}

} // namespace

std::unique_ptr<PlatformWindow> create_platform_window(std::uintptr_t parent, int width,
                                                       int height) {
    return Win32PlatformWindow::create(reinterpret_cast<HWND>(parent), width, height);
}

std::optional<PhysicalSize> screen_limit() noexcept {
    RECT area{};
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0) == FALSE) {
        return std::nullopt;
    }
    return PhysicalSize{area.right - area.left, area.bottom - area.top};
}

} // namespace hummerlin::editor
