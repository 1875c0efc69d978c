// The editor in a real X11 child window with a GLX context (Mesa's software renderer under
// Xvfb), driven through the same calls a host's run loop makes.

#include "x_server.hpp"

#include "editor/editor.hpp"
#include "editor/item_probe.hpp"

// gtest first: Xlib defines macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace hummerlin::editor {
namespace {

using lib::ParamIndex;

struct Call {
    char kind; // 'b', 's', 'e'
    ParamIndex param;
    float value;
};

class Recorder final : public lib::ParameterGestures {
public:
    void begin_edit(ParamIndex p) override { calls.push_back({'b', p, 0.0f}); }
    void set_normalized(ParamIndex p, float v) override { calls.push_back({'s', p, v}); }
    void end_edit(ParamIndex p) override { calls.push_back({'e', p, 0.0f}); }
    std::vector<Call> calls;
};

struct Rgb {
    int r, g, b;
};

// A host: its own connection and top-level window that editors open into.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!testing::ensure_x_server(why)) {
            GTEST_SKIP() << "no X server: " << why;
        }
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
        parent_ =
            XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1100, 1000, 0, 0, 0);
        XSelectInput(display_, parent_, StructureNotifyMask);
        XMapWindow(display_, parent_);
        XEvent e;
        do {
            XNextEvent(display_, &e);
        } while (e.type != MapNotify);
    }
    void TearDown() override {
        if (display_ != nullptr) {
            XDestroyWindow(display_, parent_);
            XCloseDisplay(display_);
        }
    }

    struct Instance {
        std::shared_ptr<lib::ParameterSet> params = std::make_shared<lib::ParameterSet>();
        std::shared_ptr<lib::MeterState> meter = std::make_shared<lib::MeterState>();
        std::unique_ptr<Editor> editor = create_editor(params, meter);
        Recorder gestures;
        std::unique_ptr<EditorWindow> window;
        ItemProbe probe;

        bool open(std::uintptr_t parent) {
            window = editor->open(parent, gestures);
            if (!window) {
                return false;
            }
            ContextScope scope(window->session().context());
            ItemProbe::install(&probe);
            return true;
        }
        void tick() {
            probe.clear();
            window->tick();
        }
        ProbedItem item(const char* key) const {
            auto found = probe.find(key);
            EXPECT_TRUE(found) << key;
            return found ? *found : ProbedItem{};
        }
    };

    Rgb pixel(const EditorWindow& window, int x, int y) {
        XImage* image = XGetImage(display_, static_cast<Window>(window.native_window()), x, y, 1, 1,
                                  AllPlanes, ZPixmap);
        if (image == nullptr) {
            ADD_FAILURE() << "XGetImage failed";
            return {};
        }
        const unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                static_cast<int>(p & 0xFF)};
    }

    void send_button(const EditorWindow& window, bool press, int x, int y) {
        XEvent e{};
        e.xbutton.type = press ? ButtonPress : ButtonRelease;
        e.xbutton.window = static_cast<Window>(window.native_window());
        e.xbutton.button = Button1;
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.same_screen = True;
        XSendEvent(display_, e.xbutton.window, False, press ? ButtonPressMask : ButtonReleaseMask,
                   &e);
        XSync(display_, False);
    }
    void send_motion(const EditorWindow& window, int x, int y) {
        XEvent e{};
        e.xmotion.type = MotionNotify;
        e.xmotion.window = static_cast<Window>(window.native_window());
        e.xmotion.x = x;
        e.xmotion.y = y;
        e.xmotion.state = Button1Mask;
        e.xmotion.same_screen = True;
        XSendEvent(display_, e.xmotion.window, False, PointerMotionMask, &e);
        XSync(display_, False);
    }

    Display* display_ = nullptr;
    Window parent_ = 0;
};

#define EXPECT_RGB_NEAR(actual, er, eg, eb, tol)                                                   \
    do {                                                                                           \
        const Rgb a_ = (actual);                                                                   \
        EXPECT_NEAR(a_.r, (er), (tol));                                                            \
        EXPECT_NEAR(a_.g, (eg), (tol));                                                            \
        EXPECT_NEAR(a_.b, (eb), (tol));                                                            \
    } while (0)

// The background gradient at the centre of pixel row y of a window 660 high.
Rgb background_at(float y) {
    const float top = -8.0f;
    const float bottom = 668.0f;
    const float ys = top + 0.45f * (bottom - top);
    auto mix = [](int a, int b, float t) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    const float c = y + 0.5f;
    if (c < ys) {
        const float t = (c - top) / (ys - top);
        return {mix(236, 218, t), mix(248, 240, t), 255};
    }
    const float t = (c - ys) / (bottom - ys);
    return {mix(218, 181, t), mix(240, 218, t), mix(255, 241, t)};
}

TEST_F(WindowTest, ChildWindowHasTheScaledSize) {
    Instance a;
    ASSERT_TRUE(a.open(parent_));
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, static_cast<Window>(a.window->native_window()), &attributes);
    EXPECT_EQ(attributes.width, 460);
    EXPECT_EQ(attributes.height, 660);
    a.window.reset();

    Instance b;
    ASSERT_TRUE(b.editor->set_scale_factor(1.5f));
    ASSERT_TRUE(b.open(parent_));
    EXPECT_FALSE(b.editor->set_scale_factor(2.0f)); // refused while open
    XGetWindowAttributes(display_, static_cast<Window>(b.window->native_window()), &attributes);
    EXPECT_EQ(attributes.width, 690);
    EXPECT_EQ(attributes.height, 990);
    EXPECT_EQ(b.window->size(), (PhysicalSize{690, 990}));
    b.tick();
    const std::vector<std::uint8_t> frame = b.window->capture();
    EXPECT_EQ(frame.size(), 690u * 990u * 4u);
}

TEST_F(WindowTest, PixelsShowBackgroundMeterAndChips) {
    Instance a;
    a.meter->level_db = -45.0f; // a quarter of the meter
    (*a.params)[ParamIndex::Bend].set_normalized(1.0f);
    ASSERT_TRUE(a.open(parent_));
    a.tick();
    a.tick();
    const EditorWindow& w = *a.window;

    // Background beside the header and below the footer.
    for (int y : {3, 8}) {
        const Rgb e = background_at(static_cast<float>(y));
        EXPECT_RGB_NEAR(pixel(w, 450, y), e.r, e.g, e.b, 2);
    }
    const Rgb low = background_at(655.0f);
    EXPECT_RGB_NEAR(pixel(w, 450, 655), low.r, low.g, low.b, 2);

    // The bar, measured on a row below the gloss and the caption: dark green up to 1/4 width.
    const ProbedItem meter = a.item("meter:level");
    const int row = static_cast<int>(meter.max.y) - 3;
    int bar_end = -1;
    for (int x = static_cast<int>(meter.min.x) + 2; x < static_cast<int>(meter.max.x) / 2; ++x) {
        if (pixel(w, x, row).r < 100) {
            bar_end = x;
        }
    }
    const float expected_end = meter.min.x + 0.25f * (meter.max.x - meter.min.x);
    EXPECT_NEAR(static_cast<float>(bar_end), expected_end, 1.5f);

    // Translucent colours blend premultiplied: the card fill (150,150,150,150) adds 150 to
    // 105/255 of the background (straight alpha would give about 185), and the gloss top
    // (175,175,175,110) over a chip's field saturates to white (straight: about 210).
    const int card_y = static_cast<int>(meter.min.y) + 2;
    const Rgb under_card = background_at(static_cast<float>(card_y));
    auto premultiplied = [](int src, int dst, int alpha) {
        return std::min(255, static_cast<int>(std::lround(src + dst * (255 - alpha) / 255.0)));
    };
    EXPECT_RGB_NEAR(pixel(w, 452, card_y), premultiplied(150, under_card.r, 150),
                    premultiplied(150, under_card.g, 150), premultiplied(150, under_card.b, 150),
                    2);

    // Selected chip fill (lower half, clear of text and outline) and an unselected one.
    const ProbedItem bend = a.item("chip:Pitch bend");
    EXPECT_RGB_NEAR(pixel(w, static_cast<int>(bend.min.x) + 8, static_cast<int>(bend.max.y) - 5),
                    126, 192, 223, 2);
    const ProbedItem thru = a.item("chip:Pass audio through");
    EXPECT_RGB_NEAR(pixel(w, static_cast<int>(thru.min.x) + 8, static_cast<int>(thru.max.y) - 5),
                    235, 246, 253, 2);
    const Rgb glossed =
        pixel(w, static_cast<int>(thru.min.x) + 20, static_cast<int>(thru.min.y) + 2);
    EXPECT_GE(std::min({glossed.r, glossed.g, glossed.b}), 250);
}

TEST_F(WindowTest, OpensAndClosesManyTimes) {
    Instance a;
    for (int i = 0; i < 25; ++i) {
        ASSERT_TRUE(a.open(parent_)) << i;
        EXPECT_TRUE(a.editor->is_open());
        EXPECT_EQ(a.editor->open(parent_, a.gestures), nullptr); // one window at a time
        a.tick();
        a.window.reset();
        EXPECT_FALSE(a.editor->is_open());
    }
}

TEST_F(WindowTest, TwoInstancesDrawSideBySide) {
    Instance a;
    Instance b;
    (*b.params)[ParamIndex::Bend].set_normalized(1.0f);
    ASSERT_TRUE(a.open(parent_));
    ASSERT_TRUE(b.open(parent_));
    XMoveWindow(display_, static_cast<Window>(b.window->native_window()), 560, 0);
    XSync(display_, False);
    for (int i = 0; i < 3; ++i) {
        a.tick();
        b.tick();
    }
    const ProbedItem bend = a.item("chip:Pitch bend");
    const int x = static_cast<int>(bend.min.x) + 8;
    const int y = static_cast<int>(bend.max.y) - 5;
    EXPECT_RGB_NEAR(pixel(*a.window, x, y), 235, 246, 253, 2);
    EXPECT_RGB_NEAR(pixel(*b.window, x, y), 126, 192, 223, 2);
    a.window.reset();
    b.tick(); // the other keeps running
    EXPECT_RGB_NEAR(pixel(*b.window, x, y), 126, 192, 223, 2);
}

TEST_F(WindowTest, ClosingDuringADragEndsTheGesture) {
    Instance a;
    ASSERT_TRUE(a.open(parent_));
    a.tick();
    const ProbedItem gate = a.item("slider:Gate");
    const int x = static_cast<int>((gate.min.x + gate.max.x) / 2);
    const int y = static_cast<int>((gate.min.y + gate.max.y) / 2);
    send_motion(*a.window, x, y);
    a.tick();
    send_button(*a.window, true, x, y);
    a.tick();
    send_motion(*a.window, x + 40, y);
    a.tick();
    send_motion(*a.window, x + 80, y);
    a.tick();
    ASSERT_FALSE(a.gestures.calls.empty());
    EXPECT_EQ(a.gestures.calls.front().kind, 'b');
    EXPECT_NE(a.gestures.calls.back().kind, 'e');
    a.window.reset();
    ASSERT_GE(a.gestures.calls.size(), 3u);
    EXPECT_EQ(a.gestures.calls.back().kind, 'e');
    EXPECT_EQ(a.gestures.calls.back().param, ParamIndex::Gate);
    int begins = 0;
    int ends = 0;
    for (const Call& c : a.gestures.calls) {
        begins += c.kind == 'b';
        ends += c.kind == 'e';
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
}

TEST_F(WindowTest, EventDescriptorAndBadParents) {
    Instance a;
    ASSERT_TRUE(a.open(parent_));
    EXPECT_GE(a.window->event_fd(), 0);
    a.window->handle_events(); // nothing pending: returns at once
    a.window.reset();

    Instance bad;
    EXPECT_FALSE(bad.open(0x7ffffff0)); // no such window: refused, process alive
    EXPECT_FALSE(bad.editor->is_open());
    EXPECT_FALSE(bad.open(0));
}

TEST_F(WindowTest, ParentDestroyedBeforeCloseIsSurvived) {
    Instance a;
    Window host = XCreateSimpleWindow(display_, parent_, 0, 0, 600, 700, 0, 0, 0);
    XMapWindow(display_, host);
    XSync(display_, False);
    ASSERT_TRUE(a.open(host));
    a.tick();
    XDestroyWindow(display_, host);
    XSync(display_, False);
    a.tick();
    a.window.reset();
    EXPECT_FALSE(a.editor->is_open());
}

} // namespace
} // namespace hummerlin::editor
