// The editor embedded in a Win32 host window through both faces, the way Windows hosts do it:
// the plug-in's child window runs from the host's message loop alone (no host timer) on a
// repaint timer of its own, has the host-side size, draws the editor (seen through
// PrintWindow, which is how Windows hosts take pictures of plug-in windows), follows the meter,
// and goes away when the host closes it, or with the host's window.

#include "../host_clap/clap_test_kit.hpp"
#include "../host_vst3/vst3_module.hpp"
#include "host_window.hpp"
#include "window_colours.hpp"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace hummerlin::tests::windows {
namespace {

namespace clap = host::clap;
namespace clap_test = host::clap::test;

constexpr int FRAMES_MS = 400;
// The editor redraws at least every 33 ms; timer messages may slip a little under load.
constexpr int MIN_FRAME_TIMERS =
    FRAMES_MS / 33 - 2; // a dozen frames or more of the 16 ms repaint timer

using test_support::background_at;
using test_support::Rgb;

Rgb pixel(const std::vector<std::uint8_t>& rgba, int width, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

void expect_editor_drawn(const std::vector<std::uint8_t>& rgba, SIZE size, const char* face) {
    ASSERT_EQ(rgba.size(), static_cast<std::size_t>(size.cx) * size.cy * 4) << face;
    EXPECT_GT(distinct_colours(rgba), 200u) << face << ": the panel, not a blank window";
    for (const int y : {3, 655}) {
        SCOPED_TRACE(std::string(face) + " row " + std::to_string(y));
        EXPECT_RGB_NEAR(pixel(rgba, size.cx, 450, y), background_at(static_cast<float>(y)), 3);
    }
}

std::size_t changed_pixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
        n += (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ? 1 : 0;
    }
    return n;
}

std::string screenshot_path(const char* name) {
    return std::string(name) + ".png";
}

// Creates the CLAP editor and embeds it in `parent`, as a Windows host does.
bool open_in(const clap_test::Instance& inst, HWND parent) {
    if (!inst.gui->create(inst.p, "win32", false)) {
        return false;
    }
    clap::clap_window w{"win32", {}};
    w.win32 = parent;
    return inst.gui->set_parent(inst.p, &w);
}

TEST(WindowsEditor, ClapGuiInAHostWindow) {
    HostWindow parent(800, 1000);
    ASSERT_NE(parent.hwnd(), nullptr);
    clap_test::TestHost host(false); // Windows hosts need offer no timer
    clap_test::Instance inst(host);
    const clap::clap_plugin_gui& gui = *inst.gui;
    const clap::clap_plugin* p = inst.p;
    ASSERT_TRUE(inst.activate(48000.0, 4096));

    ASSERT_TRUE(gui.create(p, "win32", false));
    clap::clap_window w{"win32", {}};
    w.win32 = parent.hwnd();
    ASSERT_TRUE(gui.set_parent(p, &w));
    EXPECT_FALSE(gui.set_parent(p, &w)); // one window at a time
    EXPECT_FALSE(gui.set_scale(p, 2.0)); // refused while open

    const HWND child = only_child(parent.hwnd());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(class_name(child).rfind(L"HummerlinEditor", 0), 0u);
    EXPECT_NE(GetWindowLongPtrW(child, GWL_STYLE) & WS_CHILD, 0);
    const SIZE size = client_size(child);
    EXPECT_EQ(size.cx, 460);
    EXPECT_EQ(size.cy, 660);

    EXPECT_GE(pump_messages(FRAMES_MS, child), MIN_FRAME_TIMERS);
    const std::vector<std::uint8_t> quiet = capture_client(child, size);
    expect_editor_drawn(quiet, size, "clap");
    EXPECT_TRUE(write_png(screenshot_path("editor_clap"), size.cx, size.cy, quiet));

    // Singing moves the meter and the readouts with no input event.
    std::vector<float> signal = clap_test::sine(16 * 512, 440.0, 48000.0);
    for (std::size_t start = 0; start < signal.size(); start += 512) {
        inst.process(512, {signal.data() + start}, {signal.data() + start});
    }
    pump_messages(FRAMES_MS);
    const std::vector<std::uint8_t> singing = capture_client(child, size);
    EXPECT_GT(changed_pixels(quiet, singing), 500u);
    EXPECT_TRUE(write_png(screenshot_path("editor_clap_singing"), size.cx, size.cy, singing));

    gui.destroy(p);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(only_child(parent.hwnd()), nullptr);

    // Reopened at scale 1.5: the host-side size, in physical pixels.
    ASSERT_TRUE(gui.set_scale(p, 1.5));
    ASSERT_TRUE(open_in(inst, parent.hwnd()));
    const HWND scaled = only_child(parent.hwnd());
    ASSERT_NE(scaled, nullptr);
    const SIZE big = client_size(scaled);
    EXPECT_EQ(big.cx, 690);
    EXPECT_EQ(big.cy, 990);
    std::uint32_t gw = 0, gh = 0;
    ASSERT_TRUE(gui.get_size(p, &gw, &gh));
    EXPECT_EQ(gw, 690u);
    EXPECT_EQ(gh, 990u);
    pump_messages(100);
    gui.destroy(p);
}

// A saved size no window can have, or one the work area cannot hold at the current scale, opens
// at the default size, which get_size reports too.
TEST(WindowsEditor, AnUnusableSavedSizeOpensAtTheDefault) {
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    const long work_w = std::min<long>(work.right - work.left, 4096);
    const long work_h = std::min<long>(work.bottom - work.top, 4096);
    std::string fills_work_area = "[";
    fills_work_area += std::to_string(work_w);
    fills_work_area += ',';
    fills_work_area += std::to_string(work_h);
    fills_work_area += ']';
    struct Case {
        std::string size;
        double scale;
        SIZE opens_at;
    };
    const Case cases[] = {
        {"[65535,65535]", 1.0, {460, 660}},
        {"[0,0]", 1.0, {460, 660}},
        {fills_work_area, 1.0, {work_w, work_h}},
        {fills_work_area, 1.5, {690, 990}},
    };
    HostWindow parent(800, 1000);
    ASSERT_NE(parent.hwnd(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " at scale " << c.scale);
        clap_test::TestHost host(false);
        clap_test::Instance inst(host);
        std::string fields = R"({"editor-state-2":"{\"size\":)";
        fields += c.size;
        fields += R"(}"})";
        ASSERT_TRUE(inst.load(clap_test::framed(R"({"params":{},"fields":)" + fields + "}")));
        ASSERT_TRUE(inst.gui->set_scale(inst.p, c.scale));
        std::uint32_t gw = 0, gh = 0;
        ASSERT_TRUE(inst.gui->get_size(inst.p, &gw, &gh));
        EXPECT_EQ(static_cast<long>(gw), c.opens_at.cx);
        EXPECT_EQ(static_cast<long>(gh), c.opens_at.cy);
        ASSERT_TRUE(open_in(inst, parent.hwnd()));
        const HWND child = only_child(parent.hwnd());
        ASSERT_NE(child, nullptr);
        const SIZE size = client_size(child);
        EXPECT_EQ(size.cx, c.opens_at.cx);
        EXPECT_EQ(size.cy, c.opens_at.cy);
        pump_messages(50);
        inst.gui->destroy(inst.p);
    }
}

TEST(WindowsEditor, ClapGuiOutlivesTheHostsWindow) {
    clap_test::TestHost host(false);
    clap_test::Instance inst(host);
    {
        HostWindow parent(800, 1000);
        ASSERT_TRUE(open_in(inst, parent.hwnd()));
        pump_messages(100);
        parent.destroy(); // takes the child window with it
        pump_messages(100);
    }
    inst.gui->destroy(inst.p);
    // And a later window opens as usual.
    HostWindow again(800, 1000);
    ASSERT_TRUE(open_in(inst, again.hwnd()));
    pump_messages(100);
    EXPECT_NE(only_child(again.hwnd()), nullptr);
    inst.gui->destroy(inst.p);
}

TEST(WindowsEditor, ClicksReachTheEditorThroughWindowMessages) {
    HostWindow parent(800, 1000);
    clap_test::TestHost host(false);
    clap_test::Instance inst(host);
    ASSERT_TRUE(inst.activate(48000.0, 4096));
    ASSERT_TRUE(open_in(inst, parent.hwnd()));
    const HWND child = only_child(parent.hwnd());
    ASSERT_NE(child, nullptr);
    pump_messages(100);
    ASSERT_EQ(inst.value(clap_test::BASS), 0.0);

    // The "Bass" chip of the mode row, as the mouse sends it: move, press, release.
    const LPARAM at = MAKELPARAM(124, 426);
    PostMessageW(child, WM_MOUSEMOVE, 0, at);
    pump_messages(60);
    PostMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, at);
    pump_messages(60);
    PostMessageW(child, WM_LBUTTONUP, 0, at);
    pump_messages(100);
    EXPECT_GT(host.flush_requests, 0) << "the gesture asks the host to flush it out";

    // The click reaches the host as a gesture with the new value at the next block.
    std::vector<float> block(512, 0.0f);
    clap_test::OutputList out;
    inst.process(512, {block.data()}, {block.data()}, nullptr, &out);
    bool sent = false;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out.header(i).type == clap::CLAP_EVENT_PARAM_VALUE) {
            const auto* e = out.as<clap::clap_event_param_value>(i);
            sent = sent || (e->param_id == clap_test::BASS && e->value == 1.0);
        }
    }
    EXPECT_TRUE(sent);
    EXPECT_EQ(inst.value(clap_test::BASS), 1.0);

    inst.gui->destroy(inst.p);
}

TEST(WindowsEditor, KeysReachTheEditorOnceClickedAndTheRestGoToTheHost) {
    HostWindow parent(800, 1000);
    clap_test::TestHost host(false);
    clap_test::Instance inst(host);
    ASSERT_TRUE(open_in(inst, parent.hwnd()));
    const HWND child = only_child(parent.hwnd());
    ASSERT_NE(child, nullptr);
    pump_messages(100);
    keys_at_host();
    EXPECT_NE(GetFocus(), child) << "opening takes no keyboard from the host";

    // A click on the background below the footer takes the keyboard.
    const LPARAM at = MAKELPARAM(450, 650);
    PostMessageW(child, WM_MOUSEMOVE, 0, at);
    PostMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(child, WM_LBUTTONUP, 0, at);
    pump_messages(60);
    EXPECT_EQ(GetFocus(), child);

    // Tab to the Gate slider, Right steps it from -45 to -44 dB in one gesture; a letter is
    // the host's.
    auto press = [child](WPARAM vk) {
        PostMessageW(child, WM_KEYDOWN, vk, 1);
        PostMessageW(child, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
        pump_messages(60);
    };
    press(VK_TAB);
    press(VK_RIGHT);
    press('A');
    EXPECT_EQ(keys_at_host(), (std::vector<WPARAM>{'A'}));
    clap_test::OutputList out;
    clap_test::InputList none;
    inst.params->flush(inst.p, none.list(), out.list());
    std::vector<std::uint16_t> kinds;
    for (std::size_t i = 0; i < out.size(); ++i) {
        kinds.push_back(out.header(i).type);
        if (out.header(i).type == clap::CLAP_EVENT_PARAM_VALUE) {
            const auto* e = out.as<clap::clap_event_param_value>(i);
            EXPECT_EQ(e->param_id, clap_test::GATE);
            EXPECT_NEAR(e->value, 26.0 / 60.0, 1e-4);
        }
    }
    EXPECT_EQ(kinds, (std::vector<std::uint16_t>{clap::CLAP_EVENT_PARAM_GESTURE_BEGIN,
                                                 clap::CLAP_EVENT_PARAM_VALUE,
                                                 clap::CLAP_EVENT_PARAM_GESTURE_END}));
    inst.gui->destroy(inst.p);
}

// Opens the CLAP editor in a fresh host window, lets it draw and prints it.
std::vector<std::uint8_t> clap_editor_picture() {
    HostWindow parent(800, 1000);
    clap_test::TestHost host(false);
    clap_test::Instance inst(host);
    std::vector<std::uint8_t> picture;
    if (open_in(inst, parent.hwnd())) {
        pump_messages(100);
        if (const HWND child = only_child(parent.hwnd())) {
            picture = capture_client(child, client_size(child));
        }
    }
    inst.gui->destroy(inst.p);
    return picture;
}

TEST(WindowsEditor, TextIsSetInCandaraWhenInstalled) {
    const wchar_t* candara = L"C:\\Windows\\Fonts\\Candara.ttf";
    if (GetFileAttributesW(candara) != INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "Candara is installed here: no picture without it to compare with";
    }
    if (GetFileAttributesA(HUMMERLIN_TEST_TYPEFACE) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "no stand-in typeface at " << HUMMERLIN_TEST_TYPEFACE;
    }
    const std::vector<std::uint8_t> built_in = clap_editor_picture();
    // Another typeface under Candara's name and path stands in for it while the editor opens.
    struct StandIn {
        const wchar_t* path;
        ~StandIn() { DeleteFileW(path); }
    };
    ASSERT_NE(CopyFileA(HUMMERLIN_TEST_TYPEFACE, "C:\\Windows\\Fonts\\Candara.ttf", TRUE), FALSE);
    std::vector<std::uint8_t> with_file;
    {
        const StandIn stand_in{candara};
        with_file = clap_editor_picture();
    }
    EXPECT_EQ(GetFileAttributesW(candara), INVALID_FILE_ATTRIBUTES);
    ASSERT_EQ(built_in.size(), 460u * 660u * 4u);
    ASSERT_EQ(with_file.size(), built_in.size());
    EXPECT_GT(changed_pixels(built_in, with_file), 2000u) << "every text is set anew";
    expect_editor_drawn(with_file, {460, 660}, "clap with Candara.ttf");
    EXPECT_TRUE(write_png(screenshot_path("editor_clap_typeface"), 460, 660, with_file));
}

TEST(WindowsEditor, Vst3ViewInAHostWindow) {
    HostWindow parent(800, 1000);
    ASSERT_NE(parent.hwnd(), nullptr);
    Plugin plugin;
    ASSERT_NE(plugin.controller, nullptr);
    IPlugView* view = plugin.controller->createView("editor");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultOk);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultFalse);
    PlugFrame frame(false);
    ASSERT_EQ(view->setFrame(&frame), kResultOk);

    ASSERT_EQ(view->attached(parent.hwnd(), kPlatformTypeHWND), kResultOk);
    EXPECT_EQ(view->attached(parent.hwnd(), kPlatformTypeHWND), kResultFalse); // already open
    const HWND child = only_child(parent.hwnd());
    ASSERT_NE(child, nullptr);
    ViewRect r;
    ASSERT_EQ(view->getSize(&r), kResultOk);
    const SIZE size = client_size(child);
    EXPECT_EQ(size.cx, r.getWidth());
    EXPECT_EQ(size.cy, r.getHeight());
    EXPECT_EQ(size.cx, 460);
    EXPECT_EQ(size.cy, 660);

    EXPECT_GE(pump_messages(FRAMES_MS, child), MIN_FRAME_TIMERS);
    const std::vector<std::uint8_t> shown = capture_client(child, size);
    expect_editor_drawn(shown, size, "vst3");
    EXPECT_TRUE(write_png(screenshot_path("editor_vst3"), size.cx, size.cy, shown));

    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_FALSE(IsWindow(child));

    // A second view at scale 1.5 opens at the host-side size.
    IPlugView* second = plugin.controller->createView("editor");
    ASSERT_NE(second, nullptr);
    void* obj = nullptr;
    ASSERT_EQ(second->queryInterface(IPlugViewContentScaleSupport_iid, &obj), kResultOk);
    auto* scale = static_cast<IPlugViewContentScaleSupport*>(obj);
    EXPECT_EQ(scale->setContentScaleFactor(1.5f), kResultOk);
    scale->release();
    ASSERT_EQ(second->attached(parent.hwnd(), kPlatformTypeHWND), kResultOk);
    const HWND scaled = only_child(parent.hwnd());
    ASSERT_NE(scaled, nullptr);
    const SIZE big = client_size(scaled);
    EXPECT_EQ(big.cx, 690);
    EXPECT_EQ(big.cy, 990);
    pump_messages(100);
    EXPECT_EQ(second->removed(), kResultOk);

    EXPECT_EQ(view->setFrame(nullptr), kResultOk);
    EXPECT_EQ(second->release(), 0u);
    EXPECT_EQ(view->release(), 0u);
}

} // namespace
} // namespace hummerlin::tests::windows
