// The editor embedded in a host window under X11: the host's timer and fd watch drive it, a
// loaded state asks the host to resize it, and destroy hands everything back.

#include "clap_test_kit.hpp"
#include "host_window.hpp"

namespace hummerlin::host::clap::test {
namespace {

using ClapGuiWindow = ::hummerlin::tests::hosting::HostWindow;

TEST_F(ClapGuiWindow, OpenDriveResizeAndClose) {
    TestHost host;
    Instance inst(host);
    const clap_plugin_gui& gui = *inst.gui;
    const clap_plugin* p = inst.p;
    const auto* timer =
        static_cast<const clap_plugin_timer_support*>(p->get_extension(p, CLAP_EXT_TIMER_SUPPORT));
    const auto* fd = static_cast<const clap_plugin_posix_fd_support*>(
        p->get_extension(p, CLAP_EXT_POSIX_FD_SUPPORT));
    ASSERT_TRUE(timer && fd);

    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(gui.create(p, "x11", false)) << round;
        EXPECT_TRUE(gui.create(p, "x11", false)); // no window yet
        clap_window w{"x11", {}};
        w.x11 = parent_;
        ASSERT_TRUE(gui.set_parent(p, &w));
        EXPECT_FALSE(gui.set_parent(p, &w));       // already open
        EXPECT_FALSE(gui.create(p, "x11", false)); // the window is open
        ASSERT_EQ(host.timers.size(), 1u);
        ASSERT_EQ(host.watched_fds.size(), 1u);
        for (int i = 0; i < 3; ++i) {
            timer->on_timer(p, host.timers[0]);
            fd->on_fd(p, host.watched_fds[0], CLAP_POSIX_FD_READ);
        }
        timer->on_timer(p, 12345);           // not ours
        EXPECT_FALSE(gui.set_scale(p, 2.0)); // refused while open
        std::uint32_t width = 0, height = 0;
        ASSERT_TRUE(gui.get_size(p, &width, &height));
        EXPECT_EQ(width, 460u);
        EXPECT_EQ(height, 660u);
        gui.destroy(p);
        EXPECT_TRUE(host.timers.empty());
        EXPECT_TRUE(host.watched_fds.empty());
    }

    // A state load while open asks the host for the restored size.
    ASSERT_TRUE(gui.create(p, "x11", false));
    clap_window w{"x11", {}};
    w.x11 = parent_;
    ASSERT_TRUE(gui.set_parent(p, &w));
    std::string doc = inst.save().substr(8);
    doc.replace(doc.find("[460,660]"), 9, "[500,700]");
    ASSERT_TRUE(inst.load(framed(doc)));
    ASSERT_EQ(host.resize_requests.size(), 1u);
    EXPECT_EQ(host.resize_requests[0], std::make_pair(500u, 700u));
    // Destroying the instance with the window open closes it and returns the host's timer.
}

TEST_F(ClapGuiWindow, ScaleAppliesToTheNextOpening) {
    TestHost host;
    Instance inst(host);
    ASSERT_TRUE(inst.gui->set_scale(inst.p, 1.5));
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(inst.gui->get_size(inst.p, &width, &height));
    EXPECT_EQ(width, 690u);
    EXPECT_EQ(height, 990u);
}

} // namespace
} // namespace hummerlin::host::clap::test
