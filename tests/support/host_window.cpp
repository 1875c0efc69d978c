/*
 * Plays the host for an editor embedded in an X11 window. SetUp opens the connection and parent
 * window that the other HostWindow methods use, so they need it to have succeeded. The run loop
 * calls timer and descriptor hooks on the calling thread until a condition holds or time runs out.
 * Input goes to the editor as synthetic X events, and its picture comes back as a Snapshot, which
 * the tests or the loop's condition then examine.
 */
#include "host_window.hpp"

#include "x_keys.hpp"

#include <X11/Xutil.h>

#include <algorithm>
#include <poll.h>
#include <thread>

namespace hummerlin::tests::hosting {

// A pixel outside the picture records a test failure and yields a default Rgb, so the test goes on
// without reading past the vector. On an empty snapshot every coordinate is outside.
Rgb Snapshot::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") outside " << width_ << " x " << height_;
        return {};
    }
    // Rows lie one after another: with a width of 4, pixel (1, 2) is element 2 * 4 + 1 = 9.
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)];
}

void HostWindow::SetUp() {
    host_.emplace(width_, height_);
    ASSERT_TRUE(host_->ok()) << host_->why();
    display_ = host_->display();
    parent_ = host_->window();
}

void HostWindow::TearDown() {
    // The display and window belong to host_, so the copies are cleared once it is gone.
    host_.reset();
    display_ = nullptr;
    parent_ = 0;
}

std::vector<Window> HostWindow::children() const {
    // The round trip makes the server finish this connection's earlier requests before the tree is
    // read.
    XSync(display_, False);
    Window root = 0;
    Window up = 0;
    Window* kids = nullptr;
    unsigned int n = 0;
    std::vector<Window> out;
    if (XQueryTree(display_, parent_, &root, &up, &kids, &n) != 0) {
        out.assign(kids, kids + n); // bottom-most (oldest) first
    }
    if (kids != nullptr) {
        XFree(kids);
    }
    return out;
}

Window HostWindow::editor_window() const {
    const std::vector<Window> kids = children();
    EXPECT_EQ(kids.size(), 1u) << "the editor opens one child window";
    // With several children the check fails but the topmost is still returned; with none the
    // result is 0, which size_of and snapshot report as a failure.
    return kids.empty() ? 0 : kids.back();
}

std::pair<int, int> HostWindow::size_of(Window w) const {
    XWindowAttributes a{};
    if (w == 0 || XGetWindowAttributes(display_, w, &a) == 0) {
        ADD_FAILURE() << "no window attributes";
        return {0, 0};
    }
    return {a.width, a.height};
}

void HostWindow::run(const std::vector<RunLoopHooks>& hooks, std::chrono::milliseconds duration,
                     std::chrono::milliseconds period) {
    // A condition that never holds makes the loop last the whole duration.
    run_until(
        hooks, [] { return false; }, duration, period);
}

bool HostWindow::run_until(const std::vector<RunLoopHooks>& hooks,
                           const std::function<bool()>& done, std::chrono::milliseconds deadline,
                           std::chrono::milliseconds period) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + deadline;
    // The first round is due at once, so timers fire and `done` is asked at least once, even with
    // a deadline of zero.
    Clock::time_point next_timer = Clock::now();
    while (true) {
        const Clock::time_point now = Clock::now();
        if (now >= next_timer) {
            for (const RunLoopHooks& h : hooks) {
                if (h.on_timer) {
                    h.on_timer();
                }
            }
            // Counted from this round's start, not from when it was due, so a late round is not
            // followed by a burst of catch-up calls. With a period of 16 ms, a round run at 40 ms
            // puts the next at 56 ms.
            next_timer = now + period;
            if (done()) {
                return true;
            }
        }
        if (now >= end) {
            return false;
        }
        std::vector<pollfd> fds;
        for (const RunLoopHooks& h : hooks) {
            if (h.fd >= 0) {
                fds.push_back({h.fd, POLLIN, 0});
            }
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::min(next_timer, end) - Clock::now());
        // Slow callbacks can leave the due time in the past; a negative timeout would make poll
        // wait without limit, so it becomes 0.
        const int timeout = static_cast<int>(std::max<std::int64_t>(wait.count(), 0));
        if (fds.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(timeout));
            continue;
        }
        // A timeout or an interrupted wait goes back to the top, where timers and the deadline are
        // looked at.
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

bool HostWindow::run_until_shown(const std::vector<RunLoopHooks>& hooks, Window w,
                                 const std::function<bool(const Snapshot&)>& done,
                                 std::chrono::milliseconds deadline) {
    return run_until(
        hooks,
        [&] {
            const Snapshot s = snapshot(w);
            // While the window is not on screen the snapshot is empty and the wait goes on, so
            // `done` can read pixels.
            return !s.empty() && done(s);
        },
        deadline);
}

void HostWindow::press(Window w, int x, int y, bool down) {
    XEvent e{};
    e.xbutton.type = down ? ButtonPress : ButtonRelease;
    e.xbutton.window = w;
    e.xbutton.button = Button1;
    e.xbutton.x = x;
    e.xbutton.y = y;
    // X reports the buttons as they were just before the event: none for a press, button 1 for its
    // release.
    e.xbutton.state = down ? 0 : Button1Mask;
    e.xbutton.same_screen = True;
    XSendEvent(display_, w, False, down ? ButtonPressMask : ButtonReleaseMask, &e);
    // Waits until the server has processed the event, not until the editor has handled it.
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
        // Index 0 is the key's unshifted symbol, so Shift with A reads as XK_a.
        keys.push_back(XLookupKeysym(&e.xkey, 0));
    }
    // Releases are taken off the queue too, so they don't pile up there.
    while (XCheckTypedWindowEvent(display_, parent_, KeyRelease, &e)) {
    }
    return keys;
}

Window HostWindow::input_focus() const {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus;
}

Snapshot HostWindow::snapshot(Window w) const {
    XWindowAttributes a{};
    if (w == 0 || XGetWindowAttributes(display_, w, &a) == 0) {
        ADD_FAILURE() << "no window attributes";
        return {};
    }
    // XGetImage fails with an X error, which ends the process, on a window not on screen.
    if (a.map_state != IsViewable || a.width <= 0 || a.height <= 0) {
        return {};
    }
    const int width = a.width;
    const int height = a.height;
    XImage* image = XGetImage(display_, w, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        ADD_FAILURE() << "XGetImage failed";
        return {};
    }
    std::vector<Rgb> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Reads red, green and blue from bits 16, 8 and 0 up: 0x336699 gives 51, 102, 153.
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

} // namespace hummerlin::tests::hosting
