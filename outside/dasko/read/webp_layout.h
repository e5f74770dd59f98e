// webp_layout.h: the WebP decisions shared by the libwebp reader and the Windows
// reader (webp_layout.cpp): the file size limit and the memory budget.
#ifndef DASKO_READ_WEBP_LAYOUT_H
#define DASKO_READ_WEBP_LAYOUT_H

#include "reader_internal.h"

namespace dasko {

// A file source may be at most 8 bytes a pixel of the pixel limit plus 1 MiB (the
// libwebp reader holds it whole); DASKO_ERR_TOO_LARGE beyond. Memory sources pass.
DaskoResult CheckWebpFileSize(Reader& r);

// The budget of a decode (after the dimensions are in r.info): the file's bytes
// (fileBytes, 0 for a memory source), the decoded picture (RGBA with alpha or
// animation, else RGB) and an animation's own canvas.
DaskoResult CheckWebpBudget(Reader& r, uint64_t fileBytes, bool alpha, bool animation);

} // namespace dasko

#endif // DASKO_READ_WEBP_LAYOUT_H
