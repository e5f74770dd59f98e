// budget.cpp: the memory budget of a decode (CheckBudget, FitsBudget; see
// reader_internal.h). The budget counts what the decode keeps at once: the picture
// as the driver receives and holds it, and the reader's own buffers; the small
// fixed-size state of a reader and of its library is not counted.
#include "reader_internal.h"

namespace dasko {

bool FitsBudget(const Reader& r, uint64_t rowBytes, uint64_t height, uint64_t ownBytes) {
    uint64_t picture = 0, total = 0;
    return MulSize(rowBytes, height, &picture) && AddSize(picture, ownBytes, &total) &&
           total <= r.limits.maxBytes;
}

DaskoResult CheckBudget(Reader& r, uint64_t rowBytes, uint64_t ownBytes) {
    const DaskoPictureInfo& info = r.info;
    if (FitsBudget(r, rowBytes, info.height, ownBytes)) {
        return DASKO_OK;
    }
    const long double mib = 1024.0L * 1024.0L;
    const long double need =
        (static_cast<long double>(rowBytes) * info.height + static_cast<long double>(ownBytes)) /
        mib;
    return Fail(r, DASKO_ERR_BUDGET,
                "%u x %u pixels need %.0Lf MiB to decode, the memory limit is %.0Lf MiB",
                info.width, info.height, need, static_cast<long double>(r.limits.maxBytes) / mib);
}

} // namespace dasko
