// picture_setup.cpp: the raster driver's picture setup commands (extent, color,
// area, units, palette), the two queries that reply stored values, and
// TranslateColors.
//
// Decisions: the units' resolution is trunc(25.4 / v + 0.5), the units per inch
// rounded; a value that gives no finite number from 0 to 2^32 - 1 (a negative or
// vanishing unit size) counts as no resolution (0). The two items of the area reply
// that the driver does not fill are zero bytes. None of these commands records an
// error.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "protocol/command_fields.h"
#include "raster/raster_driver.h"

namespace qv {
namespace {

constexpr size_t kExtentBytes = 6 * sizeof(double);

// 25.4 / mm + 0.5 truncated, or 0 when that is no u32.
uint32_t UnitsPerInch(double mm) {
    const double v = std::trunc(25.4 / mm + 0.5);
    if (!(v >= 0.0 && v <= 4294967295.0)) {
        return 0;
    }
    return static_cast<uint32_t>(v);
}

uint8_t Gray(const uint8_t* e) {
    return static_cast<uint8_t>((3 * uint32_t{e[0]} + 6 * uint32_t{e[1]} + uint32_t{e[2]}) / 10);
}

uint8_t Invert(uint8_t v) {
    return static_cast<uint8_t>(255 - v);
}

bool NearGray(const uint8_t* e) {
    const int a = e[0];
    const int b = e[1];
    const int c = e[2];
    return std::abs(a - b) <= 10 && std::abs(b - c) <= 10 && std::abs(a - c) <= 10;
}

} // namespace

void TranslateColors(int32_t count, uint8_t* entries, uint32_t mode) {
    if (count <= 0 || mode == 0 || mode > 4) {
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* e = entries + size_t{3} * static_cast<uint32_t>(i);
        switch (mode) {
        case 1:
            e[0] = Invert(e[0]), e[1] = Invert(e[1]), e[2] = Invert(e[2]);
            break;
        case 2:
            if (NearGray(e)) {
                e[0] = Invert(e[0]), e[1] = Invert(e[1]), e[2] = Invert(e[2]);
            }
            break;
        case 3:
            e[0] = e[1] = e[2] = Gray(e);
            break;
        default: // 4
            e[0] = e[1] = e[2] = Invert(Gray(e));
            break;
        }
    }
}

// Payload: f64 x0, y0, z0, x1, y1, z1 at 16 to 63.
void OpSetExtent(uint8_t* record) {
    std::memcpy(g_rasterState->extent, record + kCommandPayload, kExtentBytes);
}

void OpGetExtent(uint8_t* /*record*/) {
    AppendReply(g_rasterState->extent, kExtentBytes);
}

// Payload: three color bytes at 16; the raster driver has no use for them.
void OpSetColor(uint8_t* /*record*/) {}

// Payload: six 8-byte items at 16; items 0, 1, 3 and 4 are kept.
void OpSetArea(uint8_t* record) {
    double* area = g_rasterState->area;
    constexpr size_t kKept[] = {0, 1, 3, 4};
    for (size_t item : kKept) {
        std::memcpy(&area[item], record + kCommandPayload + 8 * item, 8);
    }
}

// Replies area items 0, 4, an unfilled item, 1, 3, an unfilled item.
void OpGetArea(uint8_t* /*record*/) {
    const double* area = g_rasterState->area;
    const double reply[6] = {area[0], area[4], 0.0, area[1], area[3], 0.0};
    AppendReply(reply, sizeof reply);
}

// Payload: i16 mode at 16, f64 millimetres per unit at 24.
void OpSetUnits(uint8_t* record) {
    const int16_t mode = FieldAt<int16_t>(record, kCommandPayload);
    if (mode < 0 || mode > 2) {
        return;
    }
    const double mm = FieldAt<double>(record, 24);
    g_rasterState->resolution = mode == 1 && mm != 0.0 ? UnitsPerInch(mm) : 0;
}

// Length word L at 4; u32 first index at 16; (L - 2) / 3 entries red, green, blue
// from 20. All entries are translated in place; those that fall below 256 are kept.
void OpSetPalette(uint8_t* record) {
    RasterState* rs = g_rasterState;
    const uint32_t length = FieldAt<uint32_t>(record, 4);
    const uint32_t n = length >= 2 ? (length - 2) / 3 : 0;
    uint8_t* entries = record + 20;
    TranslateColors(static_cast<int32_t>(n), entries, rs->colorTranslation);
    const uint32_t first = FieldAt<uint32_t>(record, kCommandPayload);
    if (first >= 256) {
        return;
    }
    const uint32_t k = n < 256 - first ? n : 256 - first;
    std::memcpy(rs->palette + size_t{3} * first, entries, size_t{3} * k);
}

} // namespace qv
