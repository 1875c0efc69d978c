#pragma once
// The header's logo: a fish facing left, drawn from fixed coordinates every frame.

#include <imgui.h>

#include <array>

namespace hummerlin::editor {

inline constexpr std::size_t FISH_OUTLINE_POINTS = 49;

/// The body outline in logo coordinates: the nose, then 12 points of each of the four cubic
/// segments; the last point coincides with the first.
std::array<ImVec2, FISH_OUTLINE_POINTS> fish_body_outline();

/// Paints the fish with every coordinate and radius multiplied by `scale` around `origin`.
void fish_logo(ImDrawList& painter, ImVec2 origin, float scale);

} // namespace hummerlin::editor
