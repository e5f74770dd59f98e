// import.h: one import: the request's source picture, the driver's handshake and
// open, the choice between the raster and the vector protocol, and the close.
#pragma once

#include <cstdint>

#include "platform/result_codes.h"
#include "platform/status_record.h"
#include "reader.h"

namespace dasko {

// The import filter's failures, from the one table of platform/result_codes.h: a
// picture reader's failure n is kErrSourceFirst + n.
inline constexpr int32_t kErrSourceFirst = qv::kSourceCodeFirst;
inline constexpr int32_t kErrNoMemory = qv::ERR_SOURCE_MEMORY;      // our buffers, too
inline constexpr int32_t kErrBadRequest = qv::ERR_SOURCE_ARGUMENT;  // no request, no text
inline constexpr int32_t kErrNoSource = qv::ERR_SOURCE_NONE;        // an empty request text
inline constexpr int32_t kErrNoEntry = qv::ERR_IMPORT_NO_ENTRY;     // no 32-bit entry
inline constexpr int32_t kErrNotRaster = qv::ERR_IMPORT_NOT_RASTER; // not the raster driver
inline constexpr int32_t kErrNoChain = qv::ERR_IMPORT_NO_CHAIN;     // DASKOGDI32.DRV missing
static_assert(kErrSourceFirst + DASKO_ERR_NO_MEMORY == kErrNoMemory);
static_assert(kErrSourceFirst + DASKO_ERR_ARGUMENT == kErrBadRequest);

// Widest and tallest picture the raster path sends: the driver's image descriptor
// holds both in 16 bits.
inline constexpr uint32_t kMaxRasterSide = 65535;

// What the host asked of this import beyond the request's source path. ImportFile
// fills it from the support library's import flags (VxImportFlags), which the host
// sets beside the request text (VxSetImportFlags); see ImportOptionsFromFlags.
struct ImportOptions {
    bool autoOrient; // turn a raster picture upright as its EXIF orientation says
};

// flags: VX_IMPORT_* bits of vornex32.h. Unknown bits are ignored.
ImportOptions ImportOptionsFromFlags(uint32_t flags);

// outputPath: the export's output path ("" or null: memory or the host's callback);
// request: the export job's request; options: as above. Returns 0 or the code
// reported through the status context (6009 unreported when there is no
// StatusRecord to report to).
int32_t RunImport(const char* outputPath, qv::ImportRequest* request, const ImportOptions& options);

// The import filter's own module handle (from its entry-point notification).
HINSTANCE ImportModule();

// The chained driver's file, beside the import filter's own.
inline constexpr char kChainFile[] = "DASKOGDI32.DRV";

} // namespace dasko
