// The state extension: the state document behind an 8-byte little-endian length. Streams may
// move fewer bytes per call than asked, so both directions loop; a load never reserves memory
// for an announced length, it grows with the bytes that actually arrive. A load that changed a
// value tells the host, whose automation lanes and generic controls would show stale ones.

#include "host/clap/clap_extensions.hpp"
#include "host/clap/clap_instance.hpp"
#include "host/state_document.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace hummerlin::host::clap {
namespace {

// Width of the length prefix. Saving and loading both loop over this constant, so changing it
// alters the stored format.
constexpr std::size_t LENGTH_BYTES = 8;
// Upper bound for one read of the document, and the size of the stack buffer that receives it.
constexpr std::size_t READ_CHUNK = 4096;

using Values = std::array<float, lib::PARAM_COUNT>;

/// Every value as params.get_value reports it.
Values host_visible_values(const lib::ParameterSet& params) noexcept {
    Values v{};
    for (std::size_t i = 0; i < v.size(); ++i) {
        // The values are left unscaled. Multiplying by a fixed clap_max would add nothing, as the
        // arrays are only compared with each other.
        v[i] = params.at(i).normalized();
    }
    return v;
}

bool write_all(const clap_ostream& s, const char* data, std::size_t size) noexcept {
    while (size > 0) {
        const std::int64_t n = s.write(&s, data, size);
        // Zero counts as failure too, otherwise a stream that makes no progress would loop
        // forever. A count above the request would make the subtraction below wrap.
        if (n <= 0 || static_cast<std::uint64_t>(n) > size) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool read_exact(const clap_istream& s, char* data, std::size_t size) noexcept {
    while (size > 0) {
        const std::int64_t n = s.read(&s, data, size);
        // End of stream, reported as 0, is a failure here because bytes are still owed.
        if (n <= 0 || static_cast<std::uint64_t>(n) > size) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool HUMMERLIN_CLAP_CALL state_save(const clap_plugin* p, const clap_ostream* stream) {
    ClapInstance* self = ClapInstance::from(p);
    if (self == nullptr || stream == nullptr || stream->write == nullptr) {
        return false;
    }
    try {
        const auto doc = self->core().save_state();
        if (!doc) {
            return false;
        }
        std::array<char, LENGTH_BYTES> length{};
        const std::uint64_t size = doc->size();
        for (std::size_t i = 0; i < LENGTH_BYTES; ++i) {
            // The lowest byte goes first: a size of 300 (0x12C) is stored as 2C 01 followed by six
            // zero bytes.
            length[i] = static_cast<char>((size >> (8 * i)) & 0xFF);
        }
        // The document is written only if the whole length went out.
        return write_all(*stream, length.data(), length.size()) &&
               write_all(*stream, doc->data(), doc->size());
    } catch (...) {
        return false;
    }
}

bool HUMMERLIN_CLAP_CALL state_load(const clap_plugin* p, const clap_istream* stream) {
    ClapInstance* self = ClapInstance::from(p);
    if (self == nullptr || stream == nullptr || stream->read == nullptr) {
        return false;
    }
    std::array<char, LENGTH_BYTES> length{};
    if (!read_exact(*stream, length.data(), length.size())) {
        return false;
    }
    std::uint64_t size = 0;
    for (std::size_t i = 0; i < LENGTH_BYTES; ++i) {
        // The unsigned cast keeps bytes from 0x80 up from turning negative where char is signed.
        // Widening to 64 bits comes before the shift, which reaches 56 and would be undefined on a
        // 32-bit value.
        size |= std::uint64_t{static_cast<unsigned char>(length[i])} << (8 * i);
    }
    // The limit is tested before a byte of the document is read.
    if (size > MAX_STATE_BYTES) {
        return false;
    }
    bool changed = false;
    try {
        std::string doc;
        std::array<char, READ_CHUNK> chunk{};
        while (doc.size() < size) {
            // The last piece is shortened so that nothing past the document is consumed: 5000
            // bytes are read as 4096 and then 904.
            const std::size_t want = std::min<std::size_t>(chunk.size(), size - doc.size());
            if (!read_exact(*stream, chunk.data(), want)) {
                return false;
            }
            doc.append(chunk.data(), want);
        }
        // The snapshot must be taken before load_state, which replaces the values it is compared
        // with.
        const Values before = host_visible_values(self->core().params());
        if (!self->core().load_state(doc)) {
            return false;
        }
        changed = host_visible_values(self->core().params()) != before;
    } catch (...) {
        return false;
    }
    const HostExtensions& ext = self->host_extensions();
    // The host is notified only after the load has succeeded, so a rescan that reads values
    // straight away sees the new ones.
    if (changed && ext.params != nullptr && ext.params->rescan != nullptr) {
        ext.params->rescan(self->host(), CLAP_PARAM_RESCAN_VALUES);
    }
    // An open editor window follows the restored size.
    EditorBridge* editor = self->editor();
    if (editor != nullptr && editor->is_open() && ext.gui != nullptr &&
        ext.gui->request_resize != nullptr) {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        // The size is fetched after the load, so it reflects the restored state. The host's reply
        // to the resize request does not affect the result of the load.
        self->editor_host_size(width, height);
        ext.gui->request_resize(self->host(), width, height);
    }
    return true;
}

} // namespace

const clap_plugin_state STATE_EXTENSION{state_save, state_load};

} // namespace hummerlin::host::clap
