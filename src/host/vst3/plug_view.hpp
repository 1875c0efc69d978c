#pragma once
// The editor view a VST3 host embeds. It opens the instance's editor window inside the host's
// window at a fixed size (the editor's logical size times the view's scale factor) and, on
// Linux, drives the window from the host's run loop: a timer for frames and a watch on the
// window system connection. Main/GUI thread only.

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include "host/vst3/ref_count.hpp"

namespace hummerlin::host::vst3 {

class Instance;

class PlugView final : public Steinberg::IPlugView,
                       public Steinberg::IPlugViewContentScaleSupport
#if SMTG_OS_LINUX
    ,
                       public Steinberg::Linux::ITimerHandler,
                       public Steinberg::Linux::IEventHandler
#endif
{
public:
    using tresult = Steinberg::tresult;
    using uint32 = Steinberg::uint32;

    /// Holds a reference to the instance for as long as the view lives.
    explicit PlugView(Instance& instance) noexcept;
    PlugView(const PlugView&) = delete;
    PlugView& operator=(const PlugView&) = delete;

    tresult PLUGIN_API queryInterface(const Steinberg::TUID interface_id, void** obj) override;
    uint32 PLUGIN_API addRef() override;
    uint32 PLUGIN_API release() override;

    tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
    tresult PLUGIN_API removed() override;
    tresult PLUGIN_API onWheel(float distance) override;
    tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 key_code,
                                 Steinberg::int16 modifiers) override;
    tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 key_code,
                               Steinberg::int16 modifiers) override;
    tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
    tresult PLUGIN_API onSize(Steinberg::ViewRect* new_size) override;
    tresult PLUGIN_API onFocus(Steinberg::TBool state) override;
    tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
    tresult PLUGIN_API canResize() override;
    tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

    /// Refused while the window is open; the factor applies from the next opening.
    tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

#if SMTG_OS_LINUX
    void PLUGIN_API onTimer() override;
    void PLUGIN_API onFDIsSet(Steinberg::Linux::FileDescriptor fd) override;
#endif

    /// Asks the host, through the frame, to fit the open window to the current size.
    void request_resize();

private:
    ~PlugView();
    Steinberg::ViewRect current_rect() const noexcept;
    void close_window() noexcept;

    RefCount refs_;
    Instance& instance_;
    Steinberg::IPlugFrame* frame_ = nullptr; // a reference is held
#if SMTG_OS_LINUX
    Steinberg::Linux::IRunLoop* run_loop_ = nullptr; // held while the window is open
#endif
    float scale_ = 1.0f;
    bool open_ = false;
};

} // namespace hummerlin::host::vst3
