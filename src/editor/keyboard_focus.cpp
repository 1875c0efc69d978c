/*
 * Splits keyboard handling between key arrival and frame drawing. `press` judges a key against the
 * controls of the last finished frame, then either moves the focus at once or queues an action.
 * Each frame runs `begin_frame`, `item` for the controls in drawing order, then `end_frame`, which
 * makes the newly drawn list the order for later keys.
 */
#include "editor/keyboard_focus.hpp"

#include <algorithm>

namespace hummerlin::editor {

const KeyboardFocus::Entry* KeyboardFocus::focused_entry() const noexcept {
    if (focused_ == 0) {
        return nullptr;
    }
    // A focused control that was not drawn last frame gives null, so Tab restarts at an end of the
    // order.
    const auto it = std::find_if(order_.begin(), order_.end(),
                                 [this](const Entry& e) { return e.id == focused_; });
    return it == order_.end() ? nullptr : &*it;
}

bool KeyboardFocus::press(const KeyEvent& key) {
    switch (key.key) {
    case Key::Tab: {
        if (order_.empty()) {
            return false;
        }
        const Entry* at = focused_entry();
        const auto n = static_cast<std::ptrdiff_t>(order_.size());
        std::ptrdiff_t next = 0;
        if (at == nullptr) {
            next = key.shift ? n - 1 : 0;
        } else {
            const std::ptrdiff_t i = at - order_.data();
            // C++ remainders keep the dividend's sign, hence the second wrap: with 3 controls,
            // Shift+Tab from 0 gives -1, then 2.
            next = ((key.shift ? i - 1 : i + 1) % n + n) % n;
        }
        focused_ = order_[static_cast<std::size_t>(next)].id;
        show_ = true;
        return true;
    }
    case Key::Space:
    case Key::Return: {
        const Entry* at = focused_entry();
        if (at == nullptr || at->kind != FocusKind::Chip) {
            return false;
        }
        // The id is stored with the press, so a Tab arriving before the frame cannot redirect it.
        pending_.push_back({at->id, true, 0});
        show_ = true;
        return true;
    }
    case Key::Left:
    case Key::Right:
    case Key::Up:
    case Key::Down: {
        const Entry* at = focused_entry();
        if (at == nullptr || at->kind != FocusKind::Slider) {
            return false;
        }
        const bool up = key.key == Key::Right || key.key == Key::Up;
        pending_.push_back({at->id, false, up ? 1 : -1});
        show_ = true;
        return true;
    }
    }
    return false;
}

void KeyboardFocus::begin_frame() {
    now_ = {};
    if (!pending_.empty()) {
        now_ = pending_.front();
        pending_.pop_front();
    }
    drawing_.clear();
    taken_by_pointer_ = false;
}

FocusInput KeyboardFocus::item(ImGuiID id, FocusKind kind, bool pressed) {
    drawing_.push_back({id, kind});
    if (pressed) {
        focused_ = id;
        show_ = false;
        taken_by_pointer_ = true;
    }
    FocusInput in;
    in.focused = id == focused_;
    in.show_focus = in.focused && show_;
    if (now_.id == id) {
        in.activated = now_.activate && kind == FocusKind::Chip;
        in.steps = kind == FocusKind::Slider ? now_.steps : 0;
    }
    return in;
}

void KeyboardFocus::end_frame(bool pointer_pressed) {
    // Only after the controls have reported is it known that none took the pointer press.
    if (pointer_pressed && !taken_by_pointer_) {
        focused_ = 0;
        show_ = false;
    }
    order_.swap(drawing_);
    // A press whose control was not drawn is dropped here.
    now_ = {};
}

KeyboardFocus::FrameScope::FrameScope(KeyboardFocus& focus) : previous_(current_) {
    current_ = &focus;
}

KeyboardFocus::FrameScope::~FrameScope() {
    current_ = previous_;
}

} // namespace hummerlin::editor
