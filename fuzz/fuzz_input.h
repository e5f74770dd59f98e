// fuzz_input.h: reading a fuzz input as a stream of values; past its end every byte
// reads as 0, so a target never has to check the length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzz {

class Input {
  public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    template <typename T>
    T Value() {
        T v{};
        uint8_t bytes[sizeof(T)] = {};
        for (auto& b : bytes) {
            b = Byte();
        }
        std::memcpy(&v, bytes, sizeof v);
        return v;
    }
    void Fill(uint8_t* out, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            out[i] = Byte();
        }
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

} // namespace fuzz
