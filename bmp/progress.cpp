// progress.cpp: ReportProgress (see progress.h).
#include "bmp/progress.h"

#include "base/call_status.h"
#include "platform/result_codes.h"
#include "platform/status_record.h"

namespace qv {

// Folds any nonzero answer of the callback into ERR_ABORTED, so a caller need only test for zero.
// A missing job, record or callback counts as consent to go on.
int32_t ReportProgress(const BmpJob* job, uint32_t percentage) {
    const StatusRecord* status = job != nullptr ? job->statusRecord : nullptr;
    if (status == nullptr || status->statusCallback == nullptr) {
        return 0;
    }
    const uint32_t answer =
        CallStatus(status->statusCallback, status->statusContext, 0, 0, 0, percentage, 0, 0);
    return answer != 0 ? ERR_ABORTED : 0;
}

} // namespace qv
