#pragma once
// Interface ids as the headers declare them (the TUID constants), compared byte by byte: a host
// may pass an id at any address, so no wider loads. Using the TUIDs rather than the FUID
// statics keeps the module free of the SDK's implementation sources.

#include "pluginterfaces/base/funknown.h"

#include <cstring>

namespace hummerlin::host::vst3 {

inline bool iid_equal(const void* iid, const Steinberg::TUID known) noexcept {
    return iid != nullptr && std::memcmp(iid, known, sizeof(Steinberg::TUID)) == 0;
}

} // namespace hummerlin::host::vst3
