// progress.h: progress reports of the band writer to the running export's status
// callback.
#pragma once

#include <cstdint>

#include "bmp/bmp_job.h"

namespace qv {

// job: in, may be null; percentage: 0 to 100. Reports it through the job's
// statusRecord (when set and it has a callback). Returns 0 to go on, ERR_ABORTED (901) when the
// host asked to stop.
int32_t ReportProgress(const BmpJob* job, uint32_t percentage);

} // namespace qv
