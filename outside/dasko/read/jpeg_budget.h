// jpeg_budget.h: the memory budget of a JPEG decode (jpeg_budget.cpp).
#ifndef DASKO_READ_JPEG_BUDGET_H
#define DASKO_READ_JPEG_BUDGET_H

#include "reader_internal.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

namespace dasko {

// The most memory libjpeg may take for the reader: its budget, as a long.
long JpegMemoryCap(const Reader& r);

// After jpeg_read_header and the choice of output colours, before
// jpeg_start_decompress: checks the decoded picture and the decoder's coefficient
// memory (progressive and multi-scan files) against the budget. Within it, nothing
// changes. Over it, picks the decoder's scaling 1/2, 1/4 or 1/8 (the least that
// fits) when the scaled picture stays at least limits.minWidth x minHeight, and
// updates r.info (size, row bytes, resolution divided by the scale); otherwise
// DASKO_ERR_BUDGET.
//   cinfo: the decompressor (in/out: scale_num, scale_denom)
//   cmyk: the decode needs a CMYK row of its own
DaskoResult FitJpegToBudget(Reader& r, jpeg_decompress_struct& cinfo, bool cmyk);

} // namespace dasko

#endif // DASKO_READ_JPEG_BUDGET_H
