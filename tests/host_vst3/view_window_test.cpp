// The editor view embedded in a real X11 window (a private Xvfb when no display is set), run
// from the host's run loop as a Linux host runs it. Built where the plug-in has an editor.

#include "vst3_module.hpp"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

// Xlib's macros come last.
#include "host_window.hpp"

#include <cstdint>

namespace hummerlin::tests {
namespace {

using Vst3ViewWindow = hosting::HostWindow;

TEST_F(Vst3ViewWindow, OpensInTheHostsRunLoopAndFollowsALoadedSize) {
    Plugin p;
    IPlugView* view = p.controller->createView("editor");
    ASSERT_NE(view, nullptr);
    PlugFrame frame(true);
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    ASSERT_EQ(view->attached(parent_pointer(), kPlatformTypeX11EmbedWindowID), kResultOk);
    ASSERT_NE(frame.timer, nullptr) << "frames come from a host timer";
    EXPECT_LE(frame.timer_ms, 33u);
    for (int i = 0; i < 3; ++i) {
        frame.timer->onTimer();
    }
    if (frame.fd_handler != nullptr) {
        frame.fd_handler->onFDIsSet(frame.fd);
    }

    // Open: a second attach, a scale change and a second view are all refused.
    EXPECT_EQ(view->attached(parent_pointer(), kPlatformTypeX11EmbedWindowID), kResultFalse);
    void* obj = nullptr;
    ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport_iid, &obj), kResultOk);
    auto* scale = static_cast<IPlugViewContentScaleSupport*>(obj);
    EXPECT_EQ(scale->setContentScaleFactor(2.0f), kResultFalse);
    ViewRect r;
    ASSERT_EQ(view->getSize(&r), kResultOk);
    EXPECT_EQ(r.getWidth(), 460);
    IPlugView* other = p.controller->createView("editor");
    PlugFrame other_frame(true);
    other->setFrame(&other_frame);
    EXPECT_EQ(other->attached(parent_pointer(), kPlatformTypeX11EmbedWindowID), kResultFalse);
    other->setFrame(nullptr);
    EXPECT_EQ(other->release(), 0u);

    // A loaded editor size reaches the open window through the frame.
    MemoryStream s(R"({"params":{},"fields":{"editor-state-2":"{\"size\":[600,500]}"}})");
    ASSERT_EQ(p.component->setState(&s), kResultOk);
    EXPECT_EQ(frame.resize_requests, 1);
    EXPECT_EQ(frame.last_resize.getWidth(), 600);
    EXPECT_EQ(frame.last_resize.getHeight(), 500);

    ASSERT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(frame.timer, nullptr);
    EXPECT_EQ(frame.fd_handler, nullptr);
    // Scaled, the loaded size still fits any screen the test may run on.
    EXPECT_EQ(scale->setContentScaleFactor(1.5f), kResultOk) << "closed: accepted";
    ASSERT_EQ(view->getSize(&r), kResultOk);
    EXPECT_EQ(r.getWidth(), 900);
    scale->release();

    // It opens again, and a view released while open closes its window.
    ASSERT_EQ(view->attached(parent_pointer(), kPlatformTypeX11EmbedWindowID), kResultOk);
    frame.timer->onTimer();
    view->setFrame(nullptr);
    EXPECT_EQ(view->release(), 0u);
    EXPECT_EQ(frame.refs, 1) << "the view let go of the frame and the run loop";
}

} // namespace
} // namespace hummerlin::tests
