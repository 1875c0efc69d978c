#include "editor/editor_frame.hpp"

#include "editor/painting.hpp"
#include "editor/panel.hpp"

#include <imgui.h>

namespace hummerlin::editor {

void setup_editor(FontSet& fonts, float scale_factor, std::span<const char* const> typeface_paths) {
    ImGui::StyleColorsLight();
    ImGuiIO& io = ImGui::GetIO();
    fonts.build(*io.Fonts, scale_factor, typeface_paths);
    // Fonts are baked at physical sizes; layout stays in logical pixels.
    const float scale = scale_factor > 0.0f ? scale_factor : 1.0f;
    io.FontGlobalScale = 1.0f / scale;
    io.FontDefault = fonts.font(TextStyle::Subtitle);
}

void draw_editor(const FontSet& fonts, const lib::ParameterSet& params,
                 const lib::MeterState& meter, lib::ParameterGestures& gestures,
                 const PanelTexts& texts) {
    const ImGuiIO& io = ImGui::GetIO();
    constexpr ImGuiWindowFlags PANEL_FLAGS =
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoBackground |
        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
        ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav;
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::Begin("##hummerlin", nullptr, PANEL_FLAGS);
    ImGui::PopStyleVar(3);
    sharpen_edges(*ImGui::GetWindowDrawList());
    draw_panel(fonts, params, meter, gestures, texts);
    ImGui::End();
    // The shell draws a frame on every tick of the host's timer, so no repaint request is
    // needed here.
}

} // namespace hummerlin::editor
