// progress.h: progress reports of the band writer to the running export's status
// callback.
#pragma once

#include <cstdint>

namespace qv {

// percentage: 0 to 100. Reports it through the current SetupRecord's statusRecord
// (when set and it has a callback). Returns 0 to go on, ERR_ABORTED (901) when the
// host asked to stop.
int32_t ReportProgress(uint32_t percentage);

} // namespace qv
