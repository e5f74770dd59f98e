// command_fields.h: reading and writing the little-endian fields of a command
// record at byte offsets. Fields need not be aligned, so every access is a memcpy
// (the host is little-endian, as the records are).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qv {

// T: a trivially copyable field type; record: the record's first byte.
template <typename T>
T FieldAt(const uint8_t* record, size_t offset) {
    T value{};
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

template <typename T>
void StoreAt(uint8_t* record, size_t offset, const T& value) {
    std::memcpy(record + offset, &value, sizeof value);
}

} // namespace qv
