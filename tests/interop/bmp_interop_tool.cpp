// bmp_interop_tool: writes one BMP file from a binary PPM picture through the band
// writer or the raster picture writer, and dumps what the file is meant to hold,
// for the interoperability matrix (run_matrix.py) to compare with independent
// decoders.
//
//   bmp_interop_tool IN.ppm OUT.bmp DUMP --bits 1|4|8|24 [--os2] [--rle]
//                    [--path band|raster] [--band-rows N]
//
// The output has the picture's own size (no resolution: sizes are pixels); the band
// path makes the height even, as it always does. DUMP holds one text line
// "QVDUMP bits width height count" and then count palette entries (red, green, blue)
// and the pixels from the top row down: one index byte per pixel below 24 bits, else
// red, green, blue. Exit status 0 on success, 1 on failure, 2 for a usage error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/setting_ids.h"
#include "base/size_math.h"
#include "bmp/band_writer.h"
#include "bmp/bmp_job.h"
#include "color/color.h"
#include "raster/raster_picture.h"
#include "raster/raster_state.h"
#include "vornex32/vornex32.h"

namespace {

struct Picture {
    uint32_t width = 0, height = 0, rowBytes = 0;
    std::vector<uint8_t> rows; // bottom row first, red, green, blue
};

bool ReadPpm(const std::string& path, Picture* p) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    uint32_t maxval = 0;
    in >> magic >> p->width >> p->height >> maxval;
    in.get();
    if (!in || magic != "P6" || maxval != 255 || p->width == 0 || p->height == 0) {
        return false;
    }
    qv::RowBytes(p->width, 24, &p->rowBytes);
    p->rows.assign(size_t{p->rowBytes} * p->height, 0);
    std::vector<char> line(size_t{p->width} * 3);
    for (uint32_t y = 0; y < p->height; ++y) {
        if (!in.read(line.data(), static_cast<std::streamsize>(line.size()))) {
            return false;
        }
        std::memcpy(p->rows.data() + size_t{p->height - 1 - y} * p->rowBytes, line.data(),
                    line.size());
    }
    return true;
}

HGLOBAL BlockOf(const void* bytes, size_t size) {
    HGLOBAL h = GlobalAlloc(GHND, size == 0 ? 1 : size);
    if (h != 0) {
        std::memcpy(GlobalLock(h), bytes, size);
        GlobalUnlock(h);
    }
    return h;
}

// What the file is meant to hold: the rows at its depth (bottom first) and palette.
struct Meant {
    uint32_t bits = 24, width = 0, height = 0;
    std::vector<uint8_t> rows, palette;
};

void WriteDump(const std::string& path, const Meant& m) {
    std::ofstream out(path, std::ios::binary);
    const uint32_t count = m.bits < 24 ? 1u << m.bits : 0;
    out << "QVDUMP " << m.bits << ' ' << m.width << ' ' << m.height << ' ' << count << '\n';
    std::vector<uint8_t> palette(m.palette);
    palette.resize(3 * size_t{count}, 0);
    out.write(reinterpret_cast<const char*>(palette.data()),
              static_cast<std::streamsize>(palette.size()));
    uint32_t rowBytes = 0;
    qv::RowBytes(m.width, m.bits, &rowBytes);
    for (uint32_t y = m.height; y-- > 0;) {
        const uint8_t* row = m.rows.data() + size_t{y} * rowBytes;
        for (uint32_t x = 0; x < m.width; ++x) {
            if (m.bits == 24) {
                out.write(reinterpret_cast<const char*>(row + 3 * size_t{x}), 3);
            } else {
                const char v = static_cast<char>(GetPixelValue(row, rowBytes, x, 0, m.bits));
                out.put(v);
            }
        }
    }
}

// Converts a 24-bit image (handle) of width x height to bits; fills m.
bool Convert(HGLOBAL image, uint32_t width, uint32_t height, uint32_t bits, Meant* m) {
    m->bits = bits;
    m->width = width;
    m->height = height;
    HGLOBAL palette = 0;
    HGLOBAL converted = image;
    if (bits != 24) {
        converted = ReduceColors(image, width, height, 24, static_cast<int16_t>(bits), &palette);
        if (converted == 0) {
            return false;
        }
    }
    const auto* p = static_cast<const uint8_t*>(GlobalLock(converted));
    m->rows.assign(p, p + GlobalSize(converted));
    GlobalUnlock(converted);
    if (palette != 0) {
        const auto* q = static_cast<const uint8_t*>(GlobalLock(palette));
        m->palette.assign(q, q + GlobalSize(palette));
        GlobalUnlock(palette);
        GlobalFree(palette);
    }
    if (converted != image) {
        GlobalFree(converted);
    }
    return true;
}

// The band path's source: renders the picture at the requested size (nearest
// neighbour) and depth at SOURCE_OPEN, then hands out bands of it.
struct BandSource {
    const Picture* picture;
    uint32_t bandRows;
    Meant meant;
    HGLOBAL band = 0;

    static uint32_t WINAPI Callback(uint32_t message, uintptr_t a, uintptr_t b, uintptr_t c) {
        if (message == qv::SOURCE_DESCRIBE) {
            auto* self = reinterpret_cast<BandSource*>(a);
            auto* info = reinterpret_cast<qv::ImageSourceInfo*>(b);
            info->width = self->picture->width;
            info->height = self->picture->height;
            info->resolution = 0;
            info->pixelOrder = 1;
            return 0;
        }
        auto* state = reinterpret_cast<qv::ImageSourceState*>(a);
        auto* self = static_cast<BandSource*>(state->context);
        if (message == qv::SOURCE_OPEN) {
            const Picture& p = *self->picture;
            HGLOBAL source = BlockOf(p.rows.data(), p.rows.size());
            HGLOBAL sized =
                ResampleImage(source, 24, p.width, p.height, state->width, state->height);
            const bool ok = sized != 0 && Convert(sized, state->width, state->height,
                                                  state->bitCount, &self->meant);
            GlobalFree(source);
            GlobalFree(sized);
            if (!ok) {
                return 0;
            }
            const size_t n = self->meant.palette.size() < 3u * state->colors
                                 ? self->meant.palette.size()
                                 : 3u * state->colors;
            if (n != 0) {
                std::memcpy(state->palette, self->meant.palette.data(), n);
            }
            return self->bandRows != 0 ? self->bandRows : state->height;
        }
        if (message == qv::SOURCE_BAND) {
            if (self->band != 0) {
                GlobalFree(self->band);
            }
            uint32_t rowBytes = 0;
            qv::RowBytes(state->width, state->bitCount, &rowBytes);
            const auto first = static_cast<uint32_t>(b);
            const auto end = static_cast<uint32_t>(c);
            self->band = BlockOf(self->meant.rows.data() + size_t{first} * rowBytes,
                                 size_t{end - first} * rowBytes);
            return self->band;
        }
        if (message == qv::SOURCE_CLOSE && self->band != 0) {
            GlobalFree(self->band);
            self->band = 0;
        }
        return 0;
    }
};

int Usage() {
    std::cerr << "usage: bmp_interop_tool IN.ppm OUT.bmp DUMP --bits 1|4|8|24 [--os2] [--rle]"
                 " [--path band|raster] [--band-rows N]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        return Usage();
    }
    const std::string in = argv[1], outPath = argv[2], dumpPath = argv[3];
    uint32_t bits = 24;
    bool os2 = false, rle = false, raster = false;
    uint32_t bandRows = 0;
    for (int i = 4; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--bits" && i + 1 < argc) {
            bits = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (a == "--os2") {
            os2 = true;
        } else if (a == "--rle") {
            rle = true;
        } else if (a == "--path" && i + 1 < argc) {
            raster = std::string(argv[++i]) == "raster";
        } else if (a == "--band-rows" && i + 1 < argc) {
            bandRows = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            return Usage();
        }
    }
    const uint32_t formats[][2] = {
        {1, qv::kFormatBiLevel}, {4, qv::kFormat16}, {8, qv::kFormat256}, {24, qv::kFormat24}};
    uint32_t colorFormat = 0;
    for (const auto& f : formats) {
        colorFormat = f[0] == bits ? f[1] : colorFormat;
    }
    Picture picture;
    if (colorFormat == 0 || !ReadPpm(in, &picture)) {
        std::cerr << "bmp_interop_tool: cannot read " << in << " or bad --bits\n";
        return 1;
    }

    static qv::BmpJob record{};
    record.colorFormat = colorFormat;
    record.compression = rle ? qv::kCompressRle : qv::kCompressNone;
    record.fileType = os2 ? qv::kFileOs2 : qv::kFileWin3;
    record.sizeMode = qv::kSizeExplicit;
    record.resolutionMode = qv::kResExplicit; // resolution 0: sizes stay in pixels

    const VXSTREAM stream = VxStreamOpen(outPath.c_str(), nullptr, VX_OPEN_WRITE);
    if (stream == 0) {
        std::cerr << "bmp_interop_tool: cannot open " << outPath << '\n';
        return 1;
    }
    int32_t result = 0;
    Meant meant;
    if (raster) {
        HGLOBAL image = BlockOf(picture.rows.data(), picture.rows.size());
        Convert(image, picture.width, picture.height, bits, &meant); // before the swap
        static qv::RasterState state{};
        state.outStream = stream;
        qv::g_rasterState = &state;
        result = qv::WriteRasterPicture(&record, image, picture.width, picture.height, 0, 24, 1);
        qv::g_rasterState = nullptr;
        GlobalFree(image);
    } else {
        BandSource source{&picture, bandRows, {}, 0};
        result = qv::WriteBandedPicture(&record, stream, &source, &BandSource::Callback);
        meant = source.meant;
    }
    if (result != 0) {
        VxStreamAbort(stream, outPath.c_str());
        std::cerr << "bmp_interop_tool: writing failed with " << result << '\n';
        return 1;
    }
    if (VxStreamClose(stream) != 0) {
        std::cerr << "bmp_interop_tool: closing failed\n";
        return 1;
    }
    WriteDump(dumpPath, meant);
    return 0;
}
