// export_entries.cpp: ExportGR, ExportBM, ExportCB and ExportBMCB, the four faces of
// the export job: the vector path (dd_entry) or the raster path (RASTER_dd_entry),
// with or without the host's write callback.
#include <type_traits>

#include "filter/filter.h"
#include "protocol/driver_entry.h"

// Gives hosts four C entry points that differ in the driver entry they choose and in whether they
// take a caller value and callback. Each goes through Run, which calls RunExportJob and returns
// its 16-bit result. The assertions stop the build if an export's signature drifts from the
// pointer type declared for it.
static_assert(std::is_same_v<decltype(&ExportGR), ExportProc>);
static_assert(std::is_same_v<decltype(&ExportBM), ExportProc>);
static_assert(std::is_same_v<decltype(&ExportCB), ExportCallbackProc>);
static_assert(std::is_same_v<decltype(&ExportBMCB), ExportCallbackProc>);

namespace qv {
namespace {

static_assert(std::is_same_v<decltype(&dd_entry), DriverHandshake>);
static_assert(std::is_same_v<decltype(&RASTER_dd_entry), DriverHandshake>);

int16_t Run(const ExportFileSpec* file, PictureRecord* picture, HGLOBAL setup,
            DriverHandshake entry, uint32_t callerValue, QvWriteCallback callback) {
    // The callers are C exports, so an exception must not leave them; it becomes the result -1.
    try {
        return RunExportJob(file, picture, setup, entry, callerValue, callback);
    } catch (...) {
        return -1;
    }
}

} // namespace
} // namespace qv

using namespace qv;

extern "C" int16_t WINAPI ExportGR(const ExportFileSpec* file, PictureRecord* picture,
                                   HGLOBAL setup) {
    // With a null callback RunExportJob skips its EscapeSetup call, so a callback stored by an
    // earlier export stays in the setup.
    return Run(file, picture, setup, dd_entry, 0, nullptr);
}

extern "C" int16_t WINAPI ExportBM(const ExportFileSpec* file, PictureRecord* picture,
                                   HGLOBAL setup) {
    return Run(file, picture, setup, RASTER_dd_entry, 0, nullptr);
}

extern "C" int16_t WINAPI ExportCB(const ExportFileSpec* file, PictureRecord* picture,
                                   HGLOBAL setup, uint32_t callerValue, QvWriteCallback callback) {
    // The callback is stored in the setup and outlasts this call, while callerValue travels in the
    // job's own StatusRecord.
    return Run(file, picture, setup, dd_entry, callerValue, callback);
}

extern "C" int16_t WINAPI ExportBMCB(const ExportFileSpec* file, PictureRecord* picture,
                                     HGLOBAL setup, uint32_t callerValue,
                                     QvWriteCallback callback) {
    return Run(file, picture, setup, RASTER_dd_entry, callerValue, callback);
}
