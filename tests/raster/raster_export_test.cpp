// Whole exports driven command by command as the import filter sends them: BMP files
// decoded by Pillow to exactly the pixels sent (an asymmetric picture arriving
// upright, every depth, RLE and OS/2), and every allocation of a small export failing
// in turn without a leak, a partial file or a damaged existing file.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/result_codes.h"
#include "raster/raster_driver.h"
#include "raster_fixture.h"

namespace {

using namespace rastertest;
namespace fs = std::filesystem;

// A picture as the import filter holds it: rows top first, and its RGB colours.
struct Source {
    uint32_t width, height, bits;
    Bytes palette;           // 2^bits entries below 24 bits
    std::vector<Bytes> rows; // packed rows, top first, RowBytes apart
    Bytes rgb;               // top-down RGB of every pixel
};

// Asymmetric: the left column and the top row differ from everything else, and no
// two pixels of a row or column share a colour (at 24 bits).
Source MakeSource(uint32_t width, uint32_t height, uint32_t bits) {
    Source s{width, height, bits, {}, {}, {}};
    const uint32_t colors = bits < 24 ? 1u << bits : 0;
    for (uint32_t i = 0; i < colors; ++i) {
        s.palette.insert(s.palette.end(),
                         {uint8_t(i * 37 + 3), uint8_t(255 - i * 11), uint8_t((i * 71) ^ 0x5A)});
    }
    for (uint32_t y = 0; y < height; ++y) {
        Bytes row(RowBytes(width, bits), 0);
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t px[3];
            if (bits == 24) {
                px[0] = uint8_t(x * 29 + 7);
                px[1] = uint8_t(y * 53 + 1);
                px[2] = uint8_t(x == 0 || y == 0 ? 250 : 9 + x + y);
                std::memcpy(&row[3 * x], px, 3);
            } else {
                const uint32_t index = (x == 0 || y == 0) ? colors - 1 : (x + 2 * y) % colors;
                const uint32_t bit = x * bits;
                row[bit / 8] = uint8_t(row[bit / 8] | index << (8 - bits - bit % 8));
                std::memcpy(px, &s.palette[3 * index], 3);
            }
            s.rgb.insert(s.rgb.end(), px, px + 3);
        }
        s.rows.push_back(row);
    }
    return s;
}

// The whole command order, top rows first in bands of bandRows, each band running
// against the extent (y grows upward, the rows come downward). Returns the first
// nonzero command result.
int32_t Export(Drawing& d, const Source& s, uint32_t bandRows) {
    int32_t first = 0;
    auto send = [&](Bytes r) {
        const int32_t v = d.Send(std::move(r));
        first = first != 0 ? first : v;
    };
    send(Command(OP_OPEN_OUTPUT, 64));
    send(Command(OP_ENTER_STATE_4, 64));
    send(Extent(0, 0, s.width - 1, s.height - 1));
    send(Units(1, 0.254)); // 100 per inch
    send(Command(OP_ENTER_STATE_8, 64));
    if (!s.palette.empty()) {
        send(Palette(0, s.palette));
    }
    send(ImageBegin(s.width, s.height, static_cast<int32_t>(s.bits), 1));
    for (uint32_t top = 0; top < s.height; top += bandRows) {
        const uint32_t rows = std::min(bandRows, s.height - top);
        Bytes pixels;
        for (uint32_t i = 0; i < rows; ++i) {
            pixels.insert(pixels.end(), s.rows[top + i].begin(), s.rows[top + i].end());
        }
        const double yTop = s.height - 1 - top;
        send(Band(yTop, yTop - (rows - 1) - 0.5, s.width, rows, static_cast<int32_t>(s.bits),
                  pixels));
    }
    send(ImageEnd());
    send(Command(OP_ENTER_STATE_16, 64));
    send(Command(OP_CLOSE_OUTPUT, 64));
    return first;
}

struct Decoded {
    uint32_t width = 0, height = 0;
    std::string mode;
    Bytes rgb;
};

Decoded DecodeWithPillow(const fs::path& file) {
    const std::string command = "/usr/bin/python3 " QORVU_SOURCE_DIR
                                "/tests/raster/decode_bmp.py '" +
                                file.string() + "' 2>&1";
    Decoded d;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run Pillow";
        return d;
    }
    char mode[32] = {};
    if (std::fscanf(pipe, "%u %u %31s", &d.width, &d.height, mode) != 3) {
        ADD_FAILURE() << "Pillow could not decode " << file;
    }
    d.mode = mode;
    unsigned byte = 0;
    while (std::fscanf(pipe, "%2x", &byte) == 1) {
        d.rgb.push_back(static_cast<uint8_t>(byte));
    }
    pclose(pipe);
    return d;
}

TEST(RasterExport, PillowDecodesExactlyThePixelsSent) {
    const fs::path dir = TempDir("pillow");
    const struct {
        const char* name;
        uint32_t bits;
        uint32_t colorFormat;
        uint32_t compression;
        uint32_t fileType;
        const char* mode; // Pillow's mode for the file
    } cases[] = {
        {"24-bit", 24, qv::kFormat24, qv::kCompressNone, qv::kFileWin3, "RGB"},
        {"24-bit OS2", 24, qv::kFormat24, qv::kCompressNone, qv::kFileOs2, "RGB"},
        {"8-bit", 8, qv::kFormat256, qv::kCompressNone, qv::kFileWin3, "P"},
        {"8-bit RLE8", 8, qv::kFormat256, qv::kCompressRle, qv::kFileWin3, "P"},
        {"4-bit", 4, qv::kFormat16, qv::kCompressNone, qv::kFileWin3, "P"},
        {"1-bit", 1, qv::kFormatBiLevel, qv::kCompressNone, qv::kFileWin3, "P"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Source source = MakeSource(13, 6, c.bits);
        Settings s;
        s.colorFormat = c.colorFormat;
        s.compression = c.compression;
        s.fileType = c.fileType;
        SetupBlock setup(s);
        StatusProbe probe;
        Drawing d;
        const fs::path out = dir / (std::string(c.name) + ".bmp");
        ASSERT_EQ(d.Open(setup.handle(), out.string(), &probe), 0);
        EXPECT_EQ(Export(d, source, 4), 0);
        EXPECT_EQ(d.Close(), 0);
        const Decoded decoded = DecodeWithPillow(out);
        EXPECT_EQ(decoded.width, 13u);
        EXPECT_EQ(decoded.height, 6u);
        EXPECT_EQ(decoded.mode, c.mode);
        EXPECT_EQ(decoded.rgb, source.rgb);
    }
    fs::remove_all(dir);
}

TEST(RasterExport, PicturesWiderThanSixteenBitsKeepTheirWidth) {
    Source source = MakeSource(70000, 2, 8);
    Settings s; // 24 bits: every index is expanded through the palette
    SetupBlock setup(s);
    StatusProbe probe;
    Drawing d;
    ASSERT_EQ(d.Open(setup.handle(), "", &probe), 0);
    EXPECT_EQ(Export(d, source, 2), 0);
    EXPECT_EQ(d.Close(), 0);
    const HGLOBAL block = probe.record.picture[0];
    ASSERT_NE(block, 0u);
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    const Bytes file(p, p + GlobalSize(block));
    GlobalUnlock(block);
    GlobalFree(block);
    ASSERT_EQ(file.size(), 54u + 2 * RowBytes(70000, 24));
    EXPECT_EQ(Le32(file, 18), 70000u);
    // The last pixel of the bottom row, stored blue, green, red.
    const size_t last = 54 + 3 * size_t{69999};
    const uint8_t* rgb = &source.rgb[3 * (size_t{70000} + 69999)];
    EXPECT_EQ((Bytes{file[last + 2], file[last + 1], file[last]}), (Bytes{rgb[0], rgb[1], rgb[2]}));
}

// One export's result: the command results, the file (or memory block) it left.
struct Outcome {
    int32_t result = 0;
    Bytes file;
};

// failAt: the allocation from DD_OPEN on that fails (0: none); allocations: out, how
// many the driver made from DD_OPEN to DD_CLOSE.
Outcome RunExport(const Settings& settings, const Source& source, const fs::path& out,
                  uint32_t failAt, uint32_t* allocations = nullptr) {
    Outcome o;
    SetupBlock setup(settings);
    StatusProbe probe;
    Drawing d;
    const uint32_t before = W32AllocCount();
    W32SetAllocFailure(failAt);
    o.result = d.Open(setup.handle(), out.string(), &probe);
    if (o.result == 0) {
        o.result = Export(d, source, 3);
        d.Close();
    }
    W32SetAllocFailure(0);
    if (allocations != nullptr) {
        *allocations = W32AllocCount() - before;
    }
    if (out.empty()) {
        const HGLOBAL block = probe.record.picture[0];
        if (block != 0) {
            const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
            o.file.assign(p, p + GlobalSize(block));
            GlobalUnlock(block);
            GlobalFree(block);
        }
    } else {
        o.file = ReadFile(out);
    }
    return o;
}

TEST(RasterExport, EveryAllocationFailingInTurnLeavesNothingBehind) {
    const fs::path dir = TempDir("faults");
    const Bytes precious = {'k', 'e', 'e', 'p'};
    const struct {
        const char* name;
        uint32_t bits;
        uint32_t colorFormat;
        bool toFile;
    } cases[] = {
        {"24 to 8 bits, file", 24, qv::kFormat256, true},
        {"24 to 4 bits, file", 24, qv::kFormat16, true},
        {"8 to 4 bits, memory", 8, qv::kFormat16, false},
        {"8 to 24 bits, memory", 8, qv::kFormat24, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Source source = MakeSource(9, 5, c.bits);
        Settings s;
        s.colorFormat = c.colorFormat;
        const fs::path out = c.toFile ? dir / "out.bmp" : fs::path();

        uint32_t allocations = 0;
        const Outcome reference = RunExport(s, source, out, 0, &allocations);
        ASSERT_EQ(reference.result, 0);
        ASSERT_FALSE(reference.file.empty());
        ASSERT_GT(allocations, 5u);

        for (uint32_t n = 1; n <= allocations; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            if (c.toFile) {
                std::ofstream(out, std::ios::binary).write("keep", 4);
            }
            const uint32_t live = W32LiveBlocks();
            const Outcome o = RunExport(s, source, out, n);
            EXPECT_EQ(W32LiveBlocks(), live);
            if (o.result == 0) {
                EXPECT_EQ(o.file, reference.file); // a success is the same file
            } else {
                EXPECT_EQ(o.file, c.toFile ? precious : Bytes{});
            }
            if (c.toFile) {
                EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
            }
        }
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    fs::remove_all(dir);
}

} // namespace
