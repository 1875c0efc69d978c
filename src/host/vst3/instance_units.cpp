// IUnitInfo: every parameter stands in the root unit, and there are no program lists.

#include "host/vst3/instance.hpp"

namespace hummerlin::host::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

int32 PLUGIN_API Instance::getUnitCount() {
    return 0;
}

tresult PLUGIN_API Instance::getUnitInfo(int32, UnitInfo&) {
    return kInvalidArgument;
}

int32 PLUGIN_API Instance::getProgramListCount() {
    return 0;
}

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

tresult PLUGIN_API Instance::selectUnit(UnitID) {
    return kResultFalse;
}

tresult PLUGIN_API Instance::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID&) {
    return kResultFalse;
}

tresult PLUGIN_API Instance::setUnitProgramData(int32, int32, IBStream*) {
    return kInvalidArgument;
}

} // namespace hummerlin::host::vst3
