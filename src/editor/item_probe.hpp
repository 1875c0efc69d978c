#pragma once
// Optional record of where the editor placed its named items in the last frame, for tests and
// tools that need to point at a control. Installed per ImGui context through io.UserData;
// nothing is recorded when none is installed.

#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hummerlin::editor {

struct ProbedItem {
    std::string name;
    ImVec2 min;
    ImVec2 max;
};

class ItemProbe {
public:
    /// Installs this probe on the current ImGui context (null uninstalls).
    static void install(ItemProbe* probe);
    /// Records an item if a probe is installed on the current context.
    static void record(std::string_view kind, std::string_view name, ImVec2 min, ImVec2 max);

    void clear() { items_.clear(); }
    const std::vector<ProbedItem>& items() const noexcept { return items_; }
    /// The last item recorded as "kind:name".
    std::optional<ProbedItem> find(std::string_view key) const;

private:
    std::vector<ProbedItem> items_;
};

} // namespace hummerlin::editor
