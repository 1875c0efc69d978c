/*
 * Finds the current context's probe through io.UserData and appends named rectangles to its list,
 * so drawing code can report items without holding a probe; look-ups then read that list newest
 * first.
 */
#include "editor/item_probe.hpp"

namespace hummerlin::editor {

void ItemProbe::install(ItemProbe* probe) {
    ImGui::GetIO().UserData = probe;
}

void ItemProbe::record(std::string_view kind, std::string_view name, ImVec2 min, ImVec2 max) {
    if (ImGui::GetCurrentContext() == nullptr) {
        return;
    }
    auto* probe = static_cast<ItemProbe*>(ImGui::GetIO().UserData);
    if (probe == nullptr) {
        return;
    }
    std::string key(kind);
    key += ':';
    key += name;
    probe->items_.push_back({std::move(key), min, max});
}

std::optional<ProbedItem> ItemProbe::find(std::string_view key) const {
    // Duplicate keys are kept, so the latest wins.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if (it->name == key) {
            return *it;
        }
    }
    return std::nullopt;
}

} // namespace hummerlin::editor
