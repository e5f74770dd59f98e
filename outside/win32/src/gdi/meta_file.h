// meta_file.h: metafile bytes and files (meta_file.cpp).
#pragma once

#include "gdi/internal.h"

#include <span>
#include <string>

namespace w32::gdi {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr size_t kPlaceableSize = 22;
constexpr size_t kMetaHeaderSize = 18;
// The largest metafile read from a file or from memory.
constexpr size_t kMaxMetafileBytes = size_t{256} << 20;

// The 18-byte header (type 1 memory, 2 disk) followed by the records.
std::vector<uint8_t> BuildMetafile(uint16_t type, const std::vector<uint8_t>& records,
                                   uint32_t objects, uint32_t maxRecordWords);
// Writes bytes to a temporary file beside path and renames it over path.
bool WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes);
// A metafile's records from file bytes: a placeable header is skipped; the
// metafile header must be valid. Returns false otherwise.
bool ParseMetafile(std::span<const uint8_t> file, std::vector<uint8_t>& out);

} // namespace w32::gdi
