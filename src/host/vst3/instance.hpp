/*
 * Presents one reference-counted object to the host under several VST3 interfaces that share a
 * single PluginCore. A host reaches each interface through queryInterface and ends the object's
 * life through release. Two small base classes separate the state calls that the component and the
 * controller would otherwise have in common. The view works through the plain accessors at the end
 * of the public part, and its edits travel through the gestures object to the host's component
 * handler.
 */
#pragma once
// One VST3 plug-in instance: the audio processor component and its edit controller in a single
// object, over the face-independent PluginCore. Every method translates a host call and
// nothing more. Host calls arrive on the main thread except process(), which the audio thread
// runs; the members say who touches them.

#include "host/editor_bridge.hpp"
#include "host/plugin_core.hpp"
#include "host/vst3/gestures.hpp"
#include "host/vst3/ref_count.hpp"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstnoteexpression.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <memory>

namespace hummerlin::host::vst3 {

// A pointer is all this header needs, while the view itself is constructed from an Instance, so
// the forward declaration keeps the view's full definition out of here.
class PlugView;

/// Room reserved in the output event queue: far more than a block ever produces.

/// IComponent and IEditController both declare setState/getState with one signature, yet the
/// component carries the state and the controller's pair does nothing. These two shims give
/// each interface's pair its own name, so one object can answer both differently.
class ComponentStateSlot : public Steinberg::Vst::IComponent {
public:
    // Marked final because a setState declared in Instance would override both interfaces'
    // versions at once. Change component_set_state instead.
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) final {
        return component_set_state(state);
    }
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) final {
        return component_get_state(state);
    }

protected:
    virtual Steinberg::tresult component_set_state(Steinberg::IBStream* state) = 0;
    virtual Steinberg::tresult component_get_state(Steinberg::IBStream* state) = 0;
};

// Counterpart of the shim above: a setState call made through an IEditController pointer ends in
// controller_set_state and does not touch the component's loading code.
class ControllerStateSlot : public Steinberg::Vst::IEditController {
public:
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) final {
        return controller_set_state(state);
    }
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) final {
        return controller_get_state(state);
    }

protected:
    virtual Steinberg::tresult controller_set_state(Steinberg::IBStream* state) = 0;
    virtual Steinberg::tresult controller_get_state(Steinberg::IBStream* state) = 0;
};

// Each base brings its own FUnknown, so converting an Instance pointer straight to FUnknown is
// ambiguous and has to go through a named base. The single overrides of queryInterface, addRef and
// release serve all of these bases, so references taken through different interfaces add up in one
// count.
class Instance final : public ComponentStateSlot,
                       public Steinberg::Vst::IAudioProcessor,
                       public ControllerStateSlot,
                       public Steinberg::Vst::IMidiMapping,
                       public Steinberg::Vst::INoteExpressionController,
                       public Steinberg::Vst::IProcessContextRequirements,
                       public Steinberg::Vst::IUnitInfo {
public:
    using tresult = Steinberg::tresult;
    using int16 = Steinberg::int16;
    using int32 = Steinberg::int32;
    using uint32 = Steinberg::uint32;
    using TUID = Steinberg::TUID;
    using TBool = Steinberg::TBool;
    using IBStream = Steinberg::IBStream;
    using ParamID = Steinberg::Vst::ParamID;
    using ParamValue = Steinberg::Vst::ParamValue;
    using MediaType = Steinberg::Vst::MediaType;
    using BusDirection = Steinberg::Vst::BusDirection;
    using String128 = Steinberg::Vst::String128;
    using ProgramListID = Steinberg::Vst::ProgramListID;
    using UnitID = Steinberg::Vst::UnitID;

    Instance();
    // The last release() runs `delete this`, so an instance that is given to a host must have been
    // created with new, not as a local or a member.
    ~Instance();
    // Copying is ruled out because gestures_ refers to the core_ of this very object, and hosts
    // hold interface pointers into it.
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    /// queryInterface for the interfaces the instance offers; kNoInterface otherwise.
    tresult PLUGIN_API queryInterface(const TUID interface_id, void** obj) override;
    uint32 PLUGIN_API addRef() override;
    // A caller must not use its pointer after this call unless it holds another reference, since
    // reaching zero destroys the object.
    uint32 PLUGIN_API release() override;

    // IPluginBase (shared by the component and the controller).
    tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    // One override answers for both the component and the controller, so a host that treats them
    // as two objects may call it twice. That does no harm, as neither initialize nor terminate
    // changes any state.
    tresult PLUGIN_API terminate() override;

    // IComponent
    tresult PLUGIN_API getControllerClassId(TUID class_id) override;
    tresult PLUGIN_API setIoMode(Steinberg::Vst::IoMode mode) override;
    int32 PLUGIN_API getBusCount(MediaType type, BusDirection dir) override;
    tresult PLUGIN_API getBusInfo(MediaType type, BusDirection dir, int32 index,
                                  Steinberg::Vst::BusInfo& bus) override;
    tresult PLUGIN_API getRoutingInfo(Steinberg::Vst::RoutingInfo& in_info,
                                      Steinberg::Vst::RoutingInfo& out_info) override;
    tresult PLUGIN_API activateBus(MediaType type, BusDirection dir, int32 index,
                                   TBool state) override;
    tresult PLUGIN_API setActive(TBool state) override;

    // IAudioProcessor
    tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, int32 num_ins,
                                          Steinberg::Vst::SpeakerArrangement* outputs,
                                          int32 num_outs) override;
    tresult PLUGIN_API getBusArrangement(BusDirection dir, int32 index,
                                         Steinberg::Vst::SpeakerArrangement& arr) override;
    tresult PLUGIN_API canProcessSampleSize(int32 symbolic_sample_size) override;
    uint32 PLUGIN_API getLatencySamples() override;
    // VST3 hosts call this while the component is inactive, so the sample rate and largest block
    // size are known before setActive turns it on.
    tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    tresult PLUGIN_API setProcessing(TBool state) override;
    // A VST3 host may call this with zero samples just to deliver parameter changes, so an empty
    // block is a normal case.
    tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
    uint32 PLUGIN_API getTailSamples() override;

    // IProcessContextRequirements
    uint32 PLUGIN_API getProcessContextRequirements() override;

    // IEditController
    tresult PLUGIN_API setComponentState(IBStream* state) override;
    // The count bounds the indices getParameterInfo accepts. The other parameter calls take a
    // ParamID, which is looked up in the parameter table and should not be assumed equal to the
    // index.
    int32 PLUGIN_API getParameterCount() override;
    tresult PLUGIN_API getParameterInfo(int32 index, Steinberg::Vst::ParameterInfo& info) override;
    tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue value_normalized,
                                             String128 string) override;
    tresult PLUGIN_API getParamValueByString(ParamID id, Steinberg::Vst::TChar* string,
                                             ParamValue& value_normalized) override;
    // VST3 expects this and plainParamToNormalized to undo each other. Normalized values run from
    // 0 to 1, plain ones in the parameter's own unit.
    ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue value_normalized) override;
    ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plain_value) override;
    ParamValue PLUGIN_API getParamNormalized(ParamID id) override;
    // In VST3 this is the host telling the controller about a value, so it must not be echoed back
    // through the component handler as a new edit.
    tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override;
    tresult PLUGIN_API setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

    // IMidiMapping
    tresult PLUGIN_API getMidiControllerAssignment(int32 bus_index, int16 channel,
                                                   Steinberg::Vst::CtrlNumber midi_controller,
                                                   ParamID& id) override;

    // INoteExpressionController
    int32 PLUGIN_API getNoteExpressionCount(int32 bus_index, int16 channel) override;
    tresult PLUGIN_API getNoteExpressionInfo(int32 bus_index, int16 channel,
                                             int32 note_expression_index,
                                             Steinberg::Vst::NoteExpressionTypeInfo& info) override;
    tresult PLUGIN_API getNoteExpressionStringByValue(
        int32 bus_index, int16 channel, Steinberg::Vst::NoteExpressionTypeID id,
        Steinberg::Vst::NoteExpressionValue value_normalized, String128 string) override;
    tresult PLUGIN_API getNoteExpressionValueByString(
        int32 bus_index, int16 channel, Steinberg::Vst::NoteExpressionTypeID id,
        const Steinberg::Vst::TChar* string,
        Steinberg::Vst::NoteExpressionValue& value_normalized) override;

    // IUnitInfo
    int32 PLUGIN_API getUnitCount() override;
    tresult PLUGIN_API getUnitInfo(int32 unit_index, Steinberg::Vst::UnitInfo& info) override;
    int32 PLUGIN_API getProgramListCount() override;
    tresult PLUGIN_API getProgramListInfo(int32 list_index,
                                          Steinberg::Vst::ProgramListInfo& info) override;
    tresult PLUGIN_API getProgramName(ProgramListID list_id, int32 program_index,
                                      String128 name) override;
    tresult PLUGIN_API getProgramInfo(ProgramListID list_id, int32 program_index,
                                      Steinberg::Vst::CString attribute_id,
                                      String128 attribute_value) override;
    tresult PLUGIN_API hasProgramPitchNames(ProgramListID list_id, int32 program_index) override;
    tresult PLUGIN_API getProgramPitchName(ProgramListID list_id, int32 program_index,
                                           int16 midi_pitch, String128 name) override;
    UnitID PLUGIN_API getSelectedUnit() override;
    tresult PLUGIN_API selectUnit(UnitID unit_id) override;
    tresult PLUGIN_API getUnitByBus(MediaType type, BusDirection dir, int32 bus_index,
                                    int32 channel, UnitID& unit_id) override;
    tresult PLUGIN_API setUnitProgramData(int32 list_or_unit_id, int32 program_index,
                                          IBStream* data) override;

    // For the view.
    PluginCore& core() noexcept { return core_; }
    // Ownership stays with the instance: callers must not delete the bridge or keep the pointer
    // beyond the instance's life.
    EditorBridge* editor() noexcept { return editor_.get(); }
    // Returned as the base type, so the editor enters through begin_edit, set_normalized and
    // end_edit, where bad indices and non-finite values are dropped before anything is sent to the
    // host.
    lib::ParameterGestures& gestures() noexcept { return gestures_; }
    /// The view whose window is open (not owned; the view clears it when it closes).
    void set_open_view(PlugView* view) noexcept { open_view_ = view; }
    // Null until a view registers itself, so check it before use.
    PlugView* open_view() const noexcept { return open_view_; }

protected:
    /// The stream's remaining bytes must be one state document.
    tresult component_set_state(IBStream* state) override;
    /// The document in one write.
    tresult component_get_state(IBStream* state) override;
    /// The state travels through the component; the controller keeps none of its own.
    tresult controller_set_state(IBStream* state) override;
    tresult controller_get_state(IBStream* state) override;

private:
    RefCount refs_;
    // Must stay above editor_ and gestures_. Members are built in declaration order and destroyed
    // in reverse, so the core exists before the bridge is made from its parameters and meter, and
    // outlives both.
    PluginCore core_;
    std::unique_ptr<EditorBridge> editor_; // main/GUI thread
    // Destroyed before the bridge and the core, which gives back the host's component handler
    // while both still exist.
    Gestures gestures_;                    // GUI thread
    // Holds no reference, so it neither keeps the view alive nor may be used once the view is
    // gone.
    PlugView* open_view_ = nullptr;        // main/GUI thread
};

} // namespace hummerlin::host::vst3
