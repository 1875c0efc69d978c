// IUnitInfo: one root unit that holds every parameter, and no program lists.

#include "host/vst3/instance.hpp"
#include "host/vst3/null_ref.hpp"
#include "host/vst3/text_fields.hpp"

namespace hummerlin::host::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Bounds the index getUnitInfo accepts: with a count of 1, only index 0 is valid.
int32 PLUGIN_API Instance::getUnitCount() {
    return 1;
}

// Both arguments are checked before the first write, so a refused call leaves the record
// untouched.
tresult PLUGIN_API Instance::getUnitInfo(int32 unit_index, UnitInfo& info) {
    if (unit_index != 0 || is_null_ref(info)) {
        return kInvalidArgument;
    }
    info.id = kRootUnitId;
    info.parentUnitId = kNoParentUnitId;
    copy_utf16(info.name, STRING128_UNITS, "Root");
    // Has to agree with getProgramListCount, which reports 0: an id here would point the host at a
    // list it cannot fetch.
    info.programListId = kNoProgramListId;
    return kResultOk;
}

int32 PLUGIN_API Instance::getProgramListCount() {
    return 0;
}

// With a list count of 0 no index or list id can be valid, so this and the other program queries
// refuse whatever they are given and write nothing to their outputs.
tresult PLUGIN_API Instance::getProgramListInfo(int32, ProgramListInfo&) {
    return kInvalidArgument;
}

tresult PLUGIN_API Instance::getProgramName(ProgramListID, int32, String128) {
    return kInvalidArgument;
}

tresult PLUGIN_API Instance::getProgramInfo(ProgramListID, int32, Vst::CString, String128) {
    return kInvalidArgument;
}

tresult PLUGIN_API Instance::hasProgramPitchNames(ProgramListID, int32) {
    return kInvalidArgument;
}

tresult PLUGIN_API Instance::getProgramPitchName(ProgramListID, int32, int16, String128) {
    return kInvalidArgument;
}

UnitID PLUGIN_API Instance::getSelectedUnit() {
    return kRootUnitId;
}

// The selection is fixed at the root unit, so getSelectedUnit gives the same answer after this
// call.
tresult PLUGIN_API Instance::selectUnit(UnitID) {
    return kResultFalse;
}

// The unit id is left unwritten; the result code tells the host not to read it.
tresult PLUGIN_API Instance::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID&) {
    return kResultFalse;
}

tresult PLUGIN_API Instance::setUnitProgramData(int32, int32, IBStream*) {
    return kInvalidArgument;
}

} // namespace hummerlin::host::vst3
