#pragma once
// The module's class factory: one class, described through all three factory versions, and
// the creation of instances. GetPluginFactory makes a new one on every call.

#include "host/vst3/ref_count.hpp"

#include "pluginterfaces/base/ipluginbase.h"

namespace hummerlin::host::vst3 {

class Factory final : public Steinberg::IPluginFactory3 {
public:
    using tresult = Steinberg::tresult;
    using int32 = Steinberg::int32;
    using uint32 = Steinberg::uint32;

    tresult PLUGIN_API queryInterface(const Steinberg::TUID interface_id, void** obj) override;
    uint32 PLUGIN_API addRef() override;
    uint32 PLUGIN_API release() override;

    tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) override;
    int32 PLUGIN_API countClasses() override;
    tresult PLUGIN_API getClassInfo(int32 index, Steinberg::PClassInfo* info) override;
    tresult PLUGIN_API createInstance(Steinberg::FIDString cid, Steinberg::FIDString iid,
                                      void** obj) override;
    tresult PLUGIN_API getClassInfo2(int32 index, Steinberg::PClassInfo2* info) override;
    tresult PLUGIN_API getClassInfoUnicode(int32 index, Steinberg::PClassInfoW* info) override;
    tresult PLUGIN_API setHostContext(Steinberg::FUnknown* context) override;

private:
    ~Factory() = default;
    RefCount refs_;
};

} // namespace hummerlin::host::vst3
