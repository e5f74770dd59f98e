// raster_picture.h: the raster picture writer, which writes one raster image held
// in memory as a whole BMP file on the current RasterState's output stream.
#pragma once

#include <cstdint>

#include "bmp/bmp_job.h"
#include "w32/w32.h"

namespace qv {

// image: in, handle of height rows of rowBytes(width, bits), bottom row first, 24-bit
//   pixels red, green, blue (at 24 bits they may be swapped in place);
// width, height: pixels; resolution: the source's pels per inch, 0 when none;
// bits: 1, 4, 8 or 24; pixelOrder: 1 for red, green, blue 24-bit rows.
// job: in/out, the drawing's settings and geometry (null: ERR_WRITE_SETUP).
// Reads the RasterState's outStream, palette, extent and status. Shrinks before and enlarges after
// the color reduction, reporting 20 per step that ran and 50 before writing. Returns 0 when the
// file was written; ERR_WRITE_SETUP (27) when nothing was written (no state, unknown color format,
// a source depth other than 1, 4, 8, 24, an image block smaller than its rows, memory for a step or
// the header refused); ERR_ABORTED (901) when the host asked to stop (nothing written); -1 when a
// row was written short.
int32_t WriteRasterPicture(BmpJob* job, HGLOBAL image, uint32_t width, uint32_t height,
                           uint32_t resolution, int16_t bits, int16_t pixelOrder);

} // namespace qv
