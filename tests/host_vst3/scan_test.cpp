// What a host reads when it scans the module and creates instances, and the bus answers.

#include "hummerlin_version.hpp"
#include "vst3_module.hpp"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstnoteexpression.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <cstring>
#include <vector>

namespace hummerlin::tests {
namespace {

std::string cid_text(const TUID cid) {
    // A TUID is 16 raw bytes without a terminator, so the length is given; as a string, ids can be
    // compared and printed.
    return std::string(reinterpret_cast<const char*>(cid), 16);
}

TEST(Vst3Scan, FactoryInfoAndClassRecords) {
    IPluginFactory* factory = Vst3Module::get().new_factory();
    ASSERT_NE(factory, nullptr);
    IPluginFactory* second = Vst3Module::get().new_factory();
    EXPECT_NE(second, factory) << "every call hands out a factory of its own";
    // The caller owns the reference it is given, so one release must bring the count to 0 and end
    // this factory without touching the first.
    EXPECT_EQ(second->release(), 0u);

    PFactoryInfo info;
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "quillbarrowfern");
    EXPECT_EQ(std::strlen(info.url), 44u);
    EXPECT_STREQ(info.email, "");
    EXPECT_EQ(info.flags, 16);
    EXPECT_EQ(factory->getFactoryInfo(nullptr), kInvalidArgument);
    EXPECT_EQ(factory->countClasses(), 1);

    PClassInfo c1;
    ASSERT_EQ(factory->getClassInfo(0, &c1), kResultOk);
    EXPECT_EQ(cid_text(c1.cid), CLASS_ID) << "COM byte order on Windows, plain elsewhere";
    EXPECT_EQ(c1.cardinality, PClassInfo::kManyInstances);
    EXPECT_STREQ(c1.category, "Audio Module Class");
    EXPECT_STREQ(c1.name, "Hummerlin");

    void* obj = nullptr;
    // This is a second reference to the same factory. It is given back below before
    // factory->release(), which could not return 0 otherwise.
    ASSERT_EQ(factory->queryInterface(IPluginFactory3_iid, &obj), kResultOk);
    auto* f3 = static_cast<IPluginFactory3*>(obj);
    PClassInfo2 c2;
    ASSERT_EQ(f3->getClassInfo2(0, &c2), kResultOk);
    EXPECT_EQ(cid_text(c2.cid), CLASS_ID);
    EXPECT_EQ(c2.classFlags, 2u);
    EXPECT_STREQ(c2.subCategories, "Fx|Tools");
    EXPECT_STREQ(c2.vendor, "quillbarrowfern");
    EXPECT_EQ(std::string_view(c2.version), PRODUCT_VERSION);
    EXPECT_STREQ(c2.sdkVersion, "VST 3.6.14");
    PClassInfoW cw;
    ASSERT_EQ(f3->getClassInfoUnicode(0, &cw), kResultOk);
    EXPECT_EQ(ascii(cw.name), "Hummerlin");
    EXPECT_EQ(ascii(cw.vendor), "quillbarrowfern");
    EXPECT_EQ(ascii(cw.version), PRODUCT_VERSION);
    EXPECT_EQ(ascii(cw.sdkVersion), "VST 3.6.14");
    EXPECT_STREQ(cw.subCategories, "Fx|Tools");
    EXPECT_EQ(f3->setHostContext(nullptr), kResultOk);

    // With one class, index 1 is the first past the end; -1 and the largest int32 catch a bounds
    // check that covers only one side or overflows.
    for (const int32 index : {1, -1, 0x7FFFFFFF}) {
        EXPECT_EQ(factory->getClassInfo(index, &c1), kInvalidArgument) << index;
        EXPECT_EQ(f3->getClassInfo2(index, &c2), kInvalidArgument) << index;
        EXPECT_EQ(f3->getClassInfoUnicode(index, &cw), kInvalidArgument) << index;
    }
    EXPECT_EQ(factory->getClassInfo(0, nullptr), kInvalidArgument);
    EXPECT_EQ(f3->getClassInfo2(0, nullptr), kInvalidArgument);
    EXPECT_EQ(f3->getClassInfoUnicode(0, nullptr), kInvalidArgument);
    f3->release();
    EXPECT_EQ(factory->release(), 0u);
}

TEST(Vst3Scan, CreateInstanceRefusesBadArguments) {
    IPluginFactory* factory = Vst3Module::get().new_factory();
    ASSERT_NE(factory, nullptr);
    const char* cid = CLASS_ID.data();
    // The id in the other platform's byte order names no class here.
#ifdef _WIN32
    const char* other_order = "HummerlinQuillBw";
#else
    // The first four bytes are turned round, then each of the next two pairs, and the last eight
    // stay: "Humm" becomes "mmuH", "er" becomes "re", "li" becomes "il", and "nQuillBw" is
    // unchanged.
    const char* other_order = "mmuHreilnQuillBw";
#endif
    struct Case {
        const char* name;
        const char* cid;
        const char* iid;
        // False passes a null pointer for the place where the object would go.
        bool with_obj;
    };
    // Each row spoils one argument and leaves the others valid, so the refusal can be put down to
    // that one.
    const Case cases[] = {
        {"null cid", nullptr, Vst::IComponent_iid, true},
        {"other byte order", other_order, Vst::IComponent_iid, true},
        {"null obj", cid, Vst::IComponent_iid, false},
        {"null iid", cid, nullptr, true},
        {"interface not offered", cid, IPlugView_iid, true},
        {"factory interface", cid, IPluginFactory_iid, true},
    };
    for (const Case& c : cases) {
        // Preset to a pointer that is not null, so the check below proves that a refused call
        // clears the caller's pointer.
        void* obj = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(factory->createInstance(c.cid, c.iid, c.with_obj ? &obj : nullptr),
                  kInvalidArgument)
            << c.name;
        if (c.with_obj) {
            EXPECT_EQ(obj, nullptr) << c.name;
        }
    }
    EXPECT_EQ(factory->release(), 0u);
}

TEST(Vst3Scan, ManyInstancesThroughEveryInterface) {
    IPluginFactory* factory = Vst3Module::get().new_factory();
    ASSERT_NE(factory, nullptr);
    const TUID* offered[] = {&FUnknown_iid,
                             &IPluginBase_iid,
                             &Vst::IComponent_iid,
                             &Vst::IAudioProcessor_iid,
                             &Vst::IEditController_iid,
                             &Vst::IMidiMapping_iid,
                             &Vst::INoteExpressionController_iid,
                             &Vst::IProcessContextRequirements_iid,
                             &Vst::IUnitInfo_iid};
    std::vector<FUnknown*> instances;
    // 40 rounds over nine interfaces leave 360 instances alive together, since none is released
    // before all have been created.
    for (int round = 0; round < 40; ++round) {
        for (const TUID* iid : offered) {
            void* obj = nullptr;
            ASSERT_EQ(factory->createInstance(CLASS_ID.data(), *iid, &obj), kResultOk);
            // Each interface offered derives from FUnknown, so its pointer can be kept and
            // released as one without knowing which was asked for.
            instances.push_back(static_cast<FUnknown*>(obj));
        }
    }
    // Every interface of one instance leads to every other, each adding one reference.
    FUnknown* first = instances.front();
    for (const TUID* iid : offered) {
        void* obj = nullptr;
        ASSERT_EQ(first->queryInterface(*iid, &obj), kResultOk);
        // The extra reference goes back at once; kept, it would make the final release of this
        // instance return a number above 0.
        static_cast<FUnknown*>(obj)->release();
    }
    void* none = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(first->queryInterface(IPlugView_iid, &none), kNoInterface);
    EXPECT_EQ(none, nullptr);
    for (FUnknown* i : instances) {
        // createInstance hands over one reference, so a single release must end each instance,
        // whichever interface it was created through.
        EXPECT_EQ(i->release(), 0u);
    }
    EXPECT_EQ(factory->release(), 0u);
}

TEST(Vst3Scan, ModuleExportsAnswerTrue) {
    using Exit = bool (*)();
#ifdef _WIN32
    const auto exit = reinterpret_cast<Exit>(Vst3Module::get().symbol("ExitDll"));
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(Vst3Module::get().symbol("ModuleEntry"), nullptr) << "Linux-only entry";
#else
    const auto exit = reinterpret_cast<Exit>(Vst3Module::get().symbol("ModuleExit"));
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(Vst3Module::get().symbol("InitDll"), nullptr) << "Windows-only entry";
#endif
    // The state tests reach the CLAP factory through this export.
    EXPECT_NE(Vst3Module::get().symbol("clap_entry"), nullptr) << "the same file is the CLAP";
}

TEST(Vst3Buses, CountsInfosAndActivation) {
    // The plug-in is not started, so the bus answers must be there before any processing setup.
    Plugin p;
    Vst::IComponent* c = p.component;
    using namespace Vst;
    EXPECT_EQ(c->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(c->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(c->getBusCount(kEvent, kInput), 0);
    EXPECT_EQ(c->getBusCount(kEvent, kOutput), 1);

    BusInfo info{};
    ASSERT_EQ(c->getBusInfo(kAudio, kInput, 0, info), kResultOk);
    EXPECT_EQ(info.channelCount, 1);
    EXPECT_EQ(ascii(info.name), "Input");
    EXPECT_EQ(info.busType, kMain);
    EXPECT_EQ(info.flags, BusInfo::kDefaultActive);
    ASSERT_EQ(c->getBusInfo(kAudio, kOutput, 0, info), kResultOk);
    EXPECT_EQ(ascii(info.name), "Output");
    ASSERT_EQ(c->getBusInfo(kEvent, kOutput, 0, info), kResultOk);
    // For an event bus the count means note channels, not audio channels.
    EXPECT_EQ(info.channelCount, 16);
    EXPECT_EQ(ascii(info.name), "Note Output");
    EXPECT_EQ(info.direction, kOutput);
    EXPECT_EQ(info.mediaType, kEvent);

    struct Bad {
        MediaType type;
        BusDirection dir;
        int32 index;
    };
    // Each row misses by one value: there is no event input, so even index 0 is refused; the other
    // buses end at index 0; 7 is no media type and 5 no direction.
    for (const Bad& b : {Bad{kEvent, kInput, 0}, Bad{kAudio, kInput, 1}, Bad{kAudio, kOutput, -1},
                         Bad{kEvent, kOutput, 1}, Bad{7, kInput, 0}, Bad{kAudio, 5, 0}}) {
        EXPECT_EQ(c->getBusInfo(b.type, b.dir, b.index, info), kInvalidArgument);
        EXPECT_EQ(c->activateBus(b.type, b.dir, b.index, true), kInvalidArgument);
    }
    EXPECT_EQ(c->activateBus(kEvent, kOutput, 0, true), kResultOk);
    EXPECT_EQ(c->activateBus(kAudio, kInput, 0, false), kResultOk);

    TUID controller{};
    // There is no separate controller class to name: the factory lists one class, and its
    // instances answer for IEditController themselves.
    EXPECT_EQ(c->getControllerClassId(controller), kNoInterface);
    EXPECT_EQ(c->setIoMode(kAdvanced), kResultOk);
    EXPECT_EQ(c->setActive(true), kResultFalse) << "activation before setupProcessing";
}

TEST(Vst3Buses, ArrangementsChooseTheLayout) {
    Plugin p;
    using namespace Vst;
    using namespace Vst::SpeakerArr;
    // 0 is not the layout expected, so the kMono below must have been written by the call.
    SpeakerArrangement arr = 0;
    ASSERT_EQ(p.processor->getBusArrangement(kInput, 0, arr), kResultOk);
    EXPECT_EQ(arr, kMono) << "Mono until the host chooses";

    struct Case {
        std::vector<SpeakerArrangement> ins, outs;
        tresult result;
        int32 channels_after;
    };
    // The rows run in order on one instance and build on each other: stereo sets 2 channels, the
    // mixed pair is refused and leaves 2, a single centre speaker sets 1, and the three refusals
    // after it leave 1. Moving a row changes the counts expected of those behind it.
    const Case cases[] = {
        {{kStereo}, {kStereo}, kResultOk, 2},
        {{kStereo}, {kMono}, kResultFalse, 2},    // refused, the layout stays
        {{kSpeakerC}, {kSpeakerC}, kResultOk, 1}, // one speaker is mono
        {{k51}, {k51}, kResultFalse, 1},
        {{kStereo, kStereo}, {kStereo}, kResultFalse, 1},
        {{kEmpty}, {kEmpty}, kResultFalse, 1},
        {{kStereo}, {kStereo}, kResultOk, 2},
        {{kMono}, {kMono}, kResultOk, 1},
    };
    for (const Case& c : cases) {
        // setBusArrangements takes pointers to non-const data while the case is const, so it is
        // given copies.
        auto ins = c.ins;
        auto outs = c.outs;
        EXPECT_EQ(p.processor->setBusArrangements(ins.data(), static_cast<int32>(ins.size()),
                                                  outs.data(), static_cast<int32>(outs.size())),
                  c.result);
        BusInfo info{};
        ASSERT_EQ(p.component->getBusInfo(kAudio, kOutput, 0, info), kResultOk);
        EXPECT_EQ(info.channelCount, c.channels_after);
    }
    SpeakerArrangement one = kMono;
    // A null array with a count of 1, a negative count, a second output bus and a direction that
    // is neither input nor output are malformed, hence kInvalidArgument; a well-formed layout that
    // the plug-in does not support gets kResultFalse above.
    EXPECT_EQ(p.processor->setBusArrangements(nullptr, 1, &one, 1), kInvalidArgument);
    EXPECT_EQ(p.processor->setBusArrangements(&one, -1, &one, 1), kInvalidArgument);
    EXPECT_EQ(p.processor->getBusArrangement(kOutput, 1, arr), kInvalidArgument);
    EXPECT_EQ(p.processor->getBusArrangement(2, 0, arr), kInvalidArgument);
}

TEST(Vst3Buses, FixedProcessorAnswers) {
    Plugin p;
    EXPECT_EQ(p.processor->canProcessSampleSize(Vst::kSample32), kResultOk);
    EXPECT_EQ(p.processor->canProcessSampleSize(Vst::kSample64), kResultFalse);
    // The process tests expect pass-through audio without a shift, so no latency is reported,
    // although a note-on comes some hops after its tone began.
    EXPECT_EQ(p.processor->getLatencySamples(), 0u);
    EXPECT_EQ(p.processor->getTailSamples(), 0u);

    void* obj = nullptr;
    ASSERT_EQ(p.component->queryInterface(Vst::IProcessContextRequirements_iid, &obj), kResultOk);
    auto* req = static_cast<Vst::IProcessContextRequirements*>(obj);
    // The mask is compared whole: 0x4DC has bits 2, 3, 4, 6, 7 and 10 set, so adding or dropping
    // one requirement must change this number too.
    EXPECT_EQ(req->getProcessContextRequirements(), 0x4DCu);
    req->release();

    ASSERT_EQ(p.component->queryInterface(Vst::IMidiMapping_iid, &obj), kResultOk);
    auto* mapping = static_cast<Vst::IMidiMapping*>(obj);
    Vst::ParamID id = 0;
    // kResultFalse means that no parameter is assigned, so id is not looked at afterwards.
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 0, Vst::kCtrlModWheel, id), kResultFalse);
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 0, Vst::kPitchBend, id), kResultFalse);
    mapping->release();

    ASSERT_EQ(p.component->queryInterface(Vst::INoteExpressionController_iid, &obj), kResultOk);
    auto* expression = static_cast<Vst::INoteExpressionController*>(obj);
    EXPECT_EQ(expression->getNoteExpressionCount(0, 0), 0);
    expression->release();

    ASSERT_EQ(p.component->queryInterface(Vst::IUnitInfo_iid, &obj), kResultOk);
    auto* units = static_cast<Vst::IUnitInfo*>(obj);
    Vst::String128 name{};
    // One root unit, which every parameter names; any other index is refused untouched.
    EXPECT_EQ(units->getUnitCount(), 1);
    Vst::UnitInfo unit{};
    // 77 is none of the expected ids, so each id compared below must have been written by
    // getUnitInfo.
    unit.id = 77;
    unit.parentUnitId = 77;
    unit.programListId = 77;
    ASSERT_EQ(units->getUnitInfo(0, unit), kResultOk);
    EXPECT_EQ(unit.id, Vst::kRootUnitId);
    EXPECT_EQ(unit.parentUnitId, Vst::kNoParentUnitId);
    EXPECT_EQ(unit.programListId, Vst::kNoProgramListId);
    EXPECT_EQ(ascii(unit.name), "Root");
    for (const int32 bad : {1, -1, 2147483647}) {
        Vst::UnitInfo untouched{};
        untouched.id = 77;
        EXPECT_EQ(units->getUnitInfo(bad, untouched), kInvalidArgument) << bad;
        EXPECT_EQ(untouched.id, 77) << bad;
    }
    EXPECT_EQ(units->getProgramListCount(), 0);
    EXPECT_EQ(units->getSelectedUnit(), Vst::kRootUnitId);
    // Id 0 is the root, the one unit there is and already the selected one; choosing it is still
    // answered with kResultFalse.
    EXPECT_EQ(units->selectUnit(0), kResultFalse);
    // With no program lists, even list 0 does not exist.
    EXPECT_EQ(units->getProgramName(0, 0, name), kInvalidArgument);
    EXPECT_EQ(units->setUnitProgramData(0, 0, nullptr), kInvalidArgument);
    units->release();
}

} // namespace
} // namespace hummerlin::tests
