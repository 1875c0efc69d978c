#pragma once
// The largest window the display can show. A saved editor size may come from another screen or
// another machine; one the screen cannot hold at the current scale opens at the default instead.

#include "editor/editor_window.hpp"

#include <optional>

namespace hummerlin::editor {

/// The default X screen's size (X11) or the primary monitor's work area (Windows), in physical
/// pixels; nothing when no display can be reached. Each platform's window shell defines it.
std::optional<PhysicalSize> screen_limit() noexcept;

} // namespace hummerlin::editor
