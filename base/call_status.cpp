// call_status.cpp: CallStatus (see call_status.h).
#include "base/call_status.h"

namespace qv {

uint32_t CallStatus(StatusCallback callback, uint32_t context, uint32_t a, uint32_t b, uint32_t c,
                    uint32_t d, uint32_t e, uint32_t f) {
    if (callback == nullptr) {
        return 0;
    }
    const uint32_t r = callback(context, a, b, c, d, e, f);
    if (r != 0 && a == 0 && b == 0) {
        uint32_t block[10] = {};
        // block lives only until this function returns, so its address is good only during the
        // call. The second answer replaces r even when it is 0.
        return callback(context, 2, 61, 0, 0, 0, reinterpret_cast<uintptr_t>(block));
    }
    return r;
}

} // namespace qv
