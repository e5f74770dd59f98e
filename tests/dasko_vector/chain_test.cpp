// chain_test.cpp: DASKOGDI32.DRV on its own, driven as the vector driver drives it:
// a metafile forwarded record by record into a recording metafile replays the same
// pixels as the source played directly (both through our GDI); the drawing's palette
// and the colour translation; malformed commands refused with their codes; and the
// metafile source's checks on the malformed fixtures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gdi/chain_driver.h"
#include "platform/driver_protocol.h"
#include "platform/result_codes.h"
#include "w32/gdi.h"
#include "wmf_source.h"

namespace {

namespace fs = std::filesystem;
using namespace dasko;
using namespace dasko::chain;

using CreateSetupFn = HGLOBAL(WINAPI*)(HINSTANCE, LPCSTR, LPCSTR, LPCSTR);
using EscapeFn = int32_t(WINAPI*)(HGLOBAL, int32_t, int32_t, const void*, void*, uint32_t);
using DestroyFn = int32_t(WINAPI*)(HGLOBAL);

const fs::path kWmf = QORVU_SOURCE_DIR "/tests/data/wmf";

fs::path Corpus() {
    const char* c = std::getenv("QORVU_CORPUS");
    return c != nullptr ? fs::path(c) : fs::path("/work/shared/corpus");
}

struct Window {
    int32_t x, y, w, h;
};

// Plays mf into a white 24-bit bitmap of w x h with the window given; the rows.
std::vector<uint8_t> Render(HMETAFILE mf, const Window& win, int w, int h) {
    const HDC dc = CreateCompatibleDC(0);
    const HBITMAP bm = CreateBitmap(w, h, 1, 24, nullptr);
    const HGDIOBJ old = SelectObject(dc, bm);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, win.x, win.y, nullptr);
    SetWindowExtEx(dc, win.w, win.h, nullptr);
    SetViewportExtEx(dc, w, h, nullptr);
    PlayMetaFile(dc, mf);
    SelectObject(dc, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    std::vector<uint8_t> rows(static_cast<size_t>((w * 3 + 3) / 4 * 4) * static_cast<size_t>(h));
    EXPECT_EQ(GetDIBits(dc, bm, 0, static_cast<UINT>(h), rows.data(), &info, DIB_RGB_COLORS), h);
    DeleteObject(bm);
    DeleteDC(dc);
    return rows;
}

class Chain : public ::testing::Test {
  protected:
    void SetUp() override {
        module_ = LoadLibraryA(QORVU_OUT_DIR "/DASKOGDI32.DRV");
        ASSERT_NE(module_, 0u);
        create_ = reinterpret_cast<CreateSetupFn>(GetProcAddress(module_, "CreateSetup"));
        escape_ = reinterpret_cast<EscapeFn>(GetProcAddress(module_, "EscapeSetup"));
        destroy_ = reinterpret_cast<DestroyFn>(GetProcAddress(module_, "DestroySetup"));
        entry_ = reinterpret_cast<qv::DriverEntry>(GetProcAddress(module_, "dd_entry32"));
        ASSERT_TRUE(create_ && escape_ && destroy_ && entry_);
        setup_ = create_(module_, nullptr, nullptr, nullptr);
        ASSERT_NE(setup_, 0u);
    }
    void TearDown() override {
        EXPECT_EQ(destroy_(setup_), 0);
        if (recording_ != 0) {
            DeleteMetaFile(CloseMetaFile(recording_));
        }
        if (reference_ != 0) {
            DeleteDC(reference_);
        }
        FreeLibrary(module_);
    }

    // DD_OPEN on a fresh memory metafile; the result.
    int32_t Open() {
        recording_ = CreateMetaFileA(nullptr);
        reference_ = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
        status_.drawingDC = recording_;
        status_.referenceDC = reference_;
        qv::DriverOpenRecord rec{};
        rec.setup = setup_;
        rec.status = &status_;
        rec.outputPath = "";
        return entry_(0, static_cast<uint16_t>(qv::DD_OPEN), &rec, 0);
    }
    int32_t Command(std::vector<uint8_t>& rec, uint32_t opcode, uint32_t length = 0) {
        std::memcpy(rec.data(), &opcode, 4);
        std::memcpy(rec.data() + 4, &length, 4);
        return entry_(0, static_cast<uint16_t>(qv::DD_COMMAND), rec.data(), 0);
    }
    int32_t Begin(uint32_t objects, const Window& win) {
        std::vector<uint8_t> rec(kBeginRecordBytes);
        std::memcpy(rec.data() + kBeginObjects, &objects, 4);
        std::memcpy(rec.data() + kBeginFlags, &kBeginFlagWindow, 4);
        std::memcpy(rec.data() + kBeginWindow, &win, 16);
        return Command(rec, kOpChainBegin);
    }
    int32_t Record(const uint8_t* bytes, uint32_t length) {
        std::vector<uint8_t> rec(kRecordPayload + length);
        std::memcpy(rec.data() + kRecordPayload, bytes, length);
        return Command(rec, kOpChainRecord, length);
    }
    int32_t End() {
        std::vector<uint8_t> rec(kEndRecordBytes);
        return Command(rec, kOpChainEnd);
    }
    // Forwards a checked metafile as the import filter does; DD_CLOSE; the recording.
    HMETAFILE Forward(const WmfSource& wmf) {
        EXPECT_EQ(Open(), 0);
        EXPECT_EQ(Begin(WmfObjectSlots(wmf),
                        {wmf.left, wmf.top, wmf.right - wmf.left, wmf.bottom - wmf.top}),
                  0);
        for (size_t at = wmf.firstRecord; at < wmf.endRecords; at += WmfRecordBytes(wmf, at)) {
            EXPECT_EQ(Record(wmf.bytes + at, WmfRecordBytes(wmf, at)), 0);
        }
        EXPECT_EQ(End(), 0);
        EXPECT_EQ(entry_(0, 0xFFFFu, nullptr, 0), 0);
        const HMETAFILE mf = CloseMetaFile(recording_);
        recording_ = 0;
        return mf;
    }
    std::vector<std::array<uint8_t, 3>> Palette(int32_t capacity = 256) {
        std::vector<uint8_t> block(4 + 4 * 256);
        const int32_t n = escape_(setup_, qv::kChainEscPalette, capacity, nullptr, block.data(), 0);
        std::vector<std::array<uint8_t, 3>> out;
        for (int32_t i = 0; i < n; ++i) {
            out.push_back({block[4 + 4 * i], block[5 + 4 * i], block[6 + 4 * i]});
        }
        EXPECT_EQ(block[0] | block[1] << 8, 0x300);
        EXPECT_EQ(block[2] | block[3] << 8, n);
        return out;
    }

    HMODULE module_ = 0;
    CreateSetupFn create_ = nullptr;
    EscapeFn escape_ = nullptr;
    DestroyFn destroy_ = nullptr;
    qv::DriverEntry entry_ = nullptr;
    HGLOBAL setup_ = 0;
    HDC recording_ = 0, reference_ = 0;
    qv::StatusRecord status_{};
};

// The replay matches the source pixel for pixel: our own fixture at two sizes, and
// the real clip art of the corpus at one.
TEST_F(Chain, ForwardedMetafileReplaysTheSourcesPixels) {
    std::vector<fs::path> files = {kWmf / "shapes.wmf"};
    const fs::path real = Corpus() / "wmf";
    if (fs::exists(real)) {
        for (const auto& e : fs::recursive_directory_iterator(real)) {
            if (e.path().extension() == ".wmf" && files.size() < 25) {
                files.push_back(e.path());
            }
        }
    }
    int compared = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        char detail[MAX_PATH];
        WmfSource wmf{};
        if (WmfOpen(file.c_str(), wmf, detail) != DASKO_OK) {
            continue; // refused sources are the subject of another test
        }
        const HMETAFILE direct = GetMetaFileA(file.c_str());
        ASSERT_NE(direct, 0u);
        const HMETAFILE recorded = Forward(wmf);
        ASSERT_NE(recorded, 0u);
        const Window win{wmf.left, wmf.top, wmf.right - wmf.left, wmf.bottom - wmf.top};
        for (const auto& [w, h] : {std::pair{200, 100}, std::pair{123, 77}}) {
            EXPECT_EQ(Render(recorded, win, w, h), Render(direct, win, w, h)) << w << "x" << h;
        }
        ++compared;
        DeleteMetaFile(recorded);
        DeleteMetaFile(direct);
        WmfClose(wmf);
        EXPECT_EQ(destroy_(setup_), 0);
        setup_ = create_(module_, nullptr, nullptr, nullptr);
    }
    EXPECT_GE(compared, 1);
    if (files.size() == 1) {
        GTEST_SKIP() << "no corpus at " << real << ": only the project's own metafile compared";
    }
}

// One record of each colour kind; the palette is white, then each colour once in the
// order of first use; a null pen names none; the capacity cuts the answer.
TEST_F(Chain, PaletteHoldsTheDrawingsColoursInOrder) {
    ASSERT_EQ(Open(), 0);
    ASSERT_EQ(Begin(4, {0, 0, 100, 100}), 0);
    const uint8_t text[] = {5, 0, 0, 0, 0x09, 0x02, 10, 20, 30, 0}; // SETTEXTCOLOR
    const uint8_t nullPen[] = {8, 0, 0, 0, 0xFA, 0x02, 5, 0, 1, 0, 0, 0, 1, 2, 3, 0};
    const uint8_t pen[] = {8, 0, 0, 0, 0xFA, 0x02, 0, 0, 1, 0, 0, 0, 200, 0, 0, 0};
    const uint8_t brush[] = {7, 0, 0, 0, 0xFC, 0x02, 0, 0, 10, 20, 30, 0, 0, 0}; // repeat
    const uint8_t index[] = {5, 0, 0, 0, 0x01, 0x02, 7, 0, 0, 1};                // PALETTEINDEX
    for (const auto& r : {std::vector<uint8_t>(std::begin(text), std::end(text)),
                          std::vector<uint8_t>(std::begin(nullPen), std::end(nullPen)),
                          std::vector<uint8_t>(std::begin(pen), std::end(pen)),
                          std::vector<uint8_t>(std::begin(brush), std::end(brush)),
                          std::vector<uint8_t>(std::begin(index), std::end(index))}) {
        EXPECT_EQ(Record(r.data(), static_cast<uint32_t>(r.size())), 0);
    }
    using C = std::array<uint8_t, 3>;
    EXPECT_EQ(Palette(), (std::vector<C>{{255, 255, 255}, {10, 20, 30}, {200, 0, 0}}));
    EXPECT_EQ(Palette(2).size(), 2u);
    EXPECT_EQ(End(), 0);
    EXPECT_EQ(entry_(0, 0xFFFFu, nullptr, 0), 0);
    EXPECT_EQ(Palette().size(), 3u); // still readable after the close
}

// Escape 1: each translation rewrites the colours recorded and the palette.
TEST_F(Chain, TranslationRewritesRecordedColours) {
    struct Row {
        uint32_t value;
        std::array<uint8_t, 3> in, out;
    };
    const Row rows[] = {
        {101, {10, 20, 30}, {10, 20, 30}},   {102, {10, 20, 200}, {245, 235, 55}},
        {103, {10, 20, 200}, {10, 20, 200}}, {103, {100, 105, 110}, {155, 150, 145}},
        {104, {10, 20, 200}, {35, 35, 35}},  {105, {10, 20, 200}, {220, 220, 220}},
        {999, {1, 2, 3}, {1, 2, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        ASSERT_EQ(escape_(setup_, qv::kChainEscColorTranslation, 4, &row.value, nullptr, 0), 0);
        ASSERT_EQ(Open(), 0);
        ASSERT_EQ(Begin(1, {0, 0, 10, 10}), 0);
        const uint8_t bk[] = {5, 0, 0, 0, 0x01, 0x02, row.in[0], row.in[1], row.in[2], 0};
        ASSERT_EQ(Record(bk, sizeof bk), 0);
        EXPECT_EQ(Palette().back(), row.out);
        // The recorded SETBKCOLOR carries the translated colour.
        EXPECT_EQ(entry_(0, 0xFFFFu, nullptr, 0), 0);
        const HMETAFILE mf = CloseMetaFile(recording_);
        recording_ = 0;
        std::vector<uint8_t> bytes(GetMetaFileBitsEx(mf, 0, nullptr));
        GetMetaFileBitsEx(mf, static_cast<UINT>(bytes.size()), bytes.data());
        DeleteMetaFile(mf);
        bool found = false;
        for (size_t at = 18; at + 10 <= bytes.size(); at += 2) {
            if (bytes[at + 4] == 0x01 && bytes[at + 5] == 0x02 && bytes[at] == 5) {
                found = bytes[at + 6] == row.out[0] && bytes[at + 7] == row.out[1] &&
                        bytes[at + 8] == row.out[2];
                break;
            }
        }
        EXPECT_TRUE(found);
        DeleteDC(reference_);
        reference_ = 0;
    }
}

// A bitmap command draws its DIB over the rectangle; an indexed DIB's table joins the
// palette; headers that disagree with their size are refused.
TEST_F(Chain, BitmapCommandDrawsAndChecksItsHeader) {
    ASSERT_EQ(Open(), 0);
    ASSERT_EQ(Begin(0, {0, 0, 2, 2}), 0);
    // 2 x 2 at 8 bits, two entries: red and blue; rows bottom-up.
    std::vector<uint8_t> dib(40 + 8 + 8);
    BITMAPINFOHEADER h{40, 2, 2, 1, 8, 0, 0, 0, 0, 2, 0};
    std::memcpy(dib.data(), &h, 40);
    const uint8_t table[8] = {0, 0, 255, 0, 255, 0, 0, 0};
    std::memcpy(dib.data() + 40, table, 8);
    const uint8_t px[8] = {0, 1, 0, 0, 1, 0, 0, 0}; // bottom: red blue; top: blue red
    std::memcpy(dib.data() + 48, px, 8);
    auto send = [&](uint32_t bytes, const uint8_t* data, Window r) {
        std::vector<uint8_t> rec(kBitmapRecordBytes);
        std::memcpy(rec.data() + kBitmapRect, &r, 16);
        std::memcpy(rec.data() + kBitmapBytes, &bytes, 4);
        std::memcpy(rec.data() + kBitmapDib, &data, sizeof data);
        return Command(rec, kOpChainBitmap);
    };
    EXPECT_EQ(send(static_cast<uint32_t>(dib.size()), dib.data(), {0, 0, 2, 2}), 0);
    EXPECT_EQ(send(static_cast<uint32_t>(dib.size()) - 1, dib.data(), {0, 0, 2, 2}),
              qv::ERR_CHAIN_COMMAND);
    EXPECT_EQ(send(static_cast<uint32_t>(dib.size()), dib.data(), {0, 0, 0, 2}),
              qv::ERR_CHAIN_COMMAND);
    h.biClrUsed = 300;
    std::memcpy(dib.data(), &h, 40);
    EXPECT_EQ(send(static_cast<uint32_t>(dib.size()), dib.data(), {0, 0, 2, 2}),
              qv::ERR_CHAIN_COMMAND);
    using C = std::array<uint8_t, 3>;
    EXPECT_EQ(Palette(), (std::vector<C>{{255, 255, 255}, {255, 0, 0}, {0, 0, 255}}));
    EXPECT_EQ(End(), 0);
    EXPECT_EQ(entry_(0, 0xFFFFu, nullptr, 0), 0);
    const HMETAFILE mf = CloseMetaFile(recording_);
    recording_ = 0;
    const std::vector<uint8_t> rows = Render(mf, {0, 0, 2, 2}, 2, 2);
    DeleteMetaFile(mf);
    // Bottom row (first in the DIB): red, blue; blue, green, red bytes.
    const std::vector<uint8_t> bottom(rows.begin(), rows.begin() + 6);
    EXPECT_EQ(bottom, (std::vector<uint8_t>{0, 0, 255, 255, 0, 0}));
}

// A 24-bit bitmap adds its popularity palette: the mean colour of each occupied cell
// of a 16 x 16 x 16 grid, the fullest first, so a picture drawn as a bitmap keeps its
// colours when the export reduces them.
TEST_F(Chain, TrueColourBitmapAddsItsMostCommonColours) {
    ASSERT_EQ(Open(), 0);
    ASSERT_EQ(Begin(0, {0, 0, 4, 1}), 0);
    // 4 x 1 at 24 bits, stored blue, green, red: three pixels of red 10, green 20,
    // blue 200 and one of red 201, green 7, blue 7.
    std::vector<uint8_t> dib(40 + 12);
    BITMAPINFOHEADER h{40, 4, 1, 1, 24, 0, 0, 0, 0, 0, 0};
    std::memcpy(dib.data(), &h, 40);
    const uint8_t px[12] = {200, 20, 10, 7, 7, 201, 200, 20, 10, 200, 20, 10};
    std::memcpy(dib.data() + 40, px, 12);
    std::vector<uint8_t> rec(kBitmapRecordBytes);
    const Window r{0, 0, 4, 1};
    const uint32_t bytes = static_cast<uint32_t>(dib.size());
    const uint8_t* data = dib.data();
    std::memcpy(rec.data() + kBitmapRect, &r, 16);
    std::memcpy(rec.data() + kBitmapBytes, &bytes, 4);
    std::memcpy(rec.data() + kBitmapDib, &data, sizeof data);
    EXPECT_EQ(Command(rec, kOpChainBitmap), 0);
    using C = std::array<uint8_t, 3>;
    EXPECT_EQ(Palette(), (std::vector<C>{{255, 255, 255}, {10, 20, 200}, {201, 7, 7}}));
    EXPECT_EQ(End(), 0);
}

// Commands outside a drawing or a source, and records that lie about their size.
TEST_F(Chain, MalformedCommandsAreRefused) {
    const uint8_t lineTo[] = {5, 0, 0, 0, 0x13, 0x02, 1, 0, 1, 0};
    // No drawing open: nothing happens.
    EXPECT_EQ(Record(lineTo, sizeof lineTo), 0);
    ASSERT_EQ(Open(), 0);
    EXPECT_EQ(Record(lineTo, sizeof lineTo), qv::ERR_CHAIN_STATE);
    EXPECT_EQ(Begin(kMaxChainObjects + 1, {0, 0, 1, 1}), qv::ERR_CHAIN_COMMAND);
    EXPECT_EQ(Begin(1, {0, 0, 0, 1}), qv::ERR_CHAIN_COMMAND);
    EXPECT_EQ(Begin(1, {0, 0, 40000, 1}), qv::ERR_CHAIN_COMMAND);
    ASSERT_EQ(Begin(kMaxChainObjects, {0, 0, 1, 1}), 0);
    EXPECT_EQ(Record(lineTo, sizeof lineTo), 0);
    const uint8_t zero[] = {0, 0, 0, 0, 0x13, 0x02};
    const uint8_t tooBig[] = {50, 0, 0, 0, 0x13, 0x02, 1, 0, 1, 0};
    const uint8_t odd[] = {5, 0, 0, 0, 0x13, 0x02, 1, 0, 1};
    EXPECT_EQ(Record(zero, sizeof zero), qv::ERR_CHAIN_COMMAND);
    EXPECT_EQ(Record(tooBig, sizeof tooBig), qv::ERR_CHAIN_COMMAND);
    EXPECT_EQ(Record(odd, sizeof odd), qv::ERR_CHAIN_COMMAND);
    // The vector driver's own opcodes pass through untouched.
    std::vector<uint8_t> extent(64);
    EXPECT_EQ(Command(extent, 0x0206), 0);
    uint32_t version = 0;
    EXPECT_EQ(entry_(0, 0xFFFEu, &version, 0), 4);
    EXPECT_EQ(version, kChainVersion);
    EXPECT_EQ(entry_(0, 0xFFFFu, nullptr, 0), 0);
    // Escapes: bad sizes and codes fail, a foreign handle fails.
    const uint32_t v = 7;
    EXPECT_EQ(escape_(setup_, qv::kChainEscLineMode, 2, &v, nullptr, 0), -1);
    EXPECT_EQ(escape_(setup_, 4, 4, &v, nullptr, 0), -1);
    HGLOBAL foreign = GlobalAlloc(GHND, 16);
    EXPECT_EQ(escape_(foreign, qv::kChainEscLineMode, 4, &v, nullptr, 0), -1);
    EXPECT_EQ(destroy_(foreign), -1);
    GlobalFree(foreign);
}

// The malformed fixtures: each refused with its reason, or (when the fault is inside a
// record's parameters) accepted for the GDI's checked playback.
TEST(WmfSourceChecks, MalformedFilesAreRefusedOrBounded) {
    struct Row {
        const char* file;
        DaskoResult result;
    };
    const Row rows[] = {
        {"record_size_zero.wmf", DASKO_ERR_CORRUPT},
        {"record_past_end.wmf", DASKO_ERR_CORRUPT},
        {"bad_header.wmf", DASKO_ERR_CORRUPT},
        {"huge_object_table.wmf", DASKO_OK},
        {"polygon_count_huge.wmf", DASKO_OK},
        {"dib_header_lies.wmf", DASKO_OK}, // no window: the drawing's box
        {"region_scans_lie.wmf", DASKO_OK},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        char detail[MAX_PATH];
        WmfSource wmf{};
        EXPECT_EQ(WmfOpen((kWmf / "malformed" / row.file).c_str(), wmf, detail), row.result)
            << detail;
        if (row.result != DASKO_OK) {
            EXPECT_EQ(wmf.block, 0u);
            EXPECT_NE(detail[0], '\0');
        }
        WmfClose(wmf);
    }
    char detail[MAX_PATH];
    WmfSource wmf{};
    EXPECT_EQ(WmfOpen("/nonexistent/x.wmf", wmf, detail), DASKO_ERR_OPEN);
}

// The bounds of a file without the placeable header: its window records, else the box
// its drawing records use; none, or an empty one, refuse it.
TEST(WmfSourceChecks, BoundsWithoutThePlaceableHeader) {
    auto file = [](std::vector<uint16_t> records) {
        std::vector<uint16_t> w = {1, 9, 0x300, 0, 0, 0, 0, 0, 0};
        w.insert(w.end(), records.begin(), records.end());
        const std::vector<uint16_t> eof = {3, 0, 0};
        w.insert(w.end(), eof.begin(), eof.end());
        std::vector<uint8_t> b;
        for (uint16_t v : w) {
            b.push_back(static_cast<uint8_t>(v & 0xFF));
            b.push_back(static_cast<uint8_t>(v >> 8));
        }
        return b;
    };
    const uint16_t m10 = static_cast<uint16_t>(-10);
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        DaskoResult result;
        int32_t l, t, r, b;
    } rows[] = {
        {"window records", file({5, 0, 0x020B, 20, 10, 5, 0, 0x020C, 50, 100}), DASKO_OK, 10, 20,
         110, 70},
        {"rectangle and line", file({7, 0, 0x041B, 40, 30, 4, 3, 5, 0, 0x0213, 60, m10}), DASKO_OK,
         -10, 4, 30, 60},
        {"nothing with a size", file({5, 0, 0x0201, 0, 0}), DASKO_ERR_UNSUPPORTED, 0, 0, 0, 0},
        {"empty window", file({5, 0, 0x020C, 0, 100}), DASKO_ERR_EMPTY, 0, 0, 0, 0},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        char detail[MAX_PATH];
        WmfSource wmf{};
        ASSERT_EQ(WmfOpenMemory(row.bytes.data(), row.bytes.size(), wmf, detail), row.result)
            << detail;
        if (row.result == DASKO_OK) {
            EXPECT_EQ((std::vector<int32_t>{wmf.left, wmf.top, wmf.right, wmf.bottom}),
                      (std::vector<int32_t>{row.l, row.t, row.r, row.b}));
            EXPECT_EQ(wmf.unitsPerInch, 0u);
        }
        WmfClose(wmf);
    }
}

} // namespace
