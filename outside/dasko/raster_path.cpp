// raster_path.cpp: the raster driver's command sequence for one picture:
//   OP_OPEN_OUTPUT, OP_ENTER_STATE_4, OP_SET_EXTENT, OP_SET_UNITS, OP_ENTER_STATE_8,
//   OP_SET_PALETTE (below 24 bits), IMAGE_BEGIN, OP_IMAGE_BAND per band, IMAGE_END,
//   OP_ENTER_STATE_16, OP_CLOSE_OUTPUT.
//
// Decisions:
//  - Orientation. The extent runs from (0, 0) to (width - 1, height - 1) with y
//    upwards; a band's two points are its top and bottom edges (height - first row,
//    height - end row), so every band, a one-row band too, runs downwards, against
//    the extent: the driver fills its buffer from the last row up, and the first row
//    read, the picture's top, becomes the BMP's top row.
//  - Units come from the file's horizontal resolution rounded to whole pixels per
//    inch (1 to 65535), sent as millimetres per unit 25.4 / ppi; otherwise mode 0.
//  - Band pixels are held in a block of our own and passed by address (negative
//    bit count), so a band is never copied into the command record.
//  - Buffers are allocated before the output is opened, so that a picture whose
//    buffers cannot be had leaves no file. After the output is open, a failure is
//    reported, a stop is requested (the driver's abort poll then abandons the stream:
//    no file, an existing destination untouched) and the output is closed without
//    IMAGE_END.
//  - Reading reports progress 0 to 90 percent; the driver's writer reports the rest.
#include "raster_path.h"

#include "base/locked_block.h"
#include "base/size_math.h"
#include "import.h"

#include <cstring>

#include "vornex32/vornex32.h"
#include "w32/w32.h"

namespace dasko {
namespace {

constexpr size_t kControlRecordBytes = 44; // header, n = 0, the image header
constexpr size_t kBandRecordBytes = 102 + sizeof(void*);

int32_t SendControl(DriverLink& link, int32_t subcode, uint32_t width, uint32_t height,
                    int32_t bits) {
    uint8_t rec[kControlRecordBytes] = {};
    Put(rec, 16, subcode);
    Put(rec, 20, uint32_t{0}); // no items
    Put(rec, 28, width);
    Put(rec, 32, height);
    Put(rec, 36, bits);
    return SendCommand(link, rec, qv::OP_IMAGE_CONTROL);
}

int32_t SendState(DriverLink& link, uint32_t opcode) {
    uint8_t rec[16] = {};
    return SendCommand(link, rec, opcode);
}

int32_t SendGeometry(DriverLink& link, const DaskoPictureInfo& info) {
    uint8_t extent[64] = {};
    const double corner[6] = {0.0, 0.0, 0.0, double(info.width - 1), double(info.height - 1), 0.0};
    std::memcpy(extent + 16, corner, sizeof corner);
    int32_t r = SendCommand(link, extent, qv::OP_SET_EXTENT);
    if (r != 0) {
        return r;
    }
    uint8_t units[32] = {};
    double ppi = info.hasResolution != 0 ? info.xDpi + 0.5 : 0.0;
    if (ppi >= 1.0 && ppi < 65536.0) {
        Put(units, 16, int16_t{1});
        Put(units, 24, 25.4 / static_cast<double>(static_cast<uint32_t>(ppi)));
    }
    return SendCommand(link, units, qv::OP_SET_UNITS);
}

int32_t SendPalette(DriverLink& link, const DaskoPictureInfo& info, uint32_t bits) {
    const uint32_t entries = info.paletteSize < (1u << bits) ? info.paletteSize : 1u << bits;
    uint8_t rec[20 + 256 * 3] = {};
    Put(rec, 16, uint32_t{0}); // first index
    std::memcpy(rec + 20, info.palette, size_t{entries} * 3);
    return SendCommand(link, rec, qv::OP_SET_PALETTE, entries * 3 + 2);
}

// The band of rows first .. first + rows - 1 (from the top), at `pixels`.
int32_t SendBand(DriverLink& link, const DaskoPictureInfo& info, uint32_t first, uint32_t rows,
                 uint32_t bits, const uint8_t* pixels) {
    uint8_t rec[kBandRecordBytes] = {};
    const double points[6] = {0.0,
                              double(info.height - first),
                              0.0,
                              double(info.width - 1),
                              double(info.height - first - rows),
                              0.0};
    std::memcpy(rec + 16, points, sizeof points);
    Put(rec, 88, info.width);
    Put(rec, 92, rows);
    Put(rec, 96, -static_cast<int32_t>(bits)); // pixels held elsewhere
    Put(rec, 102, pixels);
    return SendCommand(link, rec, qv::OP_IMAGE_BAND);
}

// A failure with the output open: report, stop, close the output without IMAGE_END.
int32_t Abandon(DriverLink& link, int32_t code, const char* detail) {
    if (code != 0) {
        Report(link, code, detail);
    }
    VxRequestStop();
    SendState(link, qv::OP_CLOSE_OUTPUT);
    return code;
}

} // namespace

uint32_t SendBits(const DaskoPictureInfo& info) {
    if (info.rowKind == DASKO_ROWS_RGB24) {
        return 24;
    }
    return info.paletteSize <= 2 ? 1 : info.paletteSize <= 16 ? 4 : 8;
}

uint64_t RowBytes(uint64_t width, uint32_t bits) {
    return qv::RowStride(width, bits);
}

uint32_t BandRows(uint64_t rowBytes, uint32_t height) {
    uint64_t rows = rowBytes == 0 ? 1 : kBandBytes / rowBytes;
    rows = rows < 1 ? 1 : rows > kBandRows ? kBandRows : rows;
    return static_cast<uint32_t>(rows < height ? rows : height);
}

void PackIndices(const uint8_t* indices, uint8_t* row, uint32_t width, uint32_t bits) {
    if (bits >= 8) {
        std::memcpy(row, indices, width);
        return;
    }
    const uint32_t perByte = 8 / bits, mask = (1u << bits) - 1;
    for (uint32_t x = 0; x < width; x += perByte) {
        uint32_t byte = 0;
        for (uint32_t i = 0; i < perByte; ++i) {
            uint32_t v = x + i < width ? indices[x + i] & mask : 0;
            byte |= v << (8 - bits * (i + 1));
        }
        row[x / perByte] = static_cast<uint8_t>(byte);
    }
}

int32_t SendRasterPicture(DriverLink& link, DaskoReader* reader, const DaskoPictureInfo& info,
                          const char* source) {
    char detail[MAX_PATH];
    const uint32_t bits = SendBits(info);
    const uint64_t rowBytes = RowBytes(info.width, bits);
    const uint32_t bandRows = BandRows(rowBytes, info.height);
    const bool packed = bits < 8;

    // Both blocks are bounded by kBandBytes (a band of 64 rows, or one row when a
    // single row passes that; a row is at most 3 * 65535 + 3 bytes).
    LockedBlock band, indices;
    if (!band.Alloc(rowBytes * bandRows) ||
        (packed && !indices.Alloc(uint64_t{info.width} * bandRows))) {
        JoinDetail(detail, source, "no memory for the bands");
        return Report(link, kErrNoMemory, detail);
    }

    int32_t r = SendState(link, qv::OP_OPEN_OUTPUT);
    if (r != 0) {
        return Abandon(link, r, nullptr);
    }
    if ((r = SendState(link, qv::OP_ENTER_STATE_4)) != 0 || (r = SendGeometry(link, info)) != 0 ||
        (r = SendState(link, qv::OP_ENTER_STATE_8)) != 0 ||
        (bits < 24 && (r = SendPalette(link, info, bits)) != 0) ||
        (r = SendControl(link, qv::IMAGE_BEGIN, info.width, info.height,
                         static_cast<int32_t>(bits))) != 0) {
        return Abandon(link, r, nullptr);
    }

    for (uint32_t first = 0; first < info.height;) {
        const uint32_t rows = info.height - first < bandRows ? info.height - first : bandRows;
        uint8_t* dst = packed ? indices.data : band.data;
        const size_t stride = packed ? info.width : static_cast<size_t>(rowBytes);
        uint32_t got = 0;
        DaskoResult res = DaskoReadRows(reader, dst, stride, rows, &got);
        if (res == DASKO_OK && got != rows) {
            res = DASKO_ERR_CORRUPT;
        }
        if (res != DASKO_OK) {
            JoinDetail(detail, source, DaskoReaderMessage(reader));
            return Abandon(link, kErrSourceFirst + res, detail);
        }
        if (packed) {
            for (uint32_t i = 0; i < rows; ++i) {
                PackIndices(indices.data + size_t{i} * info.width, band.data + rowBytes * i,
                            info.width, bits);
            }
        }
        if ((r = SendBand(link, info, first, rows, bits, band.data)) != 0) {
            return Abandon(link, r, nullptr);
        }
        first += rows;
        if (ProgressSaysStop(link, static_cast<uint32_t>(uint64_t{first} * 90 / info.height))) {
            return Abandon(link, 0, nullptr);
        }
    }

    if ((r = SendControl(link, qv::IMAGE_END, 0, 0, 0)) != 0 ||
        (r = SendState(link, qv::OP_ENTER_STATE_16)) != 0) {
        return Abandon(link, r, nullptr);
    }
    r = SendState(link, qv::OP_CLOSE_OUTPUT);
    return r != 0 ? Report(link, r, nullptr) : 0;
}

} // namespace dasko
