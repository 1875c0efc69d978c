#pragma once
// Reads a fuzzer's bytes as a stream of small decisions; past the end every read gives 0, so
// any input is a complete script.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace hummerlin::fuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) noexcept
        : data_(data), size_(data != nullptr ? size : 0) {}

    bool empty() const noexcept { return pos_ >= size_; }
    std::size_t remaining() const noexcept { return pos_ < size_ ? size_ - pos_ : 0; }

    template <typename T> T take() noexcept {
        T v{};
        std::uint8_t bytes[sizeof(T)] = {};
        for (std::size_t i = 0; i < sizeof(T) && pos_ < size_; ++i) {
            bytes[i] = data_[pos_++];
        }
        std::memcpy(&v, bytes, sizeof(T));
        return v;
    }
    std::uint8_t byte() noexcept { return take<std::uint8_t>(); }
    /// A number in [0, n) (0 when n is 0).
    std::uint32_t below(std::uint32_t n) noexcept { return n == 0 ? 0 : take<std::uint16_t>() % n; }
    /// The next `n` bytes (fewer at the end), as a pointer into the input.
    const std::uint8_t* bytes(std::size_t& n) noexcept {
        n = n < remaining() ? n : remaining();
        const std::uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

} // namespace hummerlin::fuzz
