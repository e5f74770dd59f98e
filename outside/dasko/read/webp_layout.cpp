// webp_layout.cpp: the WebP decisions of webp_layout.h.
#include "webp_layout.h"

namespace dasko {

DaskoResult CheckWebpFileSize(Reader& r) {
    uint64_t bound = 0;
    if (r.in.file != nullptr && (!MulSize(r.limits.maxPixels, 8, &bound) ||
                                 !AddSize(bound, 1u << 20, &bound) || r.in.size > bound)) {
        return Fail(r, DASKO_ERR_TOO_LARGE, "WebP: the file is too large");
    }
    return DASKO_OK;
}

DaskoResult CheckWebpBudget(Reader& r, uint64_t fileBytes, bool alpha, bool animation) {
    // Bounded by the dimension check: at most 4 bytes a pixel, twice.
    const uint64_t pixels = uint64_t{r.info.width} * r.info.height;
    const uint64_t picture = pixels * (alpha || animation ? 4 : 3);
    return CheckBudget(r, r.info.rowBytes, fileBytes + picture + (animation ? pixels * 4 : 0));
}

} // namespace dasko
