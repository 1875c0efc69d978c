#pragma once
// Writes 8-bit RGBA rows (top row first) as a PNG file, compressed with zlib.

#include <cstdint>
#include <string>
#include <vector>

namespace hummerlin::editor::testing {

bool write_png(const std::string& path, int width, int height,
               const std::vector<std::uint8_t>& rgba);

} // namespace hummerlin::editor::testing
