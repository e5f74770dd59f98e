// band_writer.h: the band writer, which writes a whole BMP file from an
// ImageSource, band by band, reporting progress after every band.
#pragma once

#include <cstdint>

#include "bmp/bmp_job.h"
#include "bmp/image_source.h"
#include "vornex32/vornex32.h"

namespace qv {

// job: in/out, the settings and geometry (null: ERR_WRITE_SETUP); stream: in, open
// for writing; context: in, handed to SOURCE_DESCRIBE; source: in.
// The output geometry and depth come from the job; the height is
// made even. Returns 0; ERR_WRITE_SETUP (27) when a buffer cannot be allocated, the
// color format is unknown, the size cannot be written, the source delivers no rows
// (SOURCE_OPEN returns 0, or a band comes back missing or too small) or the header
// is refused; -1 when a row or the end-of-bitmap escape was written short;
// ERR_ABORTED (901) when the host asked to stop after a band. After a failure past
// the header the file stays incomplete (no completion patch); closing or removing
// it is the caller's business.
int32_t WriteBandedPicture(BmpJob* job, VXSTREAM stream, void* context, ImageSource source);

} // namespace qv
