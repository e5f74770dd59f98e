// tiff_layout.cpp: the TIFF decisions of tiff_layout.h.
#include "tiff_layout.h"

#include <cmath>

namespace dasko {
namespace {

// The TIFF tag values the decisions name.
constexpr uint32_t kMinIsWhite = 0, kMinIsBlack = 1, kRgb = 2, kPalette = 3, kSeparated = 5,
                   kYCbCr = 6;
// Samples of the void format are handled like unsigned ones; any other format stays Whole.
constexpr uint32_t kFormatUint = 1, kFormatVoid = 4;
constexpr uint32_t kPlanarSeparate = 2;
constexpr uint32_t kCompressionJpeg = 7;
constexpr uint32_t kInksetCmyk = 1;
constexpr uint32_t kAssociatedAlpha = 1, kUnassociatedAlpha = 2;

} // namespace

// Works on a local layout and copies it out at the end, so *out is untouched when the sample
// counts are refused. Starting from Whole, each photometric case moves to a direct mode when all
// its conditions hold; an unusual file therefore ends as Whole and not as an error.
DaskoResult ChooseTiffRows(Reader& r, const TiffFacts& f, TiffLayout* out) {
    DaskoPictureInfo& info = r.info;
    TiffLayout l{};
    const uint32_t photometric = f.hasPhotometric ? f.photometric : f.spp >= 3 ? kRgb : kMinIsBlack;
    if (f.spp == 0 || f.extraCount > f.spp) {
        // A message that is already set is kept, as it was written closer to the cause.
        if (r.message[0] == '\0') {
            Fail(r, DASKO_ERR_CORRUPT, "TIFF: bad sample counts");
        }
        return DASKO_ERR_CORRUPT;
    }
    // With one sample a pixel, separate planes and interleaved samples are the same bytes, so the
    // flag stays false.
    l.separate = f.planar == kPlanarSeparate && f.spp > 1;
    // Cannot wrap, since extraCount is at most spp here. With spp 4 and one extra sample there are
    // 3 colour samples, and alphaSample below is 3, the zero-based index just after them; it means
    // something only when the mode has alpha.
    l.colorSamples = f.spp - f.extraCount;
    const bool alpha = f.extraCount > 0 &&
                       (f.firstExtra == kAssociatedAlpha || f.firstExtra == kUnassociatedAlpha);
    l.premultiplied = alpha && f.firstExtra == kAssociatedAlpha;
    l.alphaSample = l.colorSamples;
    // The direct colour and alpha modes take whole-byte samples (wide); indexed rows also take the
    // depths below 8 bits (packed).
    const bool wide = f.bps == 8 || f.bps == 16;
    const bool packed = f.bps == 1 || f.bps == 2 || f.bps == 4 || f.bps == 8;
    l.mode = TiffRows::Whole;
    if (f.format == kFormatUint || f.format == kFormatVoid) {
        switch (photometric) {
        case kMinIsBlack:
        case kMinIsWhite:
            if (l.colorSamples >= 1 && alpha && wide) {
                l.mode = TiffRows::GrayAlpha;
                SetGrayRamp(info, 8);
            } else if (l.colorSamples >= 1 && !alpha && (packed || f.bps == 16)) {
                l.mode = TiffRows::Index;
                // 16-bit gray is delivered as its high byte, so it needs the 256-entry ramp of 8
                // bits.
                SetGrayRamp(info, f.bps == 16 ? 8 : f.bps);
            }
            l.whiteIsZero = photometric == kMinIsWhite;
            // Indexed gray is inverted in the palette and its samples stay as stored: an entry of
            // 85 becomes 170. GrayAlpha keeps the plain ramp, because its indices are composited
            // results; there the inversion is left to whoever reads whiteIsZero.
            if (l.mode == TiffRows::Index && l.whiteIsZero) {
                for (uint32_t i = 0; i < 3 * info.paletteSize; ++i) {
                    info.palette[i] = static_cast<uint8_t>(255 - info.palette[i]);
                }
            }
            break;
        case kPalette:
            if (f.spp == 1 && packed && f.red != nullptr) {
                l.mode = TiffRows::Index;
                // Called for the palette size the loop below runs to; the loop then replaces every
                // gray entry with the colour map's. A 16-bit map entry of 0x8000 becomes 128.
                SetGrayRamp(info, f.bps);
                for (uint32_t i = 0; i < info.paletteSize; ++i) {
                    info.palette[3 * i] = static_cast<uint8_t>(f.red[i] >> 8);
                    info.palette[3 * i + 1] = static_cast<uint8_t>(f.green[i] >> 8);
                    info.palette[3 * i + 2] = static_cast<uint8_t>(f.blue[i] >> 8);
                }
            }
            break;
        case kYCbCr:
            // YCbCr in other compressions, in separate planes or at other depths stays Whole,
            // since jpegAsRgb depends on the JPEG codec doing the colour conversion.
            if (f.compression == kCompressionJpeg && !l.separate && f.bps == 8 &&
                l.colorSamples == 3) {
                l.jpegAsRgb = true;
                l.mode = alpha ? TiffRows::Rgba : TiffRows::Rgb;
            }
            break;
        case kRgb:
            if (l.colorSamples >= 3 && wide) {
                l.mode = alpha ? TiffRows::Rgba : TiffRows::Rgb;
            }
            break;
        case kSeparated:
            if (f.inkset == kInksetCmyk && l.colorSamples >= 4 && wide) {
                l.mode = TiffRows::Cmyk;
            }
            break;
        default:
            break;
        }
    }
    // The indexed modes have set up their ramp above; the remaining modes, Whole included, deliver
    // RGB rows.
    if (l.mode != TiffRows::Index && l.mode != TiffRows::GrayAlpha) {
        SetRowKind(info, DASKO_ROWS_RGB24);
    }
    *out = l;
    return DASKO_OK;
}

void SetTiffResolution(DaskoPictureInfo& info, bool hasX, float x, bool hasY, float y,
                       uint32_t unit) {
    if (!hasX) {
        return;
    }
    if (!hasY) {
        y = x;
    }
    // A scale of 0 stands for a unit without a physical size and fails the test below. In
    // centimetres, 118.11 becomes about 300 dpi.
    const double scale = unit == 2 ? 1.0 : unit == 3 ? 2.54 : 0.0;
    // Both axes must be finite and positive, otherwise neither is stored and info keeps what it
    // had.
    if (scale > 0 && std::isfinite(x) && std::isfinite(y) && x > 0 && y > 0) {
        info.hasResolution = 1;
        info.xDpi = x * scale;
        info.yDpi = y * scale;
    }
}

} // namespace dasko
