#pragma once
// The host's side of one instance's editor, whatever the format, for what must hold through
// both faces alike: the run loop it registers, the sizes, what it draws, the host's changes and
// the processed level it shows. Each face's test program defines make_editor_face; the checks
// that only one format has stay in that face's own tests.

#include "host_window.hpp"

#include "lib/parameter_specs.hpp"

#include <memory>
#include <utility>
#include <vector>

namespace hummerlin::tests::hosting {

/// What of the host's run loop the editor holds.
struct RunLoopUse {
    std::size_t timers = 0;
    std::size_t fd_watches = 0;
    friend bool operator==(const RunLoopUse&, const RunLoopUse&) = default;
};

class EditorFace {
public:
    virtual ~EditorFace() = default;
    /// Opens the editor into `parent`; false when the plug-in refuses.
    virtual bool open(Window parent) = 0;
    virtual void close() = 0;
    virtual RunLoopHooks hooks() const = 0;
    virtual RunLoopUse run_loop_use() const = 0;
    /// The editor's scale, set before it opens; false when refused.
    virtual bool set_scale(double factor) = 0;
    /// The editor size the plug-in reports.
    virtual std::pair<int, int> size() const = 0;
    /// A value changed from the host's side (CLAP: a params flush; VST3: the edit controller).
    virtual void host_set(lib::ParamIndex p, double normalized) = 0;
    /// Activates the processor, as a host does before its first block.
    virtual void activate() = 0;
    /// `in` through the processor as one mono block.
    virtual void process(const std::vector<float>& in) = 0;
};

std::unique_ptr<EditorFace> make_editor_face();

} // namespace hummerlin::tests::hosting
