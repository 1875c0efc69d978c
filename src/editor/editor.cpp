/*
 * Works out the size the plug-in's editor opens at and lets one window be open at a time.
 * create_editor ties the editor to its parameter set's own EditorState, whose open flag makes both
 * open() and set_scale_factor() refuse. The scale factor must therefore be set before open(),
 * which puts it and size() into the window's config.
 */
#include "editor/editor.hpp"

#include "editor/screen_limit.hpp"

#include <cmath>

namespace hummerlin::editor {

// A null editor_state is replaced by a fresh one, because size() and is_open() dereference it
// without a check.
Editor::Editor(std::shared_ptr<const lib::ParameterSet> params,
               std::shared_ptr<const lib::MeterState> meter,
               std::shared_ptr<lib::EditorState> editor_state)
    : params_(std::move(params)), meter_(std::move(meter)),
      editor_state_(editor_state ? std::move(editor_state) : std::make_shared<lib::EditorState>()) {
}

lib::EditorSize Editor::size() const noexcept {
    constexpr lib::EditorSize fallback = lib::EditorState::DEFAULT_SIZE;
    const lib::EditorSize saved = editor_state_->size();
    if (saved == fallback) {
        return saved; // always allowed: no need to ask the display
    }
    if (!lib::is_usable_editor_size(saved)) {
        return fallback;
    }
    // Asked once only: an empty answer is kept too, and the saved size then skips the screen
    // comparison.
    if (!screen_asked_) {
        screen_ = screen_limit();
        screen_asked_ = true;
    }
    const PhysicalSize wanted = editor::physical_size(saved, scale_factor_);
    // At factor 2 a saved 800x600 needs 1600x1200, too tall for a 1920x1080 screen, so the default
    // is returned.
    if (screen_ && (wanted.width > screen_->width || wanted.height > screen_->height)) {
        return fallback;
    }
    return saved;
}

bool Editor::set_scale_factor(float factor) noexcept {
    if (is_open() || !std::isfinite(factor) || !(factor > 0.0f)) {
        return false;
    }
    scale_factor_ = factor;
    return true;
}

std::unique_ptr<EditorWindow> Editor::open(std::uintptr_t parent,
                                           lib::ParameterGestures& gestures) {
    if (is_open() || !params_ || !meter_) {
        return nullptr;
    }
    WindowConfig config;
    config.parent = parent;
    config.logical_size = size();
    config.scale_factor = scale_factor_;
    config.typeface_paths = typeface_paths_;
    config.texts = texts_;
    return EditorWindow::open(config, params_, meter_, editor_state_, gestures);
}

std::unique_ptr<Editor> create_editor(std::shared_ptr<const lib::ParameterSet> params,
                                      std::shared_ptr<const lib::MeterState> meter) {
    if (!params || !meter) {
        return nullptr;
    }
    // Fetched first, since params is given away on the next line.
    std::shared_ptr<lib::EditorState> state = params->editor_state();
    return std::make_unique<Editor>(std::move(params), std::move(meter), std::move(state));
}

} // namespace hummerlin::editor
