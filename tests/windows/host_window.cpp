/*
 * Plays the host's side of an embedded editor: opens a top-level window, runs the thread's message
 * loop for a set time, and turns what a window prints into pixels that can be counted or saved.
 * The window procedure appends key presses to one process-wide list, shared by every host window,
 * which is emptied when read. Nothing is dispatched between pumps, so posted input and timers take
 * effect only while the loop runs. A capture comes out as top-down RGBA, the layout that the
 * colour count and the PNG writer take in.
 */
#include "host_window.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <unordered_set>

namespace hummerlin::tests::windows {
namespace {

constexpr const wchar_t* CLASS_NAME = L"HummerlinTestHostWindow";

// A function-local static, built on first use, so the window procedure and the reader share one
// list.
std::vector<WPARAM>& keys_seen() {
    static std::vector<WPARAM> keys;
    return keys;
}

// Only messages addressed to a host window arrive here: DefWindowProcW does not pass a child's
// WM_KEYDOWN up to its parent, so a key in the list was sent or posted to the host itself.
LRESULT CALLBACK host_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_KEYDOWN) {
        keys_seen().push_back(wparam);
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

void register_class() {
    // The static initialiser runs once per process; registering the same class name again for a
    // second window would fail.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &host_procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = CLASS_NAME;
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
}

// PNG's CRC-32 and zlib's Adler-32, for a file written with stored deflate blocks.
std::uint32_t crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0) {
    // Entry i is the CRC remainder of the single byte i, worked out bit by bit with the reflected
    // polynomial, so the loop below can take a whole byte per step.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    // Inverting on entry and exit lets a previous result be passed as crc to carry on over more
    // data; the default 0 starts the register at all ones.
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) {
        crc = table[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
    }
    return ~crc;
}

// Most significant byte first, the order of PNG's integers and zlib's checksum: 460 (0x1CC)
// becomes 00 00 01 CC.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

void put_chunk(std::vector<std::uint8_t>& file, const char* type,
               const std::vector<std::uint8_t>& data) {
    put_u32(file, static_cast<std::uint32_t>(data.size()));
    // The length counts the data alone, while the CRC covers type and data, so the checksummed
    // range starts after the length field.
    const std::size_t start = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    put_u32(file, crc32(file.data() + start, file.size() - start));
}

} // namespace

std::vector<WPARAM> keys_at_host() {
    std::vector<WPARAM> keys;
    // Swapping with an empty list hands over the keys and clears them in one step; a call whose
    // result is dropped just discards earlier presses.
    keys.swap(keys_seen());
    return keys;
}

HostWindow::HostWindow(int width, int height) {
    register_class();
    RECT r{0, 0, width, height};
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    // Grows the client rectangle by the frame and caption, leaving left and top negative; hence
    // the outer size is taken as differences.
    AdjustWindowRect(&r, style, FALSE);
    hwnd_ = CreateWindowExW(0, CLASS_NAME, L"Hummerlin test host", style, 0, 0, r.right - r.left,
                            r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (hwnd_ != nullptr) {
        ShowWindow(hwnd_, SW_SHOW);
        UpdateWindow(hwnd_);
    }
}

HostWindow::~HostWindow() {
    destroy();
}

void HostWindow::destroy() {
    if (hwnd_ != nullptr) {
        DestroyWindow(hwnd_);
        // Cleared so that the destructor does nothing after an explicit destroy.
        hwnd_ = nullptr;
    }
}

int pump_messages(int ms, HWND timers_of) {
    int timers = 0;
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms);
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            if (timers_of != nullptr && msg.hwnd == timers_of && msg.message == WM_TIMER) {
                ++timers;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // The clock is read only once the queue is drained, so even with ms at 0 the messages
        // already waiting are dispatched.
        const ULONGLONG now = GetTickCount64();
        if (now >= end) {
            return timers;
        }
        // Sleeps until new input or the deadline, whichever comes first, rather than spinning.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    }
}

HWND only_child(HWND parent) {
    HWND child = GetWindow(parent, GW_CHILD);
    // GW_CHILD gives the topmost direct child, so a next sibling means there are several;
    // grandchildren are not looked at.
    if (child == nullptr || GetWindow(child, GW_HWNDNEXT) != nullptr) {
        return nullptr;
    }
    return child;
}

std::wstring class_name(HWND hwnd) {
    wchar_t name[256] = {};
    const int n = GetClassNameW(hwnd, name, 256);
    return std::wstring(name, n > 0 ? static_cast<std::size_t>(n) : 0);
}

SIZE client_size(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    return {r.right - r.left, r.bottom - r.top};
}

std::vector<std::uint8_t> capture_client(HWND hwnd, SIZE size) {
    std::vector<std::uint8_t> rgba;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size.cx;
    info.bmiHeader.biHeight = -size.cy; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr && bits != nullptr) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        const std::size_t n = static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy);
        std::fill_n(static_cast<std::uint32_t*>(bits), n, 0u);
        if (PrintWindow(hwnd, memory, PW_CLIENTONLY) != FALSE) {
            // GDI may batch drawing calls; they must be finished before the bitmap's memory is
            // read directly.
            GdiFlush();
            const auto* bgra = static_cast<const std::uint8_t*>(bits);
            rgba.resize(n * 4);
            for (std::size_t i = 0; i < n; ++i) {
                rgba[i * 4 + 0] = bgra[i * 4 + 2];
                rgba[i * 4 + 1] = bgra[i * 4 + 1];
                rgba[i * 4 + 2] = bgra[i * 4 + 0];
                // GDI does not keep the fourth byte meaningful in a BI_RGB bitmap, so alpha is set
                // opaque here.
                rgba[i * 4 + 3] = 255;
            }
        }
        // The bitmap has to be deselected from the device context before it can be deleted.
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return rgba;
}

bool write_png(const std::string& path, int width, int height,
               const std::vector<std::uint8_t>& rgba) {
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        return false;
    }
    // Scanlines with filter byte 0, in stored deflate blocks of at most 65535 bytes.
    std::vector<std::uint8_t> raw;
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        const auto* begin = rgba.data() + static_cast<std::size_t>(y) * row;
        raw.insert(raw.end(), begin, begin + row);
    }
    std::vector<std::uint8_t> z = {0x78, 0x01};
    for (std::size_t pos = 0; pos < raw.size() || raw.empty();) {
        // For 460 x 660 the raw data is 660 * (1 + 1840) = 1215060 bytes: 18 full blocks and a
        // last one of 35430.
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        const bool last = pos + n == raw.size();
        // Stored block header: the final-block flag, then the length and its complement, low byte
        // first. A length of 35430 (0x8A66) gives 66 8A 99 75.
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
                 raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
        if (last) {
            break;
        }
    }
    // Adler-32 runs over the uncompressed bytes, filter bytes included, not over the block
    // headers. Both sums stay below 65521, so each fits its 16-bit half.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const std::uint8_t byte : raw) {
        a = (a + byte) % 65521u;
        b = (b + a) % 65521u;
    }
    put_u32(z, (b << 16) | a);

    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put_u32(header, static_cast<std::uint32_t>(width));
    put_u32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA, no interlace
    put_chunk(file, "IHDR", header);
    put_chunk(file, "IDAT", z);
    put_chunk(file, "IEND", {});

    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // fclose comes first so the file is closed even after a short write, and its result catches
    // buffered data that could not be flushed.
    return std::fclose(f) == 0 && ok;
}

// Packs each pixel as 0xRRGGBB and leaves alpha out, so pixels differing only in alpha count as
// one colour.
std::size_t distinct_colours(const std::vector<std::uint8_t>& rgba) {
    std::unordered_set<std::uint32_t> seen;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        seen.insert(static_cast<std::uint32_t>(rgba[i]) << 16 |
                    static_cast<std::uint32_t>(rgba[i + 1]) << 8 | rgba[i + 2]);
    }
    return seen.size();
}

} // namespace hummerlin::tests::windows
