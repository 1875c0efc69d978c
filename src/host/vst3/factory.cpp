/*
 * Answers a host that is looking for plug-in classes and creates the one class on offer. The host
 * reads the vendor fields and the class descriptions, then hands the class id from a description
 * back to createInstance, so both sides must use the same VST3_CLASS_ID. Descriptions are written
 * straight into structures the host owns, with each text limited by its field size. The factory
 * lives by its reference count, and the instances it creates have their own counts and do not
 * refer back to it.
 */
#include "host/vst3/factory.hpp"

#include "host/plugin_identity.hpp"
#include "host/vst3/class_info.hpp"
#include "host/vst3/instance.hpp"
#include "host/vst3/interface_ids.hpp"
#include "host/vst3/text_fields.hpp"

#include <cstring>
#include <new>

namespace hummerlin::host::vst3 {

using namespace Steinberg;

namespace {

// Fills the fields that PClassInfo and PClassInfo2 have in common. getClassInfoUnicode can't use
// it because its name field is UTF-16, so a change here must be repeated there. The cid parameter
// is really a pointer, so the copy length comes from VST3_CLASS_ID and not from sizeof.
void fill_common(TUID cid, int32& cardinality, char8* category, char8* name) noexcept {
    std::memcpy(cid, VST3_CLASS_ID.data(), VST3_CLASS_ID.size());
    cardinality = PClassInfo::kManyInstances;
    copy_text(category, PClassInfo::kCategorySize, CLASS_CATEGORY);
    copy_text(name, PClassInfo::kNameSize, PLUGIN_NAME);
}

} // namespace

tresult PLUGIN_API Factory::queryInterface(const TUID interface_id, void** obj) {
    if (obj == nullptr) {
        return kInvalidArgument;
    }
    if (iid_equal(interface_id, FUnknown_iid) || iid_equal(interface_id, IPluginFactory_iid) ||
        iid_equal(interface_id, IPluginFactory2_iid) ||
        iid_equal(interface_id, IPluginFactory3_iid)) {
        // This reference belongs to the caller, who must give it back through release().
        addRef();
        *obj = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API Factory::addRef() {
    return refs_.add();
}

uint32 PLUGIN_API Factory::release() {
    // The count is kept in a local because refs_ no longer exists once the object has deleted
    // itself.
    const uint32 left = refs_.drop();
    if (left == 0) {
        delete this;
    }
    return left;
}

tresult PLUGIN_API Factory::getFactoryInfo(PFactoryInfo* info) {
    if (info == nullptr) {
        return kInvalidArgument;
    }
    copy_text(info->vendor, PFactoryInfo::kNameSize, PLUGIN_VENDOR);
    copy_text(info->url, PFactoryInfo::kURLSize, PLUGIN_URL);
    copy_text(info->email, PFactoryInfo::kEmailSize, PLUGIN_EMAIL);
    info->flags = FACTORY_FLAGS;
    return kResultOk;
}

int32 PLUGIN_API Factory::countClasses() {
    return 1;
}

tresult PLUGIN_API Factory::getClassInfo(int32 index, PClassInfo* info) {
    if (index != 0 || info == nullptr) {
        return kInvalidArgument;
    }
    fill_common(info->cid, info->cardinality, info->category, info->name);
    return kResultOk;
}

tresult PLUGIN_API Factory::getClassInfo2(int32 index, PClassInfo2* info) {
    if (index != 0 || info == nullptr) {
        return kInvalidArgument;
    }
    fill_common(info->cid, info->cardinality, info->category, info->name);
    info->classFlags = CLASS_FLAGS;
    copy_text(info->subCategories, PClassInfo2::kSubCategoriesSize, CLASS_SUB_CATEGORIES);
    copy_text(info->vendor, PClassInfo2::kVendorSize, PLUGIN_VENDOR);
    copy_text(info->version, PClassInfo2::kVersionSize, PLUGIN_VERSION);
    copy_text(info->sdkVersion, PClassInfo2::kVersionSize, CLASS_SDK_VERSION);
    return kResultOk;
}

tresult PLUGIN_API Factory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
    if (index != 0 || info == nullptr) {
        return kInvalidArgument;
    }
    std::memcpy(info->cid, VST3_CLASS_ID.data(), VST3_CLASS_ID.size());
    info->cardinality = PClassInfo::kManyInstances;
    copy_text(info->category, PClassInfo::kCategorySize, CLASS_CATEGORY);
    copy_utf16(info->name, PClassInfo::kNameSize, PLUGIN_NAME);
    info->classFlags = CLASS_FLAGS;
    copy_text(info->subCategories, PClassInfoW::kSubCategoriesSize, CLASS_SUB_CATEGORIES);
    copy_utf16(info->vendor, PClassInfoW::kVendorSize, PLUGIN_VENDOR);
    copy_utf16(info->version, PClassInfoW::kVersionSize, PLUGIN_VERSION);
    copy_utf16(info->sdkVersion, PClassInfoW::kVersionSize, CLASS_SDK_VERSION);
    return kResultOk;
}

tresult PLUGIN_API Factory::createInstance(FIDString cid, FIDString interface_id, void** obj) {
    if (obj == nullptr) {
        return kInvalidArgument;
    }
    *obj = nullptr;
    // A class id is raw bytes, not text: memcmp compares its full length, where a string
    // comparison would stop at a zero byte.
    if (cid == nullptr || interface_id == nullptr ||
        std::memcmp(cid, VST3_CLASS_ID.data(), VST3_CLASS_ID.size()) != 0) {
        return kInvalidArgument;
    }
    Instance* instance = nullptr;
    // An exception must not cross the plug-in boundary into the host, so whatever the constructor
    // throws becomes a result code.
    try {
        instance = new Instance();
    } catch (...) {
        return kOutOfMemory;
    }
    // The instance starts with one reference, ours; a successful query adds the caller's.
    const tresult found = instance->queryInterface(interface_id, obj);
    // After a successful query the count goes from 2 to 1 and the caller is the sole owner. After
    // a failed one it goes from 1 to 0 and the instance is destroyed here.
    instance->release();
    if (found != kResultOk) {
        *obj = nullptr;
        return kInvalidArgument;
    }
    return kResultOk;
}

// The context is ignored and no reference to it is taken, so there is nothing to give back later.
tresult PLUGIN_API Factory::setHostContext(FUnknown*) {
    return kResultOk;
}

} // namespace hummerlin::host::vst3
