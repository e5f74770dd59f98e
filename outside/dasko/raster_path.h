// raster_path.h: one raster picture from an open picture reader to the raster
// driver, in the order its state gate admits.
#pragma once

#include <cstdint>

#include "driver_link.h"
#include "platform/driver_protocol.h"
#include "reader.h"

namespace dasko {

// The opcodes the import filter sends are named in platform/driver_protocol.h.

// Rows of one band: at most 64, and fewer when a band would pass 4 MiB.
inline constexpr uint32_t kBandRows = 64;
inline constexpr uint64_t kBandBytes = uint64_t{4} << 20;

// The bits per pixel a picture is sent with: 24 for RGB rows; for indexed rows 1, 4
// or 8 as the palette has at most 2, at most 16 or more entries.
uint32_t SendBits(const DaskoPictureInfo& info);

// Bytes of one row of `width` pixels at `bits`, padded to 4 bytes; 0 on overflow.
uint64_t RowBytes(uint64_t width, uint32_t bits);

// Rows per band for rows of `rowBytes` bytes in a picture of `height` rows.
uint32_t BandRows(uint64_t rowBytes, uint32_t height);

// Packs `width` 8-bit indices into a row of 1- or 4-bit pixels, most significant
// first (bits 8 copies); index bits above `bits` are dropped.
void PackIndices(const uint8_t* indices, uint8_t* row, uint32_t width, uint32_t bits);

// link: an open link to the raster driver; reader/info: an open reader and its
// description; source: the source path for messages. Sends the whole picture and
// closes the output. On a failure the code is reported, the output abandoned (no
// file) and the code returned; a stop request ends it quietly (its 901 comes from
// the status context). Returns 0 when the driver took the picture.
int32_t SendRasterPicture(DriverLink& link, DaskoReader* reader, const DaskoPictureInfo& info,
                          const char* source);

} // namespace dasko
