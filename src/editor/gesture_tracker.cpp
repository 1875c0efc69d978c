/*
 * Keeps one bit per parameter, set in begin_edit and cleared in end_edit, while passing each call
 * on to the host; end_all uses the bits to close what is left open.
 */
#include "editor/gesture_tracker.hpp"

namespace hummerlin::editor {
namespace {
std::size_t bit(lib::ParamIndex p) {
    return static_cast<std::size_t>(p);
}
} // namespace

void GestureTracker::begin_edit(lib::ParamIndex param) {
    open_.set(bit(param));
    host_.begin_edit(param);
}

void GestureTracker::set_normalized(lib::ParamIndex param, float normalized) {
    host_.set_normalized(param, normalized);
}

void GestureTracker::end_edit(lib::ParamIndex param) {
    open_.reset(bit(param));
    host_.end_edit(param);
}

bool GestureTracker::is_open(lib::ParamIndex param) const noexcept {
    return open_.test(bit(param));
}

// Each end_edit clears its own bit, so a second call sends nothing.
void GestureTracker::end_all() {
    for (std::size_t i = 0; i < lib::PARAM_COUNT; ++i) {
        if (open_.test(i)) {
            end_edit(static_cast<lib::ParamIndex>(i));
        }
    }
}

} // namespace hummerlin::editor
