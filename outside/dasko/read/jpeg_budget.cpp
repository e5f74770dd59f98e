// jpeg_budget.cpp: FitJpegToBudget and JpegMemoryCap (see jpeg_budget.h).
//
// Decision: the decoder's scaling changes pixels (it is a different reconstruction
// from decoding whole and shrinking), so a picture that fits the budget is always
// decoded whole, and its export stays as it was byte for byte. Scaling is the way
// out only where the whole decode would be refused, and then only down to the
// largest output the caller can make, so that the export still shrinks a larger
// picture rather than enlarging a smaller one.
#include "jpeg_budget.h"

#include <climits>
#include <initializer_list>

namespace dasko {
namespace {

uint64_t RoundUp(uint64_t v, uint64_t step) {
    return step == 0 ? v : (v + step - 1) / step * step;
}

// A multi-scan file's coefficients: every block of every component, 64 of 2 bytes,
// in whole MCUs (libjpeg's own padding).
uint64_t CoefficientBytes(jpeg_decompress_struct& c) {
    if (!jpeg_has_multiple_scans(&c)) {
        return 0;
    }
    uint64_t total = 0;
    for (int i = 0; i < c.num_components; ++i) {
        const jpeg_component_info& comp = c.comp_info[i];
        const uint64_t blocks = RoundUp(comp.width_in_blocks, uint64_t(comp.h_samp_factor)) *
                                RoundUp(comp.height_in_blocks, uint64_t(comp.v_samp_factor));
        total += blocks * DCTSIZE2 * sizeof(JCOEF);
    }
    return total;
}

uint64_t RowBytesOf(const DaskoPictureInfo& info, uint64_t width) {
    return width * (info.rowKind == DASKO_ROWS_RGB24 ? 3u : 1u);
}

} // namespace

long JpegMemoryCap(const Reader& r) {
    return r.limits.maxBytes > static_cast<uint64_t>(LONG_MAX)
               ? LONG_MAX
               : static_cast<long>(r.limits.maxBytes);
}

DaskoResult FitJpegToBudget(Reader& r, jpeg_decompress_struct& cinfo, bool cmyk) {
    DaskoPictureInfo& info = r.info;
    const uint64_t coefficients = CoefficientBytes(cinfo);
    auto own = [&](uint64_t width) { return coefficients + (cmyk ? width * 4 : 0); };
    if (FitsBudget(r, info.rowBytes, info.height, own(info.width))) {
        return DASKO_OK;
    }
    const uint32_t minWidth = r.limits.minWidth, minHeight = r.limits.minHeight;
    if (minWidth != 0 && minHeight != 0) {
        for (unsigned denom : {2u, 4u, 8u}) {
            cinfo.scale_num = 1;
            cinfo.scale_denom = denom;
            jpeg_calc_output_dimensions(&cinfo);
            const uint32_t w = cinfo.output_width, h = cinfo.output_height;
            if (w < minWidth || h < minHeight) {
                break;
            }
            if (FitsBudget(r, RowBytesOf(info, w), h, own(w))) {
                info.width = w;
                info.height = h;
                SetRowKind(info, static_cast<DaskoRowKind>(info.rowKind));
                if (info.hasResolution != 0) {
                    info.xDpi /= denom;
                    info.yDpi /= denom;
                }
                return DASKO_OK;
            }
        }
        cinfo.scale_num = 1;
        cinfo.scale_denom = 1;
    }
    return CheckBudget(r, info.rowBytes, own(info.width));
}

} // namespace dasko
