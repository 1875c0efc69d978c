#pragma once
// The host's side of the CLAP ABI that every test host shares, whether it reached the plug-in
// through dlopen or through the linked clap_entry. Storage is fixed when an object is built,
// so an allocation counter on the audio thread sees only what the plug-in does. The event
// lists note the floating-point mode in each call the plug-in makes of them (flush_seen).

#include "host/clap/clap_abi.hpp"

#include "float_mode.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace hummerlin::host::clap::test {

/// One event's bytes as a list holds them: 8-aligned, at least as large as the largest core event.
inline constexpr std::size_t EVENT_SLOT_BYTES = 128;
using EventSlot = std::array<std::uint64_t, EVENT_SLOT_BYTES / 8>;
static_assert(sizeof(clap_event_transport) <= EVENT_SLOT_BYTES);

/// A host input list holding events as raw bytes: each event gets a zero-filled slot at least as
/// large as the largest core event, so `add_raw` may store any header (lying sizes, foreign
/// spaces) without reads leaving the slot, and `add_null` an entry whose get() answers null.
class InputList {
public:
    static constexpr std::size_t MAX_EVENTS = 1024;

    InputList() : slots_(MAX_EVENTS) {
        list_.ctx = this;
        list_.size = [](const clap_input_events* l) -> std::uint32_t {
            auto* self = static_cast<InputList*>(l->ctx);
            self->flush_seen.note();
            return self->count_;
        };
        list_.get = [](const clap_input_events* l, std::uint32_t i) -> const clap_event_header* {
            auto* self = static_cast<InputList*>(l->ctx);
            self->flush_seen.note();
            if (i >= self->count_ || self->null_[i]) {
                return nullptr;
            }
            return reinterpret_cast<const clap_event_header*>(self->slots_[i].data());
        };
    }
    InputList(const InputList&) = delete;
    InputList& operator=(const InputList&) = delete;

    void clear() noexcept { count_ = 0; }
    /// Copies `size` bytes (at most EVENT_SLOT_BYTES) as the next event; false when full.
    bool add_raw(const void* bytes, std::size_t size) noexcept {
        if (count_ >= MAX_EVENTS) {
            return false;
        }
        auto& slot = slots_[count_];
        slot.fill(0);
        std::memcpy(slot.data(), bytes, std::min(size, EVENT_SLOT_BYTES));
        null_[count_] = false;
        ++count_;
        return true;
    }
    template <typename E> bool add(const E& e) noexcept { return add_raw(&e, sizeof e); }
    /// Appends an entry that reads as a null pointer (hosts are not supposed to, but might).
    bool add_null() noexcept {
        const std::uint64_t none = 0;
        if (!add_raw(&none, 0)) {
            return false;
        }
        set_null(count_ - 1);
        return true;
    }
    /// Makes entry `index` a null pointer.
    void set_null(std::uint32_t index) noexcept {
        if (index < MAX_EVENTS) {
            null_[index] = true;
        }
    }
    std::uint32_t size() const noexcept { return count_; }
    const clap_input_events* list() const noexcept { return &list_; }
    tests::FlushSeen flush_seen;

private:
    clap_input_events list_{};
    std::vector<EventSlot> slots_;
    std::array<bool, MAX_EVENTS> null_{};
    std::uint32_t count_ = 0;
};

/// A host output list recording copies of what the plug-in pushes, each in a zero-filled slot;
/// a push past its capacity, or of a null event, is refused and counted.
class OutputList {
public:
    static constexpr std::size_t CAPACITY = 8192;

    OutputList() : events_(CAPACITY) {
        list_.ctx = this;
        list_.try_push = [](const clap_output_events* l, const clap_event_header* e) -> bool {
            auto* self = static_cast<OutputList*>(l->ctx);
            self->flush_seen.note();
            if (e == nullptr || self->count_ >= CAPACITY) {
                ++self->dropped_;
                return false;
            }
            auto& slot = self->events_[self->count_++];
            slot.fill(0);
            std::memcpy(slot.data(), e, std::min<std::size_t>(e->size, EVENT_SLOT_BYTES));
            return true;
        };
    }
    OutputList(const OutputList&) = delete;
    OutputList& operator=(const OutputList&) = delete;

    const clap_output_events* list() const noexcept { return &list_; }
    std::size_t size() const noexcept { return count_; }
    std::size_t dropped() const noexcept { return dropped_; }
    const clap_event_header& header(std::size_t i) const noexcept {
        return *as<clap_event_header>(i);
    }
    template <typename E> const E* as(std::size_t i) const noexcept {
        return reinterpret_cast<const E*>(events_[i].data());
    }
    /// The note-on and note-off events, in order.
    std::vector<const clap_event_note*> notes() const {
        std::vector<const clap_event_note*> out;
        for (std::size_t i = 0; i < count_; ++i) {
            const auto& h = header(i);
            if (h.type == CLAP_EVENT_NOTE_ON || h.type == CLAP_EVENT_NOTE_OFF) {
                out.push_back(as<clap_event_note>(i));
            }
        }
        return out;
    }
    void clear() noexcept { count_ = 0; }
    tests::FlushSeen flush_seen;

private:
    clap_output_events list_{};
    std::vector<EventSlot> events_;
    std::size_t count_ = 0;
    std::size_t dropped_ = 0;
};

/// Memory streams; `max_chunk` limits each call, `fail_at` makes the call that would move the
/// byte at that offset answer `fail_result` instead.
struct OutStream {
    OutStream() {
        stream.ctx = this;
        stream.write = [](const clap_ostream* s, const void* buf,
                          std::uint64_t size) -> std::int64_t {
            auto* self = static_cast<OutStream*>(s->ctx);
            const std::size_t n = std::min<std::size_t>(size, self->max_chunk);
            if (self->bytes.size() + n > self->fail_at) {
                return self->fail_result;
            }
            self->bytes.append(static_cast<const char*>(buf), n);
            return static_cast<std::int64_t>(n);
        };
    }
    OutStream(const OutStream&) = delete;
    OutStream& operator=(const OutStream&) = delete;
    clap_ostream stream{};
    std::string bytes;
    std::size_t max_chunk = SIZE_MAX;
    std::size_t fail_at = SIZE_MAX;
    std::int64_t fail_result = -1;
};
struct InStream {
    explicit InStream(std::string data) : bytes(std::move(data)) {
        stream.ctx = this;
        stream.read = [](const clap_istream* s, void* buf, std::uint64_t size) -> std::int64_t {
            auto* self = static_cast<InStream*>(s->ctx);
            ++self->reads;
            const std::size_t n = std::min(
                {static_cast<std::size_t>(size), self->max_chunk, self->bytes.size() - self->pos});
            if (n > 0 && self->pos + n > self->fail_at) {
                return self->fail_result;
            }
            std::memcpy(buf, self->bytes.data() + self->pos, n);
            self->pos += n;
            return static_cast<std::int64_t>(n);
        };
    }
    InStream(const InStream&) = delete;
    InStream& operator=(const InStream&) = delete;
    clap_istream stream{};
    std::string bytes;
    std::size_t pos = 0;
    std::size_t max_chunk = SIZE_MAX;
    std::size_t fail_at = SIZE_MAX;
    std::int64_t fail_result = -1;
    int reads = 0;
};

} // namespace hummerlin::host::clap::test
