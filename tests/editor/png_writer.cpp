/*
 * Builds a complete PNG in memory, then writes it with one call. The pixel rows are copied with a
 * filter byte each, packed by zlib and framed as chunks that carry their own length and checksum.
 * The size check and the compression come before the file is opened, so a failure in either leaves
 * an existing file at that path untouched.
 */
#include "png_writer.hpp"

#include <zlib.h>

#include <cstdio>

namespace hummerlin::editor::testing {
namespace {

// PNG integers are big-endian, so the top byte goes first: 460 becomes 00 00 01 CC.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

// The length counts the data alone, while the CRC covers type and data but not the length; start
// marks where that range begins. type must hold at least four characters.
void put_chunk(std::vector<std::uint8_t>& out, const char* type,
               const std::vector<std::uint8_t>& data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    put_u32(out, static_cast<std::uint32_t>(crc));
}

} // namespace

bool write_png(const std::string& path, int width, int height,
               const std::vector<std::uint8_t>& rgba) {
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    // A negative width has already wrapped in stride, but the sign tests come first and stop it
    // from being used.
    if (width <= 0 || height <= 0 || rgba.size() != stride * static_cast<std::size_t>(height)) {
        return false;
    }
    // Each row starts with filter type 0 (none); the window is opaque, so alpha is set to 255.
    std::vector<std::uint8_t> raw;
    // One extra byte per row for the filter type: 2 by 2 pixels take (8 + 1) * 2 = 18 bytes.
    raw.reserve((stride + 1) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (std::size_t x = 0; x < stride; x += 4) {
            const std::uint8_t* p = rgba.data() + static_cast<std::size_t>(y) * stride + x;
            raw.insert(raw.end(), {p[0], p[1], p[2], 255});
        }
    }
    // packed_size goes into compress2 as the room available and comes back as the bytes used,
    // hence the resize afterwards.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9) !=
        Z_OK) {
        return false;
    }
    packed.resize(packed_size);

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put_u32(header, static_cast<std::uint32_t>(width));
    put_u32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA, deflate, no filter, no interlace
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", packed);
    put_chunk(png, "IEND", {});

    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // fclose runs first so that the file is closed even after a short write. It also flushes
    // buffered bytes, so its failure counts as a failed write.
    return std::fclose(f) == 0 && ok;
}

} // namespace hummerlin::editor::testing
