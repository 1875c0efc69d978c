// The editor view as a host sees it without a display: platform type, size, scale, and the
// refusals of attached().

#include "vst3_module.hpp"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

namespace hummerlin::tests {
namespace {

TEST(Vst3View, SizeScaleAndRefusals) {
    Plugin p;
    IPlugView* view = p.controller->createView("editor");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->isPlatformTypeSupported(PLATFORM_TYPE), kResultOk);
    EXPECT_EQ(view->isPlatformTypeSupported(FOREIGN_PLATFORM_TYPE), kResultFalse);
    EXPECT_EQ(view->isPlatformTypeSupported(nullptr), kResultFalse);

    ViewRect r;
    ASSERT_EQ(view->getSize(&r), kResultOk);
    EXPECT_EQ(r.getWidth(), 460);
    EXPECT_EQ(r.getHeight(), 660);
    EXPECT_EQ(view->getSize(nullptr), kInvalidArgument);
    EXPECT_EQ(view->canResize(), kResultFalse);
    ViewRect tiny(0, 0, 0, 10);
    EXPECT_EQ(view->checkSizeConstraint(&tiny), kResultFalse);
    EXPECT_EQ(view->checkSizeConstraint(&r), kResultOk);
    EXPECT_EQ(view->checkSizeConstraint(nullptr), kInvalidArgument);
    EXPECT_EQ(view->onWheel(1.0f), kNotImplemented);
    EXPECT_EQ(view->onKeyDown('a', 0, 0), kNotImplemented);
    EXPECT_EQ(view->onKeyUp('a', 0, 0), kNotImplemented);

    void* obj = nullptr;
    ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport_iid, &obj), kResultOk);
    auto* scale = static_cast<IPlugViewContentScaleSupport*>(obj);
    EXPECT_EQ(scale->setContentScaleFactor(1.5f), kResultOk);
    ASSERT_EQ(view->getSize(&r), kResultOk);
    EXPECT_EQ(r.getWidth(), 690);
    EXPECT_EQ(r.getHeight(), 990);
    EXPECT_EQ(scale->setContentScaleFactor(0.0f), kInvalidArgument);
    scale->release();

    // A new view starts at scale 1 again.
    IPlugView* second = p.controller->createView(nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->getSize(&r), kResultOk);
    EXPECT_EQ(r.getWidth(), 460);
    EXPECT_EQ(second->release(), 0u);

    // attached(): the wrong type, no parent, and a frame without the Linux run loop (on
    // Windows: a parent that is no window).
    void* parent = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(view->attached(parent, FOREIGN_PLATFORM_TYPE), kInvalidArgument);
    EXPECT_EQ(view->attached(nullptr, PLATFORM_TYPE), kInvalidArgument);
    PlugFrame frame(false);
    EXPECT_EQ(view->setFrame(&frame), kResultOk);
    EXPECT_EQ(frame.refs, 2) << "the view holds the frame";
    EXPECT_EQ(view->attached(parent, PLATFORM_TYPE), kResultFalse);
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(view->setFrame(nullptr), kResultOk);
    EXPECT_EQ(frame.refs, 1);
    EXPECT_EQ(view->release(), 0u);
}

} // namespace
} // namespace hummerlin::tests
