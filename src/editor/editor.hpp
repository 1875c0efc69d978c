#pragma once
// Editor: the plug-in instance's editor object, made once with the instance by create_editor.
// It holds shared handles to the ParameterSet, the MeterState and the persisted EditorState,
// never the processor. All of it runs on the host's GUI thread; see editor_window.hpp for how
// a host drives an open window.
//
// Four types stand between a host and the panel, each adding one thing:
//   host::EditorBridge (src/host)  what the faces call, free of any toolkit, so the plug-in
//                                  also builds without an editor (editor_bridge_none.cpp);
//   Editor (here)                  lives as long as the instance: the persisted size, the
//                                  scale factor for the next opening, at most one window;
//   EditorWindow                   one opening: the platform window embedded in the host's,
//                                  its GL context and renderer, driven by the host's run loop;
//   EditorSession                  the window's contents without the window: ImGui context,
//                                  fonts, pending input and gestures, one frame at a time
//                                  (what the headless tests and screenshots drive).

#include "editor/editor_window.hpp"

#include "lib/editor_state.hpp"
#include "lib/meter_state.hpp"
#include "lib/parameter_gestures.hpp"
#include "lib/parameter_set.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace hummerlin::editor {

class Editor {
public:
    Editor(std::shared_ptr<const lib::ParameterSet> params,
           std::shared_ptr<const lib::MeterState> meter,
           std::shared_ptr<lib::EditorState> editor_state);

    /// Window size in logical pixels: the persisted size (this editor never changes it), or
    /// the default when that is outside the usable range or, at the current scale factor,
    /// larger than the screen.
    lib::EditorSize size() const noexcept;

    /// Physical pixels per logical pixel for the next opening. Refused (false, nothing
    /// stored) while the window is open, and for a factor that is not finite and positive.
    bool set_scale_factor(float factor) noexcept;
    float scale_factor() const noexcept { return scale_factor_; }

    /// The host-side size: size() times the scale factor, rounded half away from zero.
    PhysicalSize physical_size() const noexcept {
        return editor::physical_size(size(), scale_factor_);
    }

    bool is_open() const noexcept { return editor_state_->is_open(); }

    /// Opens the window as a child of `parent` (X11: a Window id) at physical_size(), runs the
    /// set-up and sets the open flag. Null while a window is already open or when the window
    /// cannot be made. `gestures` must outlive the returned window, whose release closes it.
    std::unique_ptr<EditorWindow> open(std::uintptr_t parent, lib::ParameterGestures& gestures);

    /// What the header and footer say of where the editor runs (the plug-in's by default), for
    /// the next opening.
    void set_panel_texts(const PanelTexts& texts) noexcept { texts_ = texts; }

    /// Typeface files to try instead of the standard ones (tools and tests).
    void set_typeface_paths(std::span<const char* const> paths) noexcept {
        typeface_paths_ = paths;
    }

private:
    std::shared_ptr<const lib::ParameterSet> params_;
    std::shared_ptr<const lib::MeterState> meter_;
    std::shared_ptr<lib::EditorState> editor_state_;
    float scale_factor_ = 1.0f;
    // The screen's size, asked for once, when a size other than the default needs checking.
    mutable bool screen_asked_ = false;
    mutable std::optional<PhysicalSize> screen_;
    std::span<const char* const> typeface_paths_;
    PanelTexts texts_ = PLUGIN_TEXTS;
};

/// The editor of one plug-in instance; its EditorState is the ParameterSet's.
std::unique_ptr<Editor> create_editor(std::shared_ptr<const lib::ParameterSet> params,
                                      std::shared_ptr<const lib::MeterState> meter);

} // namespace hummerlin::editor
