// vector_path.h: one picture to the vector driver, which forwards every command to
// the chained driver DASKOGDI32.DRV (gdi/chain_driver.h): a metafile source record by
// record, a raster source as one bitmap drawn over its extent.
#pragma once

#include <cstdint>

#include "driver_link.h"
#include "reader.h"
#include "wmf_source.h"

namespace dasko {

// Largest raster source the vector path takes: metafile coordinates are 16-bit, and
// the recorded bitmap must stay well inside the recording metafile's 256 MiB.
inline constexpr uint32_t kMaxVectorSide = 32767;
inline constexpr uint64_t kMaxVectorPixels = uint64_t{1} << 26;

// link: an open link to the vector driver; wmf: a checked metafile; source: the path
// for messages. Sends OP_SET_EXTENT (the bounds), OP_SET_UNITS (mode 1 with the
// placeable header's units per inch, else mode 0), then the source's window and
// object count, every record and the end. A failure is reported and a stop
// requested (so that the close writes nothing); returns 0 or the code.
int32_t SendVectorMetafile(DriverLink& link, const WmfSource& wmf, const char* source);

// link: as above; reader/info: an open raster reader; source: the path. Reads the
// whole picture into one device-independent bitmap and sends it drawn over the
// extent (0, 0) - (width, height), with the file's resolution as the units. Pictures
// beyond kMaxVectorSide or kMaxVectorPixels are refused as too large.
int32_t SendVectorBitmap(DriverLink& link, DaskoReader* reader, const DaskoPictureInfo& info,
                         const char* source);

// A metafile on the raster path: plays it into a 24-bit bitmap at its own size (its
// bounds in logical units; with units per inch, its size in inches at `dpi`), held
// as a BMP file in memory that a picture reader then reads. The size is scaled down
// (aspect kept) to fit kMaxVectorSide and kMaxVectorPixels. bmp: the BMP block
// (out; the caller frees it after closing the reader); reader/info as DaskoOpenMemory.
DaskoResult RenderMetafile(const WmfSource& wmf, uint32_t dpi, HGLOBAL* bmp, DaskoReader** reader,
                           DaskoPictureInfo* info);

} // namespace dasko
