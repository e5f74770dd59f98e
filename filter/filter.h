// filter.h: the filter's own exports (C linkage) and the internal pieces of the
// export job that the exports share.
//
//   GetFilterInfo, QAVGetFilterVersion   filter_info.cpp
//   ExportGR, ExportBM, ExportCB, ExportBMCB, RunExportJob   export_job.cpp
//   BuildImportFilterPath                 import_path.cpp
//   EscapeSetup                           escape_setup.cpp
//
// The types are those of platform/filter_api.h, checked there by static_asserts in
// the defining files, so a host's GetProcAddress casts always match.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/filter_api.h"
#include "platform/status_record.h"
#include "platform/win32.h"

extern "C" {

// Version 2.00.04: major in the top byte, minor in the next, release in the low 16 bits.
W32_EXPORT uint32_t CDECL QAVGetFilterVersion(void);
// setup: out, the new setup handle or 0 (also stored when 0); null makes no setup.
// The other arguments are ignored. Returns 4 when a setup was created, else 0.
W32_EXPORT int16_t WINAPI GetFilterInfo(int32_t, int32_t, HGLOBAL* setup, int32_t);

// file: the output path at offset 12 (empty: the file comes back in a memory block).
// picture: six values handed to the import filter; element 0 receives the memory
//   block when the path is empty.
// setup: a setup handle from CreateSetup or GetFilterInfo.
// callerValue, callback: the host's write callback and the value given to it; a
//   callback of 0 keeps whatever callback the setup already holds.
// Returns 0, 5315 (no setup), 5318 (no import filter), 5355 (last dialog cancelled),
// or the export's result from the status context, in 16 bits.
W32_EXPORT int16_t WINAPI ExportGR(const ExportFileSpec* file, PictureRecord* picture,
                                   HGLOBAL setup);
W32_EXPORT int16_t WINAPI ExportBM(const ExportFileSpec* file, PictureRecord* picture,
                                   HGLOBAL setup);
W32_EXPORT int16_t WINAPI ExportCB(const ExportFileSpec* file, PictureRecord* picture,
                                   HGLOBAL setup, uint32_t callerValue, QvWriteCallback callback);
W32_EXPORT int16_t WINAPI ExportBMCB(const ExportFileSpec* file, PictureRecord* picture,
                                     HGLOBAL setup, uint32_t callerValue, QvWriteCallback callback);

// setup: the setup to work on. code: an escape code (filter_api.h). size: the size of
// the input value for codes 9 to 14 (4 or 8), and 4 for 18 and 19. input: the
// value's address, or for codes 25 and 81 the value itself. output: where codes 16,
// 17 and 26 write. writeProfile: nonzero also writes codes 9 to 14 into the current
// profile. Returns 0, or -1 for a failed request (which changes nothing).
W32_EXPORT int32_t WINAPI EscapeSetup(HGLOBAL setup, int32_t code, int32_t size, intptr_t input,
                                      void* output, int32_t writeProfile);

} // extern "C"

namespace qv {

inline constexpr uint32_t kFilterVersion = 0x02000004u;

// Export results of the job itself.
inline constexpr int16_t kExportNoSetup = 5315;
inline constexpr int16_t kExportNoImportFilter = 5318;
inline constexpr int16_t kExportDialogCancelled = 5355;

// The worker behind the four exports. driverEntry: dd_entry or RASTER_dd_entry.
int16_t RunExportJob(const ExportFileSpec* file, PictureRecord* picture, HGLOBAL setup,
                     DriverHandshake driverEntry, uint32_t callerValue, QvWriteCallback callback);

// The import filter's path beside this module's file.
// moduleFile: this module's full file name; baseName: "qorvu"; stem: "DASKO".
// out: MAX_PATH characters. Returns false (out empty) when the path would not fit.
bool BuildImportFilterPath(const char* moduleFile, const char* baseName, const char* stem,
                           char* out);

} // namespace qv
