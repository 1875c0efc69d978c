/*
 * Plays the host for an embedded X11 editor and checks what it draws. SetUp connects to the server
 * and maps a parent window; a test opens the editor into it, finds the child with editor_window(),
 * sends synthetic input and lets run() call the plug-in's callbacks so that it can react.
 * snapshot() then copies the child's pixels out of the server, and the free functions sample that
 * copy at positions taken from a windowless editor. Those positions are unscaled, so the samples
 * only fit a snapshot at scale 1. Lookups that fail record a test failure and return an empty
 * value instead of stopping the test.
 */
#include "host_window.hpp"

#include "../editor/headless_editor.hpp"
#include "x_keys.hpp"
#include "x_server.hpp"

#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <poll.h>
#include <thread>

namespace hummerlin::tests::hosting {

Rgb Snapshot::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") outside " << width_ << " x " << height_;
        return {};
    }
    // Pixels are stored row by row: in a 460-wide snapshot, (452, 8) is element 8 * 460 + 452 =
    // 4132.
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)];
}

void HostWindow::SetUp() {
    std::string why;
    if (!editor::testing::ensure_x_server(why)) {
        GTEST_SKIP() << "no X server: " << why;
    }
    // A server started without -noreset refuses connections for a moment while it resets
    // after its last client left (the previous test's).
    for (int i = 0; i < 50 && display_ == nullptr; ++i) {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) {
            // Fifty tries 20 ms apart, so a server that never answers costs about a second before
            // the assertion below fails.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ASSERT_NE(display_, nullptr);
    parent_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1200, 1000, 0, 0, 0);
    // Keys too: the ones the editor does not use come back to the host's window.
    XSelectInput(display_, parent_, StructureNotifyMask | KeyPressMask | KeyReleaseMask);
    XMapWindow(display_, parent_);
    XEvent e;
    // Blocks until the parent is really mapped. MapNotify only arrives because StructureNotifyMask
    // was selected before the map request; in the other order this loop could wait forever.
    do {
        XNextEvent(display_, &e);
    } while (e.type != MapNotify);
}

void HostWindow::TearDown() {
    // GoogleTest calls TearDown even when SetUp skipped or failed, and then there may be no
    // connection to close.
    if (display_ != nullptr) {
        XDestroyWindow(display_, parent_);
        XCloseDisplay(display_);
        display_ = nullptr;
    }
}

std::vector<Window> HostWindow::children() const {
    XSync(display_, False);
    Window root = 0;
    Window up = 0;
    Window* kids = nullptr;
    unsigned int n = 0;
    std::vector<Window> out;
    if (XQueryTree(display_, parent_, &root, &up, &kids, &n) != 0) {
        out.assign(kids, kids + n); // bottom-most (oldest) first
    }
    // Xlib allocates the list and leaves freeing it to the caller; it is null when the parent has
    // no children.
    if (kids != nullptr) {
        XFree(kids);
    }
    return out;
}

Window HostWindow::editor_window() const {
    const std::vector<Window> kids = children();
    EXPECT_EQ(kids.size(), 1u) << "the editor opens one child window";
    // The expectation above does not end the function, so zero windows still gives 0, which
    // size_of() turns into a failure, and several give the topmost.
    return kids.empty() ? 0 : kids.back();
}

std::pair<int, int> HostWindow::size_of(Window w) const {
    XWindowAttributes a{};
    // Testing for 0 first keeps an invalid id from the server, whose error reply would end the
    // process through Xlib's default handler.
    if (w == 0 || XGetWindowAttributes(display_, w, &a) == 0) {
        ADD_FAILURE() << "no window attributes";
        return {0, 0};
    }
    return {a.width, a.height};
}

// Single-threaded: callbacks run on the caller's thread, and the hooks are fixed for the whole
// call, so the handlers behind them must outlive it. A handler registered meanwhile needs a new
// call with fresh hooks.
void HostWindow::run(const std::vector<RunLoopHooks>& hooks, std::chrono::milliseconds duration,
                     std::chrono::milliseconds period) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + duration;
    Clock::time_point next_timer = Clock::now();
    while (true) {
        const Clock::time_point now = Clock::now();
        if (now >= next_timer) {
            for (const RunLoopHooks& h : hooks) {
                if (h.on_timer) {
                    h.on_timer();
                }
            }
            // Counted from this pass, not from the missed deadline, so a slow callback delays
            // later ticks instead of causing a burst. With 60 ms and a 16 ms period, ticks fall
            // near 0, 16, 32 and 48.
            next_timer = now + period;
        }
        // Tested after the timers, so even a zero duration gives each timer one tick.
        if (now >= end) {
            break;
        }
        std::vector<pollfd> fds;
        for (const RunLoopHooks& h : hooks) {
            if (h.fd >= 0) {
                fds.push_back({h.fd, POLLIN, 0});
            }
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::min(next_timer, end) - Clock::now());
        // A deadline already passed would give a negative timeout, which poll() takes as waiting
        // without limit.
        const int timeout = static_cast<int>(std::max<std::int64_t>(wait.count(), 0));
        if (fds.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(timeout));
            continue;
        }
        // Timeout and error (an interrupting signal, say) both return to the top, where the
        // deadlines are checked again.
        if (poll(fds.data(), fds.size(), timeout) <= 0) {
            continue;
        }
        for (const pollfd& p : fds) {
            if ((p.revents & POLLIN) == 0) {
                continue;
            }
            for (const RunLoopHooks& h : hooks) {
                if (h.fd == p.fd && h.on_fd) {
                    h.on_fd();
                }
            }
        }
    }
}

void HostWindow::press(Window w, int x, int y, bool down) {
    XEvent e{};
    e.xbutton.type = down ? ButtonPress : ButtonRelease;
    e.xbutton.window = w;
    e.xbutton.button = Button1;
    e.xbutton.x = x;
    e.xbutton.y = y;
    // X reports the button state from just before the event: nothing held on a press, button 1
    // held on its release.
    e.xbutton.state = down ? 0 : Button1Mask;
    e.xbutton.same_screen = True;
    XSendEvent(display_, w, False, down ? ButtonPressMask : ButtonReleaseMask, &e);
    XSync(display_, False);
}

void HostWindow::move(Window w, int x, int y, bool button_down) {
    XEvent e{};
    e.xmotion.type = MotionNotify;
    e.xmotion.window = w;
    e.xmotion.x = x;
    e.xmotion.y = y;
    e.xmotion.state = button_down ? Button1Mask : 0;
    e.xmotion.same_screen = True;
    XSendEvent(display_, w, False, PointerMotionMask, &e);
    XSync(display_, False);
}

void HostWindow::click(Window w, int x, int y) {
    // The motion goes first so that the pointer is already at the spot when the button goes down.
    move(w, x, y);
    press(w, x, y, true);
    press(w, x, y, false);
}

void HostWindow::key(Window w, unsigned long keysym, bool shift) {
    editor::testing::send_key(display_, w, keysym, shift);
}

std::vector<unsigned long> HostWindow::keys_at_host() {
    XSync(display_, False);
    std::vector<unsigned long> keys;
    XEvent e;
    while (XCheckTypedWindowEvent(display_, parent_, KeyPress, &e)) {
        // Index 0 is the unshifted keysym, so Shift+A is reported as XK_a.
        keys.push_back(XLookupKeysym(&e.xkey, 0));
    }
    // Releases are dropped so that they do not pile up in the queue.
    while (XCheckTypedWindowEvent(display_, parent_, KeyRelease, &e)) {
    }
    return keys;
}

Window HostWindow::input_focus() const {
    Window focus = 0;
    int revert = 0;
    // Besides a real window, this can yield None or PointerRoot.
    XGetInputFocus(display_, &focus, &revert);
    return focus;
}

Snapshot HostWindow::snapshot(Window w) const {
    const auto [width, height] = size_of(w);
    if (width <= 0 || height <= 0) {
        return {};
    }
    XImage* image = XGetImage(display_, w, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        ADD_FAILURE() << "XGetImage failed";
        return {};
    }
    std::vector<Rgb> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Unpacks red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: 0x336699
            // becomes 51, 102, 153.
            const unsigned long p = XGetPixel(image, x, y);
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)] = {static_cast<int>((p >> 16) & 0xFF),
                                                   static_cast<int>((p >> 8) & 0xFF),
                                                   static_cast<int>(p & 0xFF)};
        }
    }
    XDestroyImage(image);
    return {width, height, std::move(pixels)};
}

LaidOutItem laid_out(const std::string& key) {
    // The plug-in on Linux finds neither of its typeface files, so it lays out in the built-in
    // font, as this windowless editor does.
    static const std::map<std::string, LaidOutItem> items = [] {
        // Built once per process, on the first lookup; later calls only search the map.
        editor::testing::HeadlessEditor ed;
        ed.frame();
        ed.frame();
        std::map<std::string, LaidOutItem> out;
        for (const editor::ProbedItem& it : ed.probe.items()) {
            // If two items share a name, the later one replaces the earlier.
            out[it.name] = {it.min.x, it.min.y, it.max.x, it.max.y};
        }
        return out;
    }();
    const auto found = items.find(key);
    if (found == items.end()) {
        ADD_FAILURE() << "the editor lays out no item " << key;
        return {};
    }
    return found->second;
}

Rgb chip_fill(const Snapshot& s, const std::string& label) {
    const LaidOutItem chip = laid_out("chip:" + label);
    // A chip with min_x 20.6 and max_y 120.4 is sampled at (28, 115).
    return s.at(static_cast<int>(chip.min_x) + 8, static_cast<int>(chip.max_y) - 5);
}

int meter_bar_end(const Snapshot& s) {
    const LaidOutItem meter = laid_out("meter:level");
    const int row = static_cast<int>(meter.max_y) - 3;
    int end = -1;
    for (int x = static_cast<int>(meter.min_x) + 2; x < static_cast<int>(meter.max_x) - 2; ++x) {
        // Keeps the last match rather than stopping at the first light pixel, so a gap does not
        // cut the bar short. With dark pixels from 22 to 150 the result is 150.
        if (s.at(x, row).r < 100) {
            end = x;
        }
    }
    return end;
}

void expect_default_look(const Snapshot& s) {
    // A wrong size leaves this function before any pixel is sampled, but the calling test carries
    // on.
    ASSERT_EQ(s.width(), 460);
    ASSERT_EQ(s.height(), 660);
    for (int y : {3, 8, 655}) {
        SCOPED_TRACE("row " + std::to_string(y));
        // Column 452 lies 8 pixels from the right edge; the expected colour depends on the row
        // alone.
        EXPECT_RGB_NEAR(s.at(452, y), background_at(static_cast<float>(y)), 2);
    }
    EXPECT_RGB_NEAR(chip_fill(s, "Melody"), rgb(editor::Colour::ChipSelected), 2);
    EXPECT_RGB_NEAR(chip_fill(s, "0"), rgb(editor::Colour::ChipSelected), 2);
    EXPECT_RGB_NEAR(chip_fill(s, "Bass"), rgb(editor::Colour::Field), 2);
    EXPECT_RGB_NEAR(chip_fill(s, "+1"), rgb(editor::Colour::Field), 2);
    EXPECT_EQ(meter_bar_end(s), -1) << "a fresh instance shows an empty meter";
}

} // namespace hummerlin::tests::hosting
