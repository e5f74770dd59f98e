// metafile_fixture.cpp: see metafile_fixture.h.
#include "metafile_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "w32/debug.h"

namespace mftest {

// Sets up each test's surroundings and supplies both sides of its comparisons: a picture recorded
// as a metafile and played through MetafileSource, and the same drawing done straight into a
// bitmap. Configure passes its settings through environment variables, so the last call holds for
// the whole process. FakeEscape and the tests meet in the single Chain() object, which keeps its
// contents until someone resets it. SourceRun owns every structure the source's messages point to
// and sends the close message itself when destroyed.
void Configure(const std::string& winIni, const char* display) {
    static int counter = 0;
    static std::vector<std::filesystem::path> made;
    // Registered after made is constructed, so at exit the handler runs before that vector is
    // destroyed.
    static const int once = std::atexit([] {
        std::error_code ec;
        for (const auto& d : made) {
            std::filesystem::remove_all(d, ec);
        }
    });
    (void)once;
    // The process id separates test programs running at once, the counter separates calls within
    // one program.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("qorvu-metafile-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    made.push_back(dir);
    if (!winIni.empty()) {
        std::ofstream(dir / "WIN.INI") << winIni;
    }
    setenv("QORVU_WINDIR", dir.c_str(), 1);
    if (display != nullptr) {
        setenv("QORVU_DISPLAY", display, 1);
    } else {
        unsetenv("QORVU_DISPLAY");
    }
    // Comes last, once the directory, WIN.INI and both variables are in place.
    W32ReloadConfig();
}

std::string PrinterIni(int bits, int dpi) {
    return "[windows]\r\nDEVICE=Test Printer,PSCRIPT,LPT1:\r\n\r\n[Test Printer]\r\nLogPixelsX=" +
           std::to_string(dpi) + "\r\nBitsPixel=" + std::to_string(bits) + "\r\n";
}

ChainPalette& Chain() {
    static ChainPalette chain;
    return chain;
}

int32_t WINAPI FakeEscape(HGLOBAL, int32_t code, int32_t size, const void* input, void* output,
                          uint32_t flag) {
    ChainPalette& c = Chain();
    ++c.calls;
    c.code = code;
    c.size = size;
    c.flag = flag;
    c.inputNull = input == nullptr;
    auto* block = static_cast<uint8_t*>(output);
    // Read before anything is written, so it records what the caller put in the block's header.
    std::memcpy(&c.version, block, 2);
    for (size_t i = 0; i < c.entries.size() && i < 256; ++i) {
        // Entries are 4 bytes each after a 4-byte header, so entry 2 starts at offset 12; its
        // fourth byte is left as the caller set it.
        std::memcpy(block + 4 + 4 * i, c.entries[i].data(), 3);
    }
    // A test can make the answer disagree with what was written, such as 300 for 256 entries.
    return c.answer != -2 ? c.answer : static_cast<int32_t>(c.entries.size());
}

VectorStateBlock::VectorStateBlock(bool withEscape) {
    handle_ = GlobalAlloc(GHND, sizeof(qv::VectorState));
    auto* v = static_cast<qv::VectorState*>(GlobalLock(handle_));
    v->chainSetup = 0x1234;
    v->chainEscape = withEscape ? &FakeEscape : nullptr;
    GlobalUnlock(handle_);
}

VectorStateBlock::~VectorStateBlock() {
    GlobalFree(handle_);
}

HMETAFILE Record(int windowW, int windowH, const Drawing& draw) {
    const HDC dc = CreateMetaFileA(nullptr);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetWindowExtEx(dc, windowW, windowH, nullptr);
    draw(dc);
    return CloseMetaFile(dc);
}

uint32_t Stride(uint32_t width, uint32_t bits) {
    // Rounds the row up to whole 32-bit units: 50 pixels at 24 bits are 1200 bits, which gives 38
    // units or 152 bytes.
    return (bits * width + 31) / 32 * 4;
}

Bytes DrawDirect(int width, int height, int windowW, int windowH, const Drawing& draw) {
    const HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    const HDC dc = CreateCompatibleDC(display);
    // Made from the display because a new memory DC holds a monochrome bitmap, and a bitmap
    // compatible with it would be monochrome too.
    const HBITMAP bm = CreateCompatibleBitmap(display, width, height);
    const HGDIOBJ old = SelectObject(dc, bm);
    // Cleared before the mapping is set, while one unit is still one pixel; with a 200-unit window
    // over 50 pixels, the same call would later cover only a quarter of the width.
    PatBlt(dc, 0, 0, width, height, WHITENESS);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetViewportExtEx(dc, width, height, nullptr);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetWindowExtEx(dc, windowW, windowH, nullptr);
    draw(dc);
    // GetDIBits requires that the bitmap is not selected into a DC.
    SelectObject(dc, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    Bytes rows(size_t{Stride(static_cast<uint32_t>(width), 24)} * static_cast<size_t>(height));
    EXPECT_EQ(GetDIBits(dc, bm, 0, static_cast<UINT>(height), rows.data(), &info, DIB_RGB_COLORS),
              height);
    DeleteObject(bm);
    DeleteDC(dc);
    DeleteDC(display);
    return rows;
}

SourceRun::SourceRun(HMETAFILE metafile, HGLOBAL vectorState, uint32_t width, uint32_t height,
                     uint32_t bits) {
    image_.metafile = metafile;
    image_.vectorState = vectorState;
    image_.picture[4] = 96;
    const uint32_t colors = bits <= 8 ? 1u << bits : 0;
    // Above 8 bits there are no colors, but one dummy entry keeps data() pointing at real storage.
    palette_.assign(size_t{3} * (colors != 0 ? colors : 1), 0);
    request_ = {width, height, bits, static_cast<uint16_t>(colors), palette_.data()};
    state_.context = &image_;
    state_.callback = &qv::MetafileSource;
    state_.colors = static_cast<uint16_t>(colors);
    state_.palette = palette_.data();
    state_.width = width;
    state_.height = height;
    state_.bitCount = static_cast<uint16_t>(bits);
}

SourceRun::~SourceRun() {
    Close();
}

uint32_t SourceRun::Open() {
    return qv::MetafileSource(qv::SOURCE_OPEN, reinterpret_cast<uintptr_t>(&state_),
                              reinterpret_cast<uintptr_t>(&request_), 0);
}

Bytes SourceRun::Band(uint32_t first, uint32_t end) {
    const uint32_t h =
        qv::MetafileSource(qv::SOURCE_BAND, reinterpret_cast<uintptr_t>(&state_), first, end);
    if (h == 0) {
        return {};
    }
    const size_t bytes = size_t{Stride(state_.width, state_.bitCount)} * (end - first);
    EXPECT_GE(GlobalSize(h), bytes);
    const auto* p = static_cast<const uint8_t*>(GlobalLock(h));
    Bytes out(p, p + bytes);
    // The block is only unlocked here, not freed; the live-block checks in the tests expect none
    // left after SOURCE_CLOSE.
    GlobalUnlock(h);
    return out;
}

void SourceRun::Close() {
    if (!closed_) {
        // Also reached after an Open that failed or never happened, and the source must still
        // answer 1.
        EXPECT_EQ(qv::MetafileSource(qv::SOURCE_CLOSE, reinterpret_cast<uintptr_t>(&state_), 0, 0),
                  1u);
        EXPECT_EQ(state_.sourceHandle, 0u);
        EXPECT_EQ(state_.sourcePointer, nullptr);
        closed_ = true;
    }
}

uint32_t PlainNearest(const std::vector<Rgb>& palette, const uint8_t* p) {
    uint32_t best = 0;
    int bestDistance = 1 << 30;
    for (size_t i = 0; i < palette.size(); ++i) {
        // The pixel is stored blue first and the palette red first, hence the crossed indices.
        const int dr = p[2] - palette[i][0], dg = p[1] - palette[i][1], db = p[0] - palette[i][2];
        const int d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index on ties; an empty palette gives 0.
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<uint32_t>(i);
        }
    }
    return best;
}

} // namespace mftest

// fontconfig keeps its configuration and caches for the life of the process (the
// corpus files draw text).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}
