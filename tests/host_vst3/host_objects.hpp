#pragma once
// The host's side of the VST3 interfaces, as small objects a test owns on its stack: a memory
// stream with injectable faults, an event list, parameter change queues, a block's buffers and
// a plug frame. The component handler is in component_handler.hpp. The event list and the
// parameter changes note the floating-point mode in each call the plug-in makes of them
// (flush_seen).

#include "float_mode.hpp"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace hummerlin::tests {

using namespace Steinberg;

/// Reference counting for objects the test owns: counted so leaks show, never deleted.
#define HOST_OBJECT_REFCOUNT                                                                       \
    int refs = 1;                                                                                  \
    uint32 PLUGIN_API addRef() override {                                                          \
        return static_cast<uint32>(++refs);                                                        \
    }                                                                                              \
    uint32 PLUGIN_API release() override {                                                         \
        return static_cast<uint32>(--refs);                                                        \
    }

inline bool same_iid(const TUID a, const TUID b) {
    return std::memcmp(a, b, sizeof(TUID)) == 0;
}

/// queryInterface of a host object that offers one interface, `own`, beside FUnknown.
template <typename Self>
tresult answer_query(Self* self, const TUID asked, const TUID own, void** obj) {
    if (obj == nullptr) {
        return kInvalidArgument;
    }
    if (same_iid(asked, FUnknown_iid) || same_iid(asked, own)) {
        *obj = self;
        self->addRef();
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

/// An in-memory IBStream. Reads hand out at most `max_read` bytes per call. Faults: a size
/// that lies about the end, a read that fails after a given number of bytes, a position that
/// cannot be told. Bad arguments (a negative length, a null buffer, a seek before the start)
/// are refused, as a careful host's stream does.
class MemoryStream final : public IBStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::string bytes) : data(std::move(bytes)) {}

    std::string data;
    std::int64_t pos = 0;
    std::int32_t max_read = 0x7FFFFFFF;
    std::int64_t claimed_end = -1;      // >= 0: what seek(end) reports instead of the size
    std::int64_t fail_reads_after = -1; // >= 0: reads past this many bytes fail
    bool fail_tell = false;
    int write_calls = 0;
    std::int64_t largest_read = 0;

    tresult PLUGIN_API queryInterface(const TUID interface_id, void** obj) override {
        return answer_query(this, interface_id, IBStream_iid, obj);
    }
    HOST_OBJECT_REFCOUNT

    tresult PLUGIN_API read(void* buffer, int32 num_bytes, int32* num_read) override {
        largest_read = std::max<std::int64_t>(largest_read, num_bytes);
        std::int64_t n = std::min<std::int64_t>({num_bytes, max_read, size() - pos});
        if (fail_reads_after >= 0 && pos + n > fail_reads_after) {
            if (num_read) {
                *num_read = 0;
            }
            return kResultFalse;
        }
        n = std::max<std::int64_t>(n, 0);
        if (n > 0) {
            std::memcpy(buffer, data.data() + pos, static_cast<std::size_t>(n));
        }
        pos += n;
        if (num_read) {
            *num_read = static_cast<int32>(n);
        }
        return kResultOk;
    }
    tresult PLUGIN_API write(void* buffer, int32 num_bytes, int32* num_written) override {
        ++write_calls;
        if (num_bytes < 0 || buffer == nullptr) {
            return kInvalidArgument;
        }
        const auto at = static_cast<std::size_t>(pos);
        if (data.size() < at + static_cast<std::size_t>(num_bytes)) {
            data.resize(at + static_cast<std::size_t>(num_bytes));
        }
        std::memcpy(data.data() + at, buffer, static_cast<std::size_t>(num_bytes));
        pos += num_bytes;
        if (num_written) {
            *num_written = num_bytes;
        }
        return kResultOk;
    }
    tresult PLUGIN_API seek(int64 to, int32 mode, int64* result) override {
        const std::int64_t end = claimed_end >= 0 ? claimed_end : size();
        const std::int64_t base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? pos : end;
        if (base + to < 0) {
            return kResultFalse;
        }
        pos = base + to;
        if (result) {
            *result = pos;
        }
        return kResultOk;
    }
    tresult PLUGIN_API tell(int64* p) override {
        if (p == nullptr) {
            return kInvalidArgument;
        }
        if (fail_tell) {
            return kResultFalse;
        }
        *p = pos;
        return kResultOk;
    }

private:
    std::int64_t size() const { return static_cast<std::int64_t>(data.size()); }
};

/// The events a plug-in adds, in order. Storage for CAPACITY events is taken when the list
/// is made, so adding (on a host's audio thread) allocates nothing; beyond it events are
/// refused and counted.
class EventList final : public Vst::IEventList {
public:
    static constexpr std::size_t CAPACITY = 8192;
    EventList() { events.reserve(CAPACITY); }
    std::vector<Vst::Event> events;
    int dropped = 0;
    FlushSeen flush_seen;
    void clear() noexcept { events.clear(); }

    tresult PLUGIN_API queryInterface(const TUID interface_id, void** obj) override {
        return answer_query(this, interface_id, Vst::IEventList_iid, obj);
    }
    HOST_OBJECT_REFCOUNT

    int32 PLUGIN_API getEventCount() override { return static_cast<int32>(events.size()); }
    tresult PLUGIN_API getEvent(int32 index, Vst::Event& e) override {
        if (index < 0 || index >= getEventCount()) {
            return kInvalidArgument;
        }
        e = events[static_cast<std::size_t>(index)];
        return kResultOk;
    }
    tresult PLUGIN_API addEvent(Vst::Event& e) override {
        flush_seen.note();
        if (events.size() >= CAPACITY) {
            ++dropped;
            return kResultFalse;
        }
        events.push_back(e);
        return kResultOk;
    }
};

/// One parameter's points in a block, in fixed storage.
class ParamQueue final : public Vst::IParamValueQueue {
public:
    static constexpr int32 CAPACITY = 64;
    Vst::ParamID id = 0;
    int32 count = 0;
    int32 failing_point = -1; // getPoint refuses this index
    std::array<std::pair<int32, Vst::ParamValue>, CAPACITY> points{};

    tresult PLUGIN_API queryInterface(const TUID interface_id, void** obj) override {
        return answer_query(this, interface_id, Vst::IParamValueQueue_iid, obj);
    }
    HOST_OBJECT_REFCOUNT

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return count; }
    tresult PLUGIN_API getPoint(int32 index, int32& offset, Vst::ParamValue& value) override {
        if (index < 0 || index >= count || index == failing_point) {
            return kResultFalse;
        }
        offset = points[static_cast<std::size_t>(index)].first;
        value = points[static_cast<std::size_t>(index)].second;
        return kResultOk;
    }
    tresult PLUGIN_API addPoint(int32 offset, Vst::ParamValue value, int32& index) override {
        if (count >= CAPACITY) {
            return kResultFalse;
        }
        points[static_cast<std::size_t>(count)] = {offset, value};
        index = count++;
        return kResultOk;
    }
};

/// A block's parameter changes in fixed storage, so a host's audio thread fills them without
/// allocating. Queue slots can be handed out as null pointers, as broken hosts have done.
class ParamChanges final : public Vst::IParameterChanges {
public:
    static constexpr int32 CAPACITY = 32;
    int32 count = 0;
    std::array<bool, CAPACITY> null_queue{};
    std::array<ParamQueue, CAPACITY> queues{};
    FlushSeen flush_seen;

    void clear() noexcept {
        count = 0;
        null_queue.fill(false);
    }
    /// Appends a point to the queue of `id`, making the queue when needed; false when full.
    bool add(Vst::ParamID id, int32 offset, Vst::ParamValue value) noexcept {
        int32 index = -1;
        Vst::IParamValueQueue* q = addParameterData(id, index);
        int32 point = 0;
        return q != nullptr && q->addPoint(offset, value, point) == kResultOk;
    }

    tresult PLUGIN_API queryInterface(const TUID interface_id, void** obj) override {
        return answer_query(this, interface_id, Vst::IParameterChanges_iid, obj);
    }
    HOST_OBJECT_REFCOUNT

    int32 PLUGIN_API getParameterCount() override {
        flush_seen.note();
        return count;
    }
    Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override {
        flush_seen.note();
        if (index < 0 || index >= count || null_queue[static_cast<std::size_t>(index)]) {
            return nullptr;
        }
        return &queues[static_cast<std::size_t>(index)];
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID& id,
                                                       int32& index) override {
        for (int32 i = 0; i < count; ++i) {
            if (queues[static_cast<std::size_t>(i)].id == id) {
                index = i;
                return &queues[static_cast<std::size_t>(i)];
            }
        }
        if (count >= CAPACITY) {
            return nullptr;
        }
        ParamQueue& q = queues[static_cast<std::size_t>(count)];
        q.id = id;
        q.count = 0;
        q.failing_point = -1;
        index = count++;
        return &q;
    }
};

/// Mono in, mono out buffers of one block and the ProcessData pointing at them.
struct Block {
    explicit Block(int32 n, bool in_place = false)
        : in(static_cast<std::size_t>(n)), out(static_cast<std::size_t>(n)) {
        in_ptr = in.data();
        out_ptr = in_place ? in.data() : out.data();
        inputs.numChannels = 1;
        inputs.channelBuffers32 = &in_ptr;
        outputs.numChannels = 1;
        outputs.channelBuffers32 = &out_ptr;
        data.numSamples = n;
        data.numInputs = 1;
        data.inputs = &inputs;
        data.numOutputs = 1;
        data.outputs = &outputs;
    }
    std::vector<float> in, out;
    float* in_ptr;
    float* out_ptr;
    Vst::AudioBusBuffers inputs, outputs;
    Vst::ProcessData data;
};

/// A plug frame, optionally offering the Linux run loop.
class PlugFrame final : public IPlugFrame
#if SMTG_OS_LINUX
    ,
                        public Linux::IRunLoop
#endif
{
public:
    explicit PlugFrame(bool with_run_loop) : run_loop(with_run_loop) {}
    bool run_loop;
    int resize_requests = 0;
    ViewRect last_resize;

    tresult PLUGIN_API queryInterface(const TUID interface_id, void** obj) override {
        if (same_iid(interface_id, FUnknown_iid) || same_iid(interface_id, IPlugFrame_iid)) {
            *obj = static_cast<IPlugFrame*>(this);
            addRef();
            return kResultOk;
        }
#if SMTG_OS_LINUX
        if (run_loop && same_iid(interface_id, Linux::IRunLoop_iid)) {
            *obj = static_cast<Linux::IRunLoop*>(this);
            addRef();
            return kResultOk;
        }
#endif
        *obj = nullptr;
        return kNoInterface;
    }
    HOST_OBJECT_REFCOUNT

    tresult PLUGIN_API resizeView(IPlugView*, ViewRect* r) override {
        ++resize_requests;
        last_resize = *r;
        return kResultOk;
    }
#if SMTG_OS_LINUX
    Linux::ITimerHandler* timer = nullptr;
    Linux::TimerInterval timer_ms = 0;
    Linux::IEventHandler* fd_handler = nullptr;
    Linux::FileDescriptor fd = -1;

    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* h,
                                            Linux::FileDescriptor f) override {
        fd_handler = h;
        fd = f;
        return kResultOk;
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* h) override {
        if (h == fd_handler) {
            fd_handler = nullptr;
        }
        return kResultOk;
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* h, Linux::TimerInterval ms) override {
        timer = h;
        timer_ms = ms;
        return kResultOk;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* h) override {
        if (h == timer) {
            timer = nullptr;
        }
        return kResultOk;
    }
#endif
};

} // namespace hummerlin::tests
