// orient.cpp: DaskoOrient and the turned rows behind it: a picture delivered in
// display order as its EXIF orientation says.
//
// The orientation (1..8) names where the stored picture's first row and first
// column lie when it is displayed. As a mapping of the stored pixel (x, y) of a
// W x H picture to its displayed place (dx, dy), each orientation is a transpose
// or not, then a mirror of either displayed axis or not:
//   no transpose  dx = x or W-1-x,  dy = y or H-1-y
//   transpose     dx = y or H-1-y,  dy = x or W-1-x   (the picture becomes H x W)
// Orientation 2 only mirrors rows and streams: each row is reversed where it was
// delivered. Every other one needs the whole picture: the stored rows are decoded a
// band at a time and each pixel is written straight to its displayed place in one
// block of the displayed picture, so the picture exists once, plus one band of
// stored rows while it is read. Rows are then copied out of that block. A transpose
// walks the band column by column (PlaceBand), which keeps its writes contiguous.
#include "reader_internal.h"

#include <array>
#include <cstddef>
#include <cstring>

namespace dasko {
namespace {

struct Mapping {
    bool transpose;
    bool mirrorX; // dx counts from the displayed picture's right edge
    bool mirrorY; // dy counts from its bottom edge
};

// Row n - 1 is orientation n.
constexpr std::array<Mapping, 8> kMappings = {{
    {false, false, false}, // 1: as stored
    {false, true, false},  // 2: mirrored left to right
    {false, true, true},   // 3: turned 180 degrees
    {false, false, true},  // 4: mirrored top to bottom
    {true, false, false},  // 5: mirrored along the top-left to bottom-right diagonal
    {true, true, false},   // 6: stored turned 90 degrees anticlockwise: turn clockwise
    {true, true, true},    // 7: mirrored along the other diagonal
    {true, false, true},   // 8: stored turned 90 degrees clockwise: turn anticlockwise
}};
static_assert(kMappings.size() == 8);

// Stored rows decoded per call while a whole picture is read: at most 64, fewer
// when 64 rows would pass 1 MiB, at least 1.
constexpr uint64_t kBandBytes = uint64_t{1} << 20;
constexpr uint32_t kBandRows = 64;

void ReverseRow(uint8_t* row, uint32_t width, uint32_t pixelBytes) {
    for (uint32_t a = 0, b = width - 1; a < b; ++a, --b) {
        uint8_t* p = row + size_t{a} * pixelBytes;
        uint8_t* q = row + size_t{b} * pixelBytes;
        for (uint32_t k = 0; k < pixelBytes; ++k) {
            const uint8_t t = p[k];
            p[k] = q[k];
            q[k] = t;
        }
    }
}

// Writes stored rows y .. y + n - 1 of the stored W x H picture (n rows from `band`,
// `stride` bytes apart) to their displayed places. Without a transpose each stored
// row is a displayed row, copied forwards or backwards. With one, each stored column
// becomes a displayed row: the band is taken a column at a time, so that its n
// pixels land side by side in that row while the band stays in the cache.
void PlaceBand(const Turn& t, const Mapping& m, uint32_t storedWidth, uint32_t storedHeight,
               uint32_t y, uint32_t n, const uint8_t* band, size_t stride) {
    const size_t pb = t.pixelBytes;
    const ptrdiff_t back = -static_cast<ptrdiff_t>(pb), forth = static_cast<ptrdiff_t>(pb);
    if (!m.transpose) {
        for (uint32_t i = 0; i < n; ++i) {
            const uint64_t dy = m.mirrorY ? storedHeight - 1 - (y + i) : y + i;
            uint8_t* dst = t.picture.data + dy * t.rowBytes;
            const uint8_t* src = band + stride * i;
            if (!m.mirrorX) {
                std::memcpy(dst, src, t.rowBytes);
                continue;
            }
            dst += uint64_t{storedWidth - 1} * pb;
            for (uint32_t x = 0; x < storedWidth; ++x, dst += back, src += pb) {
                std::memcpy(dst, src, pb);
            }
        }
        return;
    }
    const uint64_t dx = m.mirrorX ? storedHeight - 1 - y : y; // the band's first row
    const ptrdiff_t step = m.mirrorX ? back : forth;
    for (uint32_t x = 0; x < storedWidth; ++x) {
        const uint64_t dy = m.mirrorY ? storedWidth - 1 - x : x;
        uint8_t* dst = t.picture.data + dy * t.rowBytes + dx * pb;
        const uint8_t* src = band + size_t{x} * pb;
        if (pb == 1) {
            for (uint32_t i = 0; i < n; ++i, dst += step, src += stride) {
                *dst = *src;
            }
        } else {
            for (uint32_t i = 0; i < n; ++i, dst += step, src += stride) {
                std::memcpy(dst, src, 3);
            }
        }
    }
}

// Decodes every stored row into the displayed picture.
DaskoResult ReadWhole(Reader& r) {
    Turn& t = r.turn;
    const Mapping& m = kMappings[t.orientation - 1];
    const uint32_t width = r.info.width, height = r.info.height;
    const uint64_t rowBytes = r.info.rowBytes;
    // The displayed picture: width * height * pixel bytes, bounded by the size limits
    // that the open checked.
    uint64_t bytes = 0;
    if (!MulSize(t.rowBytes, t.height, &bytes)) {
        return DASKO_ERR_TOO_LARGE;
    }
    DaskoResult res = BlockAlloc(t.picture, bytes);
    if (res != DASKO_OK) {
        return Fail(r, res, "no memory for the turned picture (%llu bytes)",
                    static_cast<unsigned long long>(bytes));
    }
    uint64_t bandRows = kBandBytes / rowBytes;
    bandRows = bandRows < 1 ? 1 : bandRows > kBandRows ? kBandRows : bandRows;
    Block band{};
    // At most 1 MiB, or one row (at most maxSide * 3 bytes).
    res = BlockAlloc(band, rowBytes * bandRows);
    if (res != DASKO_OK) {
        return Fail(r, res, "no memory for the turned picture's rows");
    }
    for (uint32_t y = 0; y < height && res == DASKO_OK;) {
        const uint32_t n = static_cast<uint32_t>(height - y < bandRows ? height - y : bandRows);
        res = r.ops->rows(r, band.data, static_cast<size_t>(rowBytes), n);
        if (res == DASKO_OK) {
            PlaceBand(t, m, width, height, y, n, band.data, static_cast<size_t>(rowBytes));
        }
        y += n;
    }
    BlockFree(band);
    t.read = res == DASKO_OK;
    return res;
}

} // namespace

DaskoResult TurnedRows(Reader& r, uint8_t* buffer, size_t stride, uint32_t rows) {
    Turn& t = r.turn;
    if (t.orientation == 2) {
        DaskoResult res = r.ops->rows(r, buffer, stride, rows);
        for (uint32_t i = 0; i < rows && res == DASKO_OK; ++i) {
            ReverseRow(buffer + stride * i, t.width, t.pixelBytes);
        }
        return res;
    }
    if (!t.read) {
        DaskoResult res = ReadWhole(r);
        if (res != DASKO_OK) {
            return res;
        }
    }
    for (uint32_t i = 0; i < rows; ++i) {
        std::memcpy(buffer + stride * i, t.picture.data + uint64_t{r.nextRow + i} * t.rowBytes,
                    t.rowBytes);
    }
    return DASKO_OK;
}

} // namespace dasko

using namespace dasko;

extern "C" DaskoResult DaskoOrient(DaskoReader* reader, DaskoPictureInfo* info) {
    if (reader == nullptr || info == nullptr) {
        return DASKO_ERR_ARGUMENT;
    }
    Reader& r = *reader;
    if (r.turn.orientation != 0) {
        return DASKO_OK; // already turned; info was updated then
    }
    if (r.nextRow != 0 || r.failure != DASKO_OK) {
        return DASKO_ERR_ARGUMENT;
    }
    const uint32_t o = r.info.orientation;
    if (o < 2 || o > 8) {
        return DASKO_OK;
    }
    const Mapping& m = kMappings[o - 1];
    Turn& t = r.turn;
    const uint32_t pixelBytes = r.info.rowKind == DASKO_ROWS_RGB24 ? 3 : 1;
    const uint32_t width = m.transpose ? r.info.height : r.info.width;
    uint64_t rowBytes = 0;
    if (!MulSize(width, pixelBytes, &rowBytes) || rowBytes > UINT32_MAX) {
        return DASKO_ERR_TOO_LARGE;
    }
    // The turned copy is a second picture: it counts against the memory budget with
    // the picture the driver holds.
    const uint32_t height = m.transpose ? r.info.width : r.info.height;
    uint64_t copy = 0;
    if (o != 2 && (!MulSize(rowBytes, height, &copy) || !FitsBudget(r, rowBytes, height, copy))) {
        const long double mib = 1024.0L * 1024.0L;
        return Fail(r, DASKO_ERR_BUDGET,
                    "turning the %u x %u picture upright needs %.0Lf MiB, the memory limit is "
                    "%.0Lf MiB",
                    r.info.width, r.info.height, 2.0L * static_cast<long double>(copy) / mib,
                    static_cast<long double>(r.limits.maxBytes) / mib);
    }
    t.pixelBytes = pixelBytes;
    t.width = width;
    t.height = height;
    t.rowBytes = static_cast<uint32_t>(rowBytes);
    t.orientation = o;
    info->width = t.width;
    info->height = t.height;
    info->rowBytes = t.rowBytes;
    if (m.transpose) {
        info->xDpi = r.info.yDpi;
        info->yDpi = r.info.xDpi;
    }
    info->orientation = 1;
    return DASKO_OK;
}
