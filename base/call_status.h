// call_status.h: CallStatus, the one way the drivers and the band writer call the
// export's status callback.
#pragma once

#include <cstdint>

#include "platform/status_record.h"

namespace qv {

// Calls callback(context, a..f) and returns its answer; 0 for a null callback.
// When the answer is nonzero and a and b are both 0 (a poll or a progress report),
// the stop request is confirmed with a second call (context, 2, 61, 0, 0, 0,
// address of ten zero u32) whose answer is returned instead.
uint32_t CallStatus(StatusCallback callback, uint32_t context, uint32_t a, uint32_t b, uint32_t c,
                    uint32_t d, uint32_t e, uint32_t f);

} // namespace qv
