// The gui extension's answers that need no window: api, refusals and sizes.

#include "clap_test_kit.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace hummerlin::host::clap::test {
namespace {

TEST(ClapGui, ApiIsThePlatformsEmbeddedOneOnly) {
    TestHost host;
    Instance inst(host);
    const clap_plugin_gui& gui = *inst.gui;
    const clap_plugin* p = inst.p;
    // The last argument asks for a floating window, so the same api must pass embedded and fail
    // floating.
    EXPECT_TRUE(gui.is_api_supported(p, GUI_API, false));
    EXPECT_FALSE(gui.is_api_supported(p, GUI_API, true));
    EXPECT_FALSE(gui.is_api_supported(p, FOREIGN_GUI_API, false));
    EXPECT_FALSE(gui.is_api_supported(p, "wayland", false));
    EXPECT_FALSE(gui.is_api_supported(p, nullptr, false));
    const char* api = nullptr;
    // Starts as the wrong answer, so the check below proves that the plug-in wrote it.
    bool floating = true;
    ASSERT_TRUE(gui.get_preferred_api(p, &api, &floating));
    EXPECT_STREQ(api, GUI_API);
    EXPECT_FALSE(floating);
    EXPECT_FALSE(gui.get_preferred_api(p, nullptr, &floating));
    EXPECT_FALSE(gui.create(p, FOREIGN_GUI_API, false));
    EXPECT_FALSE(gui.create(p, GUI_API, true));
    EXPECT_FALSE(gui.create(p, nullptr, false));
    clap_window w{GUI_API, {}};
    EXPECT_FALSE(gui.set_parent(p, &w)); // not created
    EXPECT_FALSE(gui.set_parent(p, nullptr));
    gui.destroy(p); // nothing to destroy
}

#ifdef _WIN32
TEST(ClapGui, HostWithoutTimersStillGetsAnEditor) {
    // The Win32 window runs from the host's message loop by itself.
    TestHost host(false);
    Instance inst(host);
    EXPECT_TRUE(inst.gui->create(inst.p, GUI_API, false));
    inst.gui->destroy(inst.p);
}
#else
// Passing false makes the host answer null for the timer extension. create itself must then
// refuse, before any parent window is involved.
TEST(ClapGui, HostWithoutTimersGetsNoEditor) {
    TestHost host(false);
    Instance inst(host);
    EXPECT_FALSE(inst.gui->create(inst.p, GUI_API, false));
}
#endif

// Without set_parent no window opens, so a second create is accepted, and so is one after destroy.
// The refusal while a window is open is checked in OpenDriveResizeAndClose.
TEST(ClapGui, CreateIsRefusedOnlyWhileAWindowIsOpen) {
    TestHost host;
    Instance inst(host);
    EXPECT_TRUE(inst.gui->create(inst.p, GUI_API, false));
    EXPECT_TRUE(inst.gui->create(inst.p, GUI_API, false));
    inst.gui->destroy(inst.p);
    EXPECT_TRUE(inst.gui->create(inst.p, GUI_API, false));
    inst.gui->destroy(inst.p);
}

TEST(ClapGui, FixedHostSideSize) {
    TestHost host;
    Instance inst(host);
    const clap_plugin_gui& gui = *inst.gui;
    const clap_plugin* p = inst.p;
    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(gui.get_size(p, &w, &h));
    EXPECT_EQ(w, 460u);
    EXPECT_EQ(h, 660u);
    EXPECT_FALSE(gui.get_size(p, nullptr, &h));
    // The scale is kept only when there is an editor to take it.
    if (gui.set_scale(p, 1.5)) {
        ASSERT_TRUE(gui.get_size(p, &w, &h));
        // 460 and 660 times 1.5.
        EXPECT_EQ(w, 690u);
        EXPECT_EQ(h, 990u);
    }
    // NaN fails every ordered comparison, so a plain "scale <= 0" test would let it through.
    for (const double bad : {0.0, -1.0, std::nan("")}) {
        EXPECT_FALSE(gui.set_scale(p, bad));
    }
    // Read again because the size depends on whether the scale was taken: 690 by 990 if so, else
    // 460 by 660. set_size must accept exactly that size, and one pixel more is refused.
    ASSERT_TRUE(gui.get_size(p, &w, &h));
    EXPECT_TRUE(gui.set_size(p, w, h));
    EXPECT_FALSE(gui.set_size(p, w + 1, h));
    EXPECT_FALSE(gui.set_size(p, 0, 0));
    EXPECT_FALSE(gui.can_resize(p));
    // All three flags start true, so finding them false shows that the plug-in filled them in.
    clap_gui_resize_hints hints{true, true, true, 0, 0};
    ASSERT_TRUE(gui.get_resize_hints(p, &hints)); // answered, as "cannot resize"
    EXPECT_FALSE(hints.can_resize_horizontally);
    EXPECT_FALSE(hints.can_resize_vertically);
    EXPECT_FALSE(hints.preserve_aspect_ratio);
    EXPECT_FALSE(gui.get_resize_hints(p, nullptr));
    EXPECT_FALSE(gui.adjust_size(p, &w, &h));
    // No create came before, so there is no editor to show or hide.
    EXPECT_FALSE(gui.show(p));
    EXPECT_FALSE(gui.hide(p));
    EXPECT_FALSE(gui.set_transient(p, nullptr));
    // Returns nothing to check; the test is that a null title does no harm.
    gui.suggest_title(p, nullptr);
}

} // namespace
} // namespace hummerlin::host::clap::test
