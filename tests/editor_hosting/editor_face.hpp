#pragma once
// The host's side of one instance's editor, whatever the format, for what must hold through
// both faces alike: the run loop it registers, the sizes, what it draws, the host's changes, the
// processed level it shows, the edits the host receives and the size a loaded state asks for.
// Each face's test program defines make_editor_face; the checks that only one format has stay
// in that face's own tests.

#include "editor_look.hpp"

#include "lib/parameter_specs.hpp"

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace hummerlin::tests::hosting {

/// What of the host's run loop the editor holds.
struct RunLoopUse {
    std::size_t timers = 0;
    std::size_t fd_watches = 0;
    friend bool operator==(const RunLoopUse&, const RunLoopUse&) = default;
};

/// One edit the host received from the editor, in normalised values whatever the format.
struct HostEdit {
    enum class Kind { Begin, Value, End };
    Kind kind;
    lib::ParamIndex param;
    double value = 0.0; // 0 for begin and end
    friend bool operator==(const HostEdit&, const HostEdit&) = default;
    friend void PrintTo(const HostEdit& e, std::ostream* os) {
        static constexpr const char* KINDS[] = {"begin", "value", "end"};
        *os << KINDS[static_cast<int>(e.kind)] << ' ' << lib::spec_of(e.param).id << ' ' << e.value;
    }
};

/// Begin, value and end on `p`: one click's or one key's worth.
inline std::vector<HostEdit> one_gesture(lib::ParamIndex p, double value) {
    return {
        {HostEdit::Kind::Begin, p}, {HostEdit::Kind::Value, p, value}, {HostEdit::Kind::End, p}};
}

/// The editor sizes the plug-in asked the host for: how many times, and the last one.
struct ResizeAsks {
    std::size_t count = 0;
    std::pair<int, int> last{0, 0};
    friend bool operator==(const ResizeAsks&, const ResizeAsks&) = default;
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
    /// The plug-in's normalised value of `p`, as the host reads it.
    virtual double value(lib::ParamIndex p) const = 0;
    /// The edits the host has received since the last call. CLAP hands them over in a params
    /// flush, or, while processing, in the blocks' output events; VST3 reports them to the
    /// component handler as they happen.
    virtual std::vector<HostEdit> take_edits() = 0;
    /// Activates the processor, as a host does before its first block.
    virtual void activate() = 0;
    /// `in` through the processor as one mono block, carrying the edits the host received
    /// since the last block back to the processor where the format leaves that to the host.
    virtual void process(const std::vector<float>& in) = 0;
    /// The saved state document, and a document loaded; false when refused.
    virtual std::string save() const = 0;
    virtual bool load(const std::string& document) = 0;
    virtual ResizeAsks resize_asks() const = 0;
};

std::unique_ptr<EditorFace> make_editor_face();

} // namespace hummerlin::tests::hosting
