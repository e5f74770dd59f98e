// bmp_job.h: the encoder's job record: the settings one export writes with, the
// geometry the encoder works out, and the RLE row buffer.
//
// A driver fills one at its open from the locked setup (setup/encoder_job.h) and
// hands it to every encoder call of the drawing; the encoder reads nothing else.
// The geometry fields are in/out: ComputeOutputGeometry updates them, so a second
// picture of the same drawing starts from the first one's results; they end with
// the drawing and never reach the setup.
#pragma once

#include <cstdint>

#include "platform/status_record.h"
#include "w32/w32.h"

namespace qv {

// The display's size (inches) and pels per inch; a zero xPpi when there is none.
using DisplayMetricsProc = int32_t (*)(double* widthInches, double* heightInches, uint16_t* xPpi,
                                       uint16_t* yPpi);

struct BmpJob {
    // Settings (base/setting_ids.h).
    uint32_t colorFormat;
    uint32_t compression;
    uint32_t fileType;
    uint32_t sizeMode;
    uint32_t resolutionMode;
    // Geometry: the box in inches and the resolution in pels per inch.
    double width, height;
    int16_t xResolution, yResolution;
    DisplayMetricsProc displayMetrics; // asked at most once per geometry; null: no display
    const StatusRecord* statusRecord;  // progress reports go here; may be null
    // Set by WriteBmpHeader.
    uint32_t bitCount, paletteCount;
    HGLOBAL rleBufferHandle; // one encoded row, from WriteBmpHeader to FinishBmpFile
    uint8_t* rleBuffer;      // locked while it exists
};

} // namespace qv
