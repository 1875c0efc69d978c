// Built when the plug-in has no editor: hosts are told there is no window to open.
#include "host/editor_bridge.hpp"

namespace hummerlin::host {

std::unique_ptr<EditorBridge> make_editor_bridge(std::shared_ptr<lib::ParameterSet>,
                                                 std::shared_ptr<lib::MeterState>) {
    return nullptr;
}

} // namespace hummerlin::host
