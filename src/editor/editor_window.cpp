/*
 * Ties a platform child window, an ImGui session and a GL renderer into one editor that runs only
 * when called. Opening builds them in that order, since the renderer needs both the window's GL
 * context and the session's font atlas. Each frame takes the waiting pointer events, lets the
 * session build draw data, then renders and presents it with the window's context current. The
 * previous GL context is put back after each such stretch.
 */
#include "editor/editor_window.hpp"

#include "editor/gl_renderer.hpp"
#include "editor/platform_window.hpp"

#include "lib/param_values.hpp"

#include <imgui.h>

namespace hummerlin::editor {

PhysicalSize physical_size(lib::EditorSize logical, float scale_factor) noexcept {
    return {lib::physical_length(logical.width, scale_factor),
            lib::physical_length(logical.height, scale_factor)};
}

std::unique_ptr<EditorWindow> EditorWindow::open(const WindowConfig& config,
                                                 std::shared_ptr<const lib::ParameterSet> params,
                                                 std::shared_ptr<const lib::MeterState> meter,
                                                 std::shared_ptr<lib::EditorState> editor_state,
                                                 lib::ParameterGestures& gestures) {
    // Written as a negated comparison so that a NaN scale is refused along with zero and negative
    // ones; handle_events divides by it.
    if (!params || !meter || !editor_state || !(config.scale_factor > 0.0f)) {
        return nullptr;
    }
    const PhysicalSize size = physical_size(config.logical_size, config.scale_factor);
    // From here an early return runs the destructor on a half-built window, so the destructor
    // checks each member for null.
    std::unique_ptr<EditorWindow> window(new EditorWindow());
    window->platform_ = create_platform_window(config.parent, size.width, size.height);
    if (!window->platform_) {
        return nullptr;
    }
    window->size_ = size;
    const std::span<const char* const> paths = config.typeface_paths.empty()
                                                   ? std::span<const char* const>(TYPEFACE_PATHS)
                                                   : config.typeface_paths;
    window->session_ = std::make_unique<EditorSession>(std::move(params), std::move(meter),
                                                       gestures, config.logical_size,
                                                       config.scale_factor, paths, config.texts);
    if (!window->platform_->make_current()) {
        return nullptr;
    }
    {
        // GetIO reads the current ImGui context, so the session's must be current here; the scope
        // also puts the old one back on the early return.
        ContextScope scope(window->session_->context());
        window->renderer_ =
            GlRenderer::create(window->platform_->proc_loader(), *ImGui::GetIO().Fonts);
        if (!window->renderer_) {
            window->platform_->restore_current();
            return nullptr;
        }
    }
    window->platform_->restore_current();
    window->editor_state_ = std::move(editor_state);
    // Set only once nothing can fail any more: a failed open leaves editor_state_ null, and the
    // destructor then doesn't touch the flag.
    window->editor_state_->set_open(true);
    window->last_frame_ = std::chrono::steady_clock::now();
    // The object stays at this heap address when the unique_ptr is moved, so the callbacks can
    // hold a raw pointer until the destructor clears them.
    EditorWindow* self = window.get();
    window->platform_->set_frame_callback([self](std::vector<std::uint8_t>* pixels) {
        if (pixels != nullptr) {
            *pixels = self->capture();
        } else {
            self->tick();
        }
    });
    window->platform_->set_keyboard(
        {[self](const KeyEvent& key) { return self->session_->press_key(key); },
         [self] { self->session_->keyboard_lost(); }});
    return window;
}

EditorWindow::~EditorWindow() {
    // Callbacks go first, so that no frame or key reaches members being torn down.
    if (platform_) {
        platform_->set_frame_callback(nullptr);
        platform_->set_keyboard({});
    }
    if (session_) {
        session_->end_gestures();
    }
    // Deleting GL objects needs their context. If it can't be made current, renderer_ stays set
    // and the next block drops it without GL calls.
    if (renderer_ && platform_ && platform_->make_current()) {
        renderer_.reset();
        platform_->restore_current();
    }
    if (renderer_) {
        renderer_->abandon(); // the GL objects die with the context
        renderer_.reset();
    }
    session_.reset();
    platform_.reset();
    if (editor_state_) {
        editor_state_->set_open(false);
    }
}

int EditorWindow::event_fd() const noexcept {
    return platform_->event_fd();
}

std::uintptr_t EditorWindow::native_window() const noexcept {
    return platform_->native_handle();
}

void EditorWindow::handle_events() {
    events_.clear();
    platform_->poll_events(events_);
    const float scale = session_->scale_factor();
    for (PointerEvent e : events_) {
        // Physical to logical pixels: at scale 1.5, x = 300 becomes 200.
        e.x /= scale;
        e.y /= scale;
        session_->queue(e);
    }
}

bool EditorWindow::draw(bool keep_pixels, std::vector<std::uint8_t>* pixels) {
    handle_events();
    const auto now = std::chrono::steady_clock::now();
    const float dt = std::chrono::duration<float>(now - last_frame_).count();
    last_frame_ = now;
    ImDrawData* data = session_->run_frames(dt);
    // On failure the queued input is already used and the clock has moved on, so the next frame
    // doesn't repeat either.
    if (data == nullptr || !platform_->make_current()) {
        return false;
    }
    renderer_->render(*data, size_.width, size_.height);
    // Read before presenting, because a buffer swap can leave the back buffer undefined. Four
    // bytes per pixel: 800 x 600 needs 1,920,000.
    if (keep_pixels && pixels != nullptr) {
        pixels->resize(static_cast<std::size_t>(size_.width) * size_.height * 4);
        renderer_->read_pixels(size_.width, size_.height, pixels->data());
    }
    platform_->present();
    platform_->restore_current();
    return true;
}

void EditorWindow::tick() {
    draw(false, nullptr);
}

// This is a real frame: it uses up input, advances the clock and presents. The result is empty
// when drawing fails.
std::vector<std::uint8_t> EditorWindow::capture() {
    std::vector<std::uint8_t> pixels;
    if (!draw(true, &pixels)) {
        pixels.clear();
    }
    return pixels;
}

} // namespace hummerlin::editor
