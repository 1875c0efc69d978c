/*
 * Ties the host's view calls to the instance's editor bridge. A successful attached opens the
 * window and registers the view with the instance, so that a state load can reach request_resize;
 * close_window undoes both, whether called from removed or from the destructor. On Linux the frame
 * must be set before attached, because the run loop is obtained from it. The open_ flag gates the
 * timer, descriptor and resize paths, and current_rect supplies the size that getSize, onSize and
 * request_resize work with.
 */
#include "host/vst3/plug_view.hpp"

#include "host/editor_bridge.hpp"
#include "host/vst3/instance.hpp"
#include "host/vst3/interface_ids.hpp"

#include <cmath>
#include <cstring>

namespace hummerlin::host::vst3 {

using namespace Steinberg;

namespace {

#ifdef _WIN32
const FIDString PLATFORM_TYPE = kPlatformTypeHWND;
#else
const FIDString PLATFORM_TYPE = kPlatformTypeX11EmbedWindowID;
#endif

// The host may pass its own copy of the name, so the text is compared and not the pointer.
bool is_platform_type(FIDString type) noexcept {
    return type != nullptr && std::strcmp(type, PLATFORM_TYPE) == 0;
}

} // namespace

PlugView::PlugView(Instance& instance) noexcept : instance_(instance) {
    instance_.addRef();
}

// The instance is released last because close_window still calls into it.
PlugView::~PlugView() {
    close_window(); // a host that never called removed()
    setFrame(nullptr);
    instance_.release();
}

tresult PLUGIN_API PlugView::queryInterface(const TUID interface_id, void** obj) {
    if (obj == nullptr) {
        return kInvalidArgument;
    }
    void* found = nullptr;
    // FUnknown is answered through the IPlugView base, so each query for it yields the same
    // address. The other interfaces need their own casts, since each base has its own place within
    // the object.
    if (iid_equal(interface_id, FUnknown_iid) || iid_equal(interface_id, IPlugView_iid)) {
        found = static_cast<IPlugView*>(this);
    } else if (iid_equal(interface_id, IPlugViewContentScaleSupport_iid)) {
        found = static_cast<IPlugViewContentScaleSupport*>(this);
    }
#if SMTG_OS_LINUX
    else if (iid_equal(interface_id, Linux::ITimerHandler_iid)) {
        found = static_cast<Linux::ITimerHandler*>(this);
    } else if (iid_equal(interface_id, Linux::IEventHandler_iid)) {
        found = static_cast<Linux::IEventHandler*>(this);
    }
#endif
    *obj = found;
    if (found == nullptr) {
        return kNoInterface;
    }
    addRef();
    return kResultOk;
}

uint32 PLUGIN_API PlugView::addRef() {
    return refs_.add();
}

uint32 PLUGIN_API PlugView::release() {
    // Kept in a local because refs_ no longer exists after the delete.
    const uint32 left = refs_.drop();
    if (left == 0) {
        delete this;
    }
    return left;
}

tresult PLUGIN_API PlugView::isPlatformTypeSupported(FIDString type) {
    return is_platform_type(type) ? kResultOk : kResultFalse;
}

tresult PLUGIN_API PlugView::attached(void* parent, FIDString type) {
    if (open_) {
        return kResultFalse;
    }
    if (!is_platform_type(type) || parent == nullptr) {
        return kInvalidArgument;
    }
    EditorBridge* editor = instance_.editor();
    if (editor == nullptr || editor->is_open()) {
        return kResultFalse; // built without an editor, or another view shows it
    }
#if SMTG_OS_LINUX
    // Without the host's run loop the window could never be drawn.
    void* loop = nullptr;
    // A successful query hands over a counted reference. It is released below if the window fails
    // to open, otherwise in close_window.
    if (frame_ == nullptr || frame_->queryInterface(Linux::IRunLoop_iid, &loop) != kResultOk ||
        loop == nullptr) {
        return kResultFalse;
    }
    run_loop_ = static_cast<Linux::IRunLoop*>(loop);
#endif
    // Passed here as well because setContentScaleFactor skips the editor while another view has it
    // open.
    editor->set_scale_factor(scale_);
    bool opened = false;
    // An exception must not cross into the host, so it counts as a failed opening.
    try {
        opened = editor->open(reinterpret_cast<std::uintptr_t>(parent), instance_.gestures());
    } catch (...) {
        opened = false;
    }
    if (!opened) {
#if SMTG_OS_LINUX
        run_loop_->release();
        run_loop_ = nullptr;
#endif
        return kResultFalse;
    }
    open_ = true;
    instance_.set_open_view(this);
#if SMTG_OS_LINUX
    run_loop_->registerTimer(this, EDITOR_FRAME_MS);
    // A negative descriptor leaves nothing to watch; the timer then drives the editor alone.
    if (const int fd = editor->event_fd(); fd >= 0) {
        run_loop_->registerEventHandler(this, fd);
    }
#endif
    return kResultOk;
}

tresult PLUGIN_API PlugView::removed() {
    close_window();
    return kResultOk;
}

void PlugView::close_window() noexcept {
    // Makes a second call harmless, as when the destructor follows removed.
    if (!open_) {
        return;
    }
#if SMTG_OS_LINUX
    if (run_loop_ != nullptr) {
        // Both callbacks are withdrawn before the editor closes, while the run loop reference is
        // still held.
        run_loop_->unregisterTimer(this);
        run_loop_->unregisterEventHandler(this);
        run_loop_->release();
        run_loop_ = nullptr;
    }
#endif
    if (EditorBridge* editor = instance_.editor()) {
        editor->close();
    }
    open_ = false;
    // Another view's registration is left in place.
    if (instance_.open_view() == this) {
        instance_.set_open_view(nullptr);
    }
}

tresult PLUGIN_API PlugView::onWheel(float) {
    return kNotImplemented;
}

tresult PLUGIN_API PlugView::onKeyDown(char16, int16, int16) {
    return kNotImplemented;
}

tresult PLUGIN_API PlugView::onKeyUp(char16, int16, int16) {
    return kNotImplemented;
}

ViewRect PlugView::current_rect() const noexcept {
    const EditorBridge* editor = instance_.editor();
    // Without an editor the persisted size stands in. A logical 460 x 660 at scale 1.5 gives 690 x
    // 990.
    const lib::EditorSize logical = editor != nullptr
                                        ? editor->logical_size()
                                        : instance_.core().params().editor_state()->size();
    return ViewRect(0, 0, lib::physical_length(logical.width, scale_),
                    lib::physical_length(logical.height, scale_));
}

tresult PLUGIN_API PlugView::getSize(ViewRect* size) {
    if (size == nullptr) {
        return kInvalidArgument;
    }
    *size = current_rect();
    return kResultOk;
}

tresult PLUGIN_API PlugView::onSize(ViewRect* new_size) {
    if (new_size == nullptr) {
        return kInvalidArgument;
    }
    // The window has one size; a host that offers exactly it is told yes.
    const ViewRect r = current_rect();
    // Only the extents are compared; the rectangle's position does not matter.
    return new_size->getWidth() == r.getWidth() && new_size->getHeight() == r.getHeight()
               ? kResultOk
               : kResultFalse;
}

tresult PLUGIN_API PlugView::onFocus(TBool) {
    return kResultOk;
}

tresult PLUGIN_API PlugView::setFrame(IPlugFrame* frame) {
    // Referenced before the old frame is released, so setting the same frame again cannot drop its
    // last reference. Null only lets go of the old one, which the destructor relies on.
    if (frame != nullptr) {
        frame->addRef();
    }
    if (frame_ != nullptr) {
        frame_->release();
    }
    frame_ = frame;
    return kResultOk;
}

tresult PLUGIN_API PlugView::canResize() {
    return kResultFalse;
}

tresult PLUGIN_API PlugView::checkSizeConstraint(ViewRect* rect) {
    if (rect == nullptr) {
        return kInvalidArgument;
    }
    return rect->getWidth() >= 1 && rect->getHeight() >= 1 ? kResultOk : kResultFalse;
}

tresult PLUGIN_API PlugView::setContentScaleFactor(ScaleFactor factor) {
    // NaN would pass the comparison with zero, hence the separate finiteness test.
    if (!std::isfinite(factor) || factor <= 0.0f) {
        return kInvalidArgument;
    }
    if (open_) {
        return kResultFalse;
    }
    EditorBridge* editor = instance_.editor();
    // If the editor refuses the factor, scale_ keeps its old value and the reported size does not
    // change.
    if (editor != nullptr && !editor->is_open() && !editor->set_scale_factor(factor)) {
        return kResultFalse;
    }
    scale_ = factor;
    return kResultOk;
}

#if SMTG_OS_LINUX
void PLUGIN_API PlugView::onTimer() {
    // A tick that finds the window closed does nothing.
    if (EditorBridge* editor = instance_.editor(); open_ && editor != nullptr) {
        editor->on_timer();
    }
}

void PLUGIN_API PlugView::onFDIsSet(Linux::FileDescriptor) {
    if (EditorBridge* editor = instance_.editor(); open_ && editor != nullptr) {
        editor->on_fd_ready();
    }
}
#endif

void PlugView::request_resize() {
    if (!open_ || frame_ == nullptr) {
        return;
    }
    // The scale cannot change while the window is open, so only a new logical size alters this
    // rectangle.
    ViewRect r = current_rect();
    frame_->resizeView(this, &r);
}

} // namespace hummerlin::host::vst3
