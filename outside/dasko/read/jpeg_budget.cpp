// jpeg_budget.cpp: FitJpegToBudget and JpegMemoryCap (see jpeg_budget.h).
//
// Decision: the decoder's scaling changes pixels (it is a different reconstruction
// from decoding whole and shrinking), so a picture that fits the budget is always
// decoded whole, and its export stays as it was byte for byte. Scaling is the way
// out only where the whole decode would be refused, and then only down to the
// largest output the caller can make, so that the export still shrinks a larger
// picture rather than enlarging a smaller one.
#include "jpeg_budget.h"
#include "jpeg_layout.h"

#include <climits>
#include <initializer_list>

namespace dasko {
namespace {

// A multi-scan file's coefficients (jpeg_layout.h).
uint64_t CoefficientBytes(jpeg_decompress_struct& c) {
    if (!jpeg_has_multiple_scans(&c)) {
        return 0;
    }
    JpegComponent comps[MAX_COMPONENTS];
    const auto count = static_cast<uint32_t>(c.num_components);
    for (uint32_t i = 0; i < count && i < MAX_COMPONENTS; ++i) {
        comps[i] = {static_cast<uint32_t>(c.comp_info[i].h_samp_factor),
                    static_cast<uint32_t>(c.comp_info[i].v_samp_factor)};
    }
    return JpegCoefficientBytes(c.image_width, c.image_height, comps,
                                count < MAX_COMPONENTS ? count : MAX_COMPONENTS);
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
