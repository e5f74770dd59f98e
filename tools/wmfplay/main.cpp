// wmfplay: plays a Windows Metafile into a bitmap through libw32's GDI and
// writes the bitmap as a PNG file (a test tool for the rasterizer).
//
//   wmfplay IN.wmf OUT.png WIDTH HEIGHT [BITS]
//
// The bitmap (BITS 1, 4, 8, 24 or 32; default 24) starts white; the DC is set
// to MM_ANISOTROPIC with the viewport WIDTH x HEIGHT. The window is the
// placeable header's bounds when there is one, else the metafile's first
// SETWINDOWORG/SETWINDOWEXT records, else the bounds of what the drawing records
// touch; the metafile's own records then take over.
// Exit status 0 on success, 1 when the file cannot be read or written, 2 for a
// usage error.
#include "w32/gdi.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

int32_t S16(const std::vector<uint8_t>& b, size_t at) {
    return at + 1 < b.size() ? static_cast<int16_t>(b[at] | b[at + 1] << 8) : 0;
}
uint32_t U16(const std::vector<uint8_t>& b, size_t at) {
    return at + 1 < b.size() ? static_cast<uint32_t>(b[at] | b[at + 1] << 8) : 0;
}
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return U16(b, at) | U16(b, at + 2) << 16;
}

struct Window {
    bool have = false;
    int32_t x = 0, y = 0, w = 0, h = 0;
};

// Without any window: the bounds of the coordinates the common drawing records
// use (boxes, points, bitmap destinations), so that the picture is in view.
Window DrawingBounds(const std::vector<uint8_t>& f) {
    int32_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
    auto add = [&](int32_t x, int32_t y) {
        l = std::min(l, x);
        r = std::max(r, x);
        t = std::min(t, y);
        b = std::max(b, y);
    };
    size_t at = U16(f, 2) * 2;
    while (at + 6 <= f.size()) {
        const uint32_t words = U32(f, at), fn = U16(f, at + 4);
        if (words < 3 || fn == 0 || words > (f.size() - at) / 2)
            break;
        const size_t p = at + 6, n = words - 3;
        switch (fn) {
        case 0x0213: // LINETO, MOVETO
        case 0x0214:
            add(S16(f, p + 2), S16(f, p));
            break;
        case 0x041B: // RECTANGLE, ELLIPSE, and the boxes of ROUNDRECT and the arcs
        case 0x0418:
            add(S16(f, p + 6), S16(f, p + 4));
            add(S16(f, p + 2), S16(f, p));
            break;
        case 0x061C:
            add(S16(f, p + 10), S16(f, p + 8));
            add(S16(f, p + 6), S16(f, p + 4));
            break;
        case 0x0817:
        case 0x081A:
        case 0x0830:
            add(S16(f, p + 14), S16(f, p + 12));
            add(S16(f, p + 10), S16(f, p + 8));
            break;
        case 0x0324: // POLYGON, POLYLINE
        case 0x0325:
            for (size_t i = 0; i < U16(f, p) && 2 + 2 * i < n; ++i)
                add(S16(f, p + 2 + 4 * i), S16(f, p + 4 + 4 * i));
            break;
        case 0x0F43: // STRETCHDIB: destination height, width, y, x
            add(S16(f, p + 20), S16(f, p + 18));
            add(S16(f, p + 20) + S16(f, p + 16), S16(f, p + 18) + S16(f, p + 14));
            break;
        case 0x0B41: // DIBSTRETCHBLT with a bitmap
            add(S16(f, p + 18), S16(f, p + 16));
            add(S16(f, p + 18) + S16(f, p + 14), S16(f, p + 16) + S16(f, p + 12));
            break;
        default:
            break;
        }
        at += size_t{words} * 2;
    }
    Window win;
    if (l < r && t < b)
        win = {true, l, t, r - l, b - t};
    return win;
}

// The picture's window: the placeable bounds, else the first origin and extent records.
Window FindWindow(const std::vector<uint8_t>& f) {
    Window win;
    size_t at = 0;
    if (U32(f, 0) == 0x9AC6CDD7u) {
        win.x = S16(f, 6);
        win.y = S16(f, 8);
        win.w = S16(f, 10) - win.x;
        win.h = S16(f, 12) - win.y;
        win.have = win.w != 0 && win.h != 0;
        return win;
    }
    at = U16(f, at + 2) * 2;
    bool org = false, ext = false;
    while (at + 6 <= f.size() && !(org && ext)) {
        const uint32_t words = U32(f, at), fn = U16(f, at + 4);
        if (words < 3 || fn == 0)
            break;
        if (fn == 0x020B && !org) {
            win.y = S16(f, at + 6);
            win.x = S16(f, at + 8);
            org = true;
        } else if (fn == 0x020C && !ext) {
            win.h = S16(f, at + 6);
            win.w = S16(f, at + 8);
            ext = true;
        }
        at += size_t{words} * 2;
    }
    win.have = ext && win.w != 0 && win.h != 0;
    if (!win.have)
        win = DrawingBounds(f);
    return win;
}

bool WritePng(const char* path, int w, int h, const std::vector<uint8_t>& bgr, uint32_t stride) {
    std::FILE* out = std::fopen(path, "wb");
    if (!out)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    for (int y = 0; y < h; ++y)
        png_write_row(png, bgr.data() + static_cast<size_t>(y) * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(out) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5 || argc > 6) {
        std::fprintf(stderr, "usage: wmfplay IN.wmf OUT.png WIDTH HEIGHT [BITS]\n");
        return 2;
    }
    const int w = std::atoi(argv[3]), h = std::atoi(argv[4]);
    const int bits = argc == 6 ? std::atoi(argv[5]) : 24;
    if (w <= 0 || h <= 0 || w > 20000 || h > 20000 ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)) {
        std::fprintf(stderr, "wmfplay: bad size or bits\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    const HMETAFILE mf = GetMetaFileA(argv[1]);
    if (!mf) {
        std::fprintf(stderr, "wmfplay: %s is not a metafile\n", argv[1]);
        return 1;
    }
    const HDC dc = CreateCompatibleDC(0);
    const HBITMAP bm = CreateBitmap(w, h, 1, static_cast<UINT>(bits), nullptr);
    if (!dc || !bm) {
        std::fprintf(stderr, "wmfplay: no bitmap of that size\n");
        return 1;
    }
    const HGDIOBJ old = SelectObject(dc, bm);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
    SetMapMode(dc, MM_ANISOTROPIC);
    const Window win = FindWindow(file);
    if (win.have) {
        SetWindowOrgEx(dc, win.x, win.y, nullptr);
        SetWindowExtEx(dc, win.w, win.h, nullptr);
    }
    SetViewportExtEx(dc, w, h, nullptr);
    PlayMetaFile(dc, mf);
    SelectObject(dc, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    const uint32_t stride = (static_cast<uint32_t>(w) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> rows(static_cast<size_t>(stride) * static_cast<size_t>(h));
    const int got = GetDIBits(dc, bm, 0, static_cast<UINT>(h), rows.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bm);
    DeleteDC(dc);
    DeleteMetaFile(mf);
    if (got != h || !WritePng(argv[2], w, h, rows, stride)) {
        std::fprintf(stderr, "wmfplay: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
