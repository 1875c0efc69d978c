#pragma once
// The two callbacks a window shell runs for the editor, on the thread that owns the window.

#include "editor/fonts.hpp"
#include "editor/panel_texts.hpp"

#include "lib/meter_state.hpp"
#include "lib/parameter_gestures.hpp"
#include "lib/parameter_set.hpp"

#include <span>

namespace hummerlin::editor {

/// Once per opening, before the first frame, on the current ImGui context: the stock light
/// scheme, then the typeface baked at every text size for `scale_factor` physical pixels per
/// logical pixel. Reads the typeface file anew each time.
void setup_editor(FontSet& fonts, float scale_factor,
                  std::span<const char* const> typeface_paths = TYPEFACE_PATHS);

/// Once per frame, between ImGui::NewFrame() and ImGui::Render(): one borderless, unpadded
/// panel filling the display with the editor's contents.
void draw_editor(const FontSet& fonts, const lib::ParameterSet& params,
                 const lib::MeterState& meter, lib::ParameterGestures& gestures,
                 const PanelTexts& texts = PLUGIN_TEXTS);

} // namespace hummerlin::editor
