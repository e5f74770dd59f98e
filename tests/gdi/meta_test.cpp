// meta_test.cpp: metafiles: the records a recording writes, recording then
// playing gives the pixels of drawing directly, disk metafiles with and without
// the placeable header, enumeration, the anisotropic stretch, the project's
// golden renderings, malformed files, and the real corpus.
#include "gdi_env.h"

#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using gditest::Canvas;
namespace fs = std::filesystem;

namespace {

class Meta : public ::testing::Test {
  protected:
    // Tests start with no printer and the default 32-bit display; one that needs another display
    // calls Configure again itself.
    void SetUp() override { gditest::Configure("", nullptr); }
};

std::vector<uint8_t> Bits(HMETAFILE mf) {
    // The call without a buffer returns the size in bytes, and the second call copies the data
    // into a vector of that size.
    std::vector<uint8_t> b(GetMetaFileBitsEx(mf, 0, nullptr));
    GetMetaFileBitsEx(mf, static_cast<UINT>(b.size()), b.data());
    return b;
}

std::vector<uint8_t> ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // A file that cannot be opened gives an empty vector, which the comparisons in the tests then
    // report.
    return {std::istreambuf_iterator<char>(in), {}};
}

fs::path Data() {
    return fs::path(QORVU_SOURCE_DIR) / "tests/data/wmf";
}

fs::path Corpus() {
    const char* env = std::getenv("QORVU_CORPUS");
    // A variable that is set but empty counts as unset.
    return env && *env ? fs::path(env) : fs::path("/work/shared/corpus");
}

// A scene that uses most of what a metafile can hold.
void Scene(HDC dc) {
    // The window of 200 x 100 units maps to 60 x 30 pixels, 0.3 pixel per unit, with (-10, -10) at
    // the device origin. Logical (100, 0) therefore lands on (33, 3). The mapping is left in
    // place, so a caller that reads pixels must reset it.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, -10, -10, nullptr);
    SetWindowExtEx(dc, 200, 100, nullptr);
    SetViewportExtEx(dc, 60, 30, nullptr);
    const HPEN pen = CreatePen(PS_SOLID, 5, RGB(0, 0, 200));
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 128, 0));
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    const HGDIOBJ oldBrush = SelectObject(dc, red);
    Rectangle(dc, 0, 0, 60, 40);
    SelectObject(dc, hatch);
    SetBkColor(dc, RGB(255, 255, 0));
    Ellipse(dc, 50, 10, 150, 80);
    // The outline crosses itself, so the fill mode matters: WINDING also fills the middle of the
    // star.
    const POINT star[] = {{100, 0}, {130, 80}, {60, 30}, {140, 30}, {70, 80}};
    SetPolyFillMode(dc, WINDING);
    Polygon(dc, star, 5);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    MoveToEx(dc, 0, 90, nullptr);
    LineTo(dc, 180, 60);
    Pie(dc, 120, 40, 180, 90, 180, 65, 150, 40);
    SetROP2(dc, R2_XORPEN);
    RoundRect(dc, 10, 50, 90, 90, 20, 20);
    SetROP2(dc, R2_COPYPEN);
    // Saving and restoring confines the clip region to the PatBlt. Without the restore, the pixel
    // set at x = 185 would fall outside the clip, which ends at 100.
    SaveDC(dc);
    IntersectClipRect(dc, 0, 0, 100, 100);
    ExcludeClipRect(dc, 20, 20, 40, 40);
    PatBlt(dc, 0, 0, 190, 90, PATINVERT);
    RestoreDC(dc, -1);
    SetPixel(dc, 185, 5, RGB(0, 255, 0));
    // Pen and brush are deselected before they are deleted; in a recording, the deletions also
    // write records that free their table slots.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(red);
    DeleteObject(hatch);
}

bool ReadPng(const fs::path& p, int& w, int& h, std::vector<uint32_t>& px) {
    png_image img{};
    // libpng's simplified reader refuses an image structure whose version is not set.
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, p.c_str()))
        return false;
    // The format is chosen between the two read calls: the header must be known by then, and both
    // the buffer size and the conversion depend on it. Three bytes per pixel are asked for,
    // whatever the file holds.
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> buf(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, buf.data(), 0, nullptr))
        return false;
    w = static_cast<int>(img.width);
    h = static_cast<int>(img.height);
    px.clear();
    // Packs red, green and blue as Canvas::Pixels() does, top row first, so the two vectors
    // compare directly.
    for (size_t i = 0; i + 2 < buf.size(); i += 3)
        px.push_back(uint32_t{buf[i]} << 16 | uint32_t{buf[i + 1]} << 8 | buf[i + 2]);
    return true;
}

} // namespace

TEST_F(Meta, RecordsTheStandardRecordsWithTheObjectTable) {
    const HDC mf = CreateMetaFileA(nullptr);
    ASSERT_NE(mf, 0u);
    const HPEN pen = CreatePen(PS_DASH, 2, RGB(1, 2, 3));
    SelectObject(mf, pen);
    // The current point becomes a record of its own, and the expected bytes show the coordinates
    // stored with y before x.
    MoveToEx(mf, 1, 2, nullptr);
    LineTo(mf, -3, 4);
    SelectObject(mf, GetStockObject(NULL_BRUSH)); // stock objects enter the table too
    DeleteObject(pen);                            // frees slot 0
    const HBRUSH b = CreateSolidBrush(RGB(9, 8, 7));
    SelectObject(mf, b); // takes the lowest free slot: 0 again
    // The brush b is still alive when the recording closes, so no DELETEOBJECT for it appears
    // before the end record.
    const HMETAFILE h = CloseMetaFile(mf);
    ASSERT_NE(h, 0u);
    // Values are little-endian. A record is its size in 16-bit words (4 bytes), a function number
    // (2 bytes) and its parameters. The sizes 9 + 8 + 4 + 5 + 5 + 7 + 4 + 4 + 7 + 4 + 3 add up to
    // the header's 60. Three objects are created, yet the table needs 2 slots because slot 0 is
    // used twice.
    const std::vector<uint8_t> want = {
        1, 0, 9, 0, 0,    3,    60, 0, 0,    0,    2, 0, 8, 0, 0, 0,
        0, 0, // header: 60 words, 2 objects, max 8
        8, 0, 0, 0, 0xFA, 0x02, 1,  0, 2,    0,    0, 0, 1, 2, 3, 0, // CREATEPENINDIRECT
        4, 0, 0, 0, 0x2D, 0x01, 0,  0,                               // SELECTOBJECT 0
        5, 0, 0, 0, 0x14, 0x02, 2,  0, 1,    0,                      // MOVETO y 2 x 1
        5, 0, 0, 0, 0x13, 0x02, 4,  0, 0xFD, 0xFF,                   // LINETO y 4 x -3
        7, 0, 0, 0, 0xFC, 0x02, 1,  0, 0,    0,    0, 0, 0, 0,       // CREATEBRUSHINDIRECT null
        4, 0, 0, 0, 0x2D, 0x01, 1,  0,                               // SELECTOBJECT 1
        4, 0, 0, 0, 0xF0, 0x01, 0,  0,                               // DELETEOBJECT 0
        7, 0, 0, 0, 0xFC, 0x02, 0,  0, 9,    8,    7, 0, 0, 0,       // CREATEBRUSHINDIRECT solid
        4, 0, 0, 0, 0x2D, 0x01, 0,  0,                               // SELECTOBJECT 0
        3, 0, 0, 0, 0,    0};                                        // EOF
    const std::vector<uint8_t> got = Bits(h);
    EXPECT_EQ(got, want);
    DeleteObject(b);
    EXPECT_TRUE(DeleteMetaFile(h));
    // The handle is dead after the first delete: deleting it again and playing it must both fail.
    EXPECT_FALSE(DeleteMetaFile(h));
    Canvas c(2, 2);
    EXPECT_FALSE(PlayMetaFile(c.dc, h));
}

TEST_F(Meta, PlayingARecordingGivesThePixelsOfDrawingDirectly) {
    // The canvases are a little larger than the 60 x 30 picture, so stray drawing beyond its edge
    // would also show as a difference.
    Canvas direct(64, 34), played(64, 34);
    Scene(direct.dc);
    SetMapMode(direct.dc, MM_TEXT); // read both canvases in device pixels
    SetWindowOrgEx(direct.dc, 0, 0, nullptr);
    const HDC rec = CreateMetaFileA(nullptr);
    Scene(rec);
    const HMETAFILE mf = CloseMetaFile(rec);
    ASSERT_NE(mf, 0u);
    EXPECT_TRUE(PlayMetaFile(played.dc, mf));
    // Only the direct canvas had to be reset by hand, because PlayMetaFile puts the DC of the
    // other one back itself.
    EXPECT_EQ(played.Pixels(), direct.Pixels());
    // Playback restored the DC: its mapping is MM_TEXT again.
    EXPECT_EQ(GetMapMode(played.dc), MM_TEXT);
    DeleteMetaFile(mf);
}

TEST_F(Meta, DiskMetafilesWithAndWithoutThePlaceableHeader) {
    const fs::path dir = fs::temp_directory_path() / ("qorvu-meta-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path path = dir / "scene.wmf";
    const HDC rec = CreateMetaFileA(path.c_str());
    ASSERT_NE(rec, 0u);
    Scene(rec);
    const HMETAFILE mf = CloseMetaFile(rec);
    ASSERT_NE(mf, 0u);
    const std::vector<uint8_t> file = ReadFile(path);
    // The file and the handle hold the same bytes, so either can serve as the reference below.
    EXPECT_EQ(file, Bits(mf));
    EXPECT_EQ(file[0], 2); // a disk metafile
    // The same records behind a placeable header.
    const uint8_t head[22] = {0xD7, 0xCD, 0xC6, 0x9A, 0,    0, 0, 0, 0, 0, 200,
                              0,    100,  0,    0xA0, 0x05, 0, 0, 0, 0, 0, 0};
    // The 22 header bytes go in front and the metafile itself is left unchanged.
    std::vector<uint8_t> placeable(sizeof head + file.size());
    std::memcpy(placeable.data(), head, sizeof head);
    std::memcpy(placeable.data() + sizeof head, file.data(), file.size());
    std::ofstream(dir / "placeable.wmf", std::ios::binary)
        .write(reinterpret_cast<const char*>(placeable.data()),
               static_cast<std::streamsize>(placeable.size()));
    const HMETAFILE fromFile = GetMetaFileA(path.c_str());
    const HMETAFILE fromPlaceable = GetMetaFileA((dir / "placeable.wmf").c_str());
    ASSERT_NE(fromFile, 0u);
    ASSERT_NE(fromPlaceable, 0u);
    // Loading drops the placeable header, so the handle's bytes match the plain file again, and
    // the copy written from it has no such header either.
    EXPECT_EQ(Bits(fromPlaceable), file);
    const HMETAFILE copy = CopyMetaFileA(fromPlaceable, (dir / "copy.wmf").c_str());
    ASSERT_NE(copy, 0u);
    EXPECT_EQ(ReadFile(dir / "copy.wmf"), file);
    Canvas a(64, 34), b(64, 34);
    PlayMetaFile(a.dc, fromFile);
    PlayMetaFile(b.dc, copy);
    EXPECT_EQ(a.Pixels(), b.Pixels());
    EXPECT_EQ(GetMetaFileA((dir / "missing.wmf").c_str()), 0u);
    for (HMETAFILE h : {mf, fromFile, fromPlaceable, copy})
        DeleteMetaFile(h);
    fs::remove_all(dir);
}

TEST_F(Meta, EnumerationSeesEveryRecordAndCanStop) {
    const HDC rec = CreateMetaFileA(nullptr);
    Scene(rec);
    const HMETAFILE mf = CloseMetaFile(rec);
    struct Count {
        // The counter starts at 1 on the first call, so a stopAfter of -1 is never reached and the
        // enumeration runs to the end.
        int records = 0, stopAfter = -1;
    };
    // The lambda captures nothing, which lets it convert to the plain callback pointer; its state
    // travels through the LPARAM.
    auto proc = [](HDC dc, HANDLETABLE* table, METARECORD* r, INT objects, LPARAM data) -> INT {
        auto* c = reinterpret_cast<Count*>(data);
        // Enumeration itself draws nothing: the callback has to play each record, or the canvas
        // would stay white.
        PlayMetaFileRecord(dc, table, r, static_cast<UINT>(objects));
        // Returning zero stops the enumeration. With stopAfter at 3 the third call returns 0, and
        // EnumMetaFile then reports failure.
        return ++c->records != c->stopAfter;
    };
    Canvas enumerated(64, 34), played(64, 34);
    Count all;
    EXPECT_TRUE(EnumMetaFile(enumerated.dc, mf, proc, reinterpret_cast<LPARAM>(&all)));
    PlayMetaFile(played.dc, mf);
    EXPECT_EQ(enumerated.Pixels(), played.Pixels());
    EXPECT_GT(all.records, 30);
    Count some;
    some.stopAfter = 3;
    EXPECT_FALSE(EnumMetaFile(enumerated.dc, mf, proc, reinterpret_cast<LPARAM>(&some)));
    EXPECT_EQ(some.records, 3);
    DeleteMetaFile(mf);
}

TEST_F(Meta, AnisotropicViewportStretchesTheMetafileWindow) {
    const HDC rec = CreateMetaFileA(nullptr);
    // The recording sets a window extent but no mapping mode or viewport, so the player's DC
    // decides how large the picture becomes.
    SetWindowExtEx(rec, 10, 10, nullptr);
    SelectObject(rec, GetStockObject(NULL_PEN));
    SelectObject(rec, GetStockObject(BLACK_BRUSH));
    // Ten units stretch over 20 pixels, so 6 units reach x = 12. The null pen drops the last
    // column, which leaves the 11 black columns 0 to 10.
    Rectangle(rec, 0, 0, 6, 11); // device x 0..12, y 0..22, less the null pen's pixel
    const HMETAFILE mf = CloseMetaFile(rec);
    Canvas c(20, 20);
    SetMapMode(c.dc, MM_ANISOTROPIC);
    SetViewportExtEx(c.dc, 20, 20, nullptr);
    PlayMetaFile(c.dc, mf);
    // Rows() reads through the DC's mapping, so MM_TEXT has to be back first.
    SetMapMode(c.dc, MM_TEXT);
    std::vector<std::string> rows = c.Rows();
    EXPECT_EQ(rows[0], "###########.........");
    EXPECT_EQ(rows[19], "###########.........");
    // A viewport origin moves the picture, as a band offset does.
    PatBlt(c.dc, 0, 0, 20, 20, WHITENESS);
    SetMapMode(c.dc, MM_ANISOTROPIC);
    SetViewportExtEx(c.dc, 20, 20, nullptr);
    // Columns 0 to 10 move to 10 to 20, of which 10 fit on the canvas. Rows 0 to 20 move to -10 to
    // 10, so row 10 is the last black one.
    SetViewportOrgEx(c.dc, 10, -10, nullptr);
    PlayMetaFile(c.dc, mf);
    SetMapMode(c.dc, MM_TEXT);
    // The viewport origin survives the change to MM_TEXT and would shift what Rows() reads.
    SetViewportOrgEx(c.dc, 0, 0, nullptr);
    rows = c.Rows();
    EXPECT_EQ(rows[0], "..........##########");
    EXPECT_EQ(rows[10], "..........##########");
    EXPECT_EQ(rows[11], "....................");
    DeleteMetaFile(mf);
}

TEST_F(Meta, GoldenRenderingsOfTheProjectsMetafile) {
    struct Row {
        const char* golden;
        int w, h, bits;
    } const rows[] = {{"shapes_200x100.png", 200, 100, 24},
                      {"shapes_300x100_8bit.png", 300, 100, 8}};
    // The second row stretches the 200-unit window to 300 pixels in x alone and draws on an 8-bit
    // bitmap, so it covers uneven scaling and colour matching together.
    for (const Row& r : rows) {
        int w = 0, h = 0;
        std::vector<uint32_t> want;
        ASSERT_TRUE(ReadPng(Data() / "golden" / r.golden, w, h, want)) << r.golden;
        ASSERT_EQ(w, r.w);
        ASSERT_EQ(h, r.h);
        const HMETAFILE mf = GetMetaFileA((Data() / "shapes.wmf").c_str());
        ASSERT_NE(mf, 0u);
        Canvas c(r.w, r.h, r.bits);
        SetMapMode(c.dc, MM_ANISOTROPIC);
        // The window is set to the size of the first image, which makes that rendering one pixel
        // per unit.
        SetWindowExtEx(c.dc, 200, 100, nullptr);
        SetViewportExtEx(c.dc, r.w, r.h, nullptr);
        PlayMetaFile(c.dc, mf);
        SetMapMode(c.dc, MM_TEXT);
        EXPECT_EQ(c.Pixels(), want) << r.golden;
        DeleteMetaFile(mf);
    }
}

TEST_F(Meta, MalformedFilesStopOrSkipCleanly) {
    struct Row {
        const char* file;
        bool loads;
        char centre; // the canvas centre afterwards
    } const rows[] = {
        {"record_size_zero.wmf", true, '.'},  // stops before the black rectangle
        {"record_past_end.wmf", true, '#'},   // the rectangle before the fault is drawn
        {"huge_object_table.wmf", true, 'r'}, // slot 1999 holds a red brush
        {"polygon_count_huge.wmf", true, '?'}, {"coords_16bit_limits.wmf", true, '?'},
        {"window_extent_zero.wmf", true, '?'}, {"font_missing.wmf", true, '?'},
        {"dib_header_lies.wmf", true, '?'},    {"region_scans_lie.wmf", true, '?'},
        {"bad_header.wmf", false, '.'},
    };
    // Where the centre is '?', the test asks only that the file loads and that playback returns
    // success; the picture is left open.
    for (const Row& r : rows) {
        const HMETAFILE mf = GetMetaFileA((Data() / "malformed" / r.file).c_str());
        EXPECT_EQ(mf != 0, r.loads) << r.file;
        // A file that is refused has nothing to play. Whether the refusal was expected has been
        // checked just above.
        if (!mf)
            continue;
        Canvas c(10, 10);
        SetMapMode(c.dc, MM_ANISOTROPIC);
        SetViewportExtEx(c.dc, 10, 10, nullptr);
        EXPECT_TRUE(PlayMetaFile(c.dc, mf)) << r.file;
        SetMapMode(c.dc, MM_TEXT);
        if (r.centre != '?') {
            // Row 5, column 5 of the 10 x 10 canvas.
            EXPECT_EQ(c.Rows()[5][5], r.centre) << r.file;
        }
        DeleteMetaFile(mf);
    }
    // Six bytes are shorter than the 18-byte metafile header, so there is not even a complete
    // header to read.
    const uint8_t junk[] = {1, 0, 9, 0, 0, 3};
    EXPECT_EQ(SetMetaFileBitsEx(sizeof junk, junk), 0u);
    EXPECT_EQ(SetMetaFileBitsEx(0, nullptr), 0u);
}

TEST_F(Meta, EveryCorpusFilePlays) {
    const fs::path root = Corpus();
    // The corpus is optional: on a machine without it the test is skipped and does not fail.
    if (!fs::exists(root / "wmf"))
        GTEST_SKIP() << "no corpus at " << root;
    int played = 0;
    for (const char* folder : {"wmf", "corrupt/wmf"}) {
        if (!fs::exists(root / folder))
            continue;
        for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
            if (!e.is_regular_file() || e.path().extension() != ".wmf")
                continue;
            const HMETAFILE mf = GetMetaFileA(e.path().c_str());
            // A file the loader refuses is passed over and not counted, so damaged files do not
            // fail the test by themselves.
            if (!mf)
                continue;
            Canvas c(120, 90);
            SetMapMode(c.dc, MM_ANISOTROPIC);
            SetViewportExtEx(c.dc, 120, 90, nullptr);
            EXPECT_TRUE(PlayMetaFile(c.dc, mf)) << e.path();
            DeleteMetaFile(mf);
            ++played;
        }
    }
    // The lower bound catches a loader that starts refusing files in bulk, which the loop alone
    // would let pass.
    EXPECT_GT(played, 300);
}

TEST_F(Meta, RestoreDcInAMetafileKeepsTheCallersStates) {
    const HDC rec = CreateMetaFileA(nullptr);
    SaveDC(rec);
    RestoreDC(rec, -5); // more levels than the metafile saved
    // The metafile has no saved level left at this point, so this record too must not reach into
    // the caller's stack.
    RestoreDC(rec, 3);
    const HMETAFILE mf = CloseMetaFile(rec);
    Canvas c(4, 4);
    SetBkColor(c.dc, RGB(255, 0, 0));
    // The caller saves red and then switches to blue. If playback popped this level, the
    // background would turn red and the RestoreDC after it would find nothing.
    ASSERT_EQ(SaveDC(c.dc), 1);
    SetBkColor(c.dc, RGB(0, 0, 255));
    EXPECT_TRUE(PlayMetaFile(c.dc, mf));
    EXPECT_EQ(GetBkColor(c.dc), RGB(0, 0, 255));
    EXPECT_TRUE(RestoreDC(c.dc, 1));
    EXPECT_EQ(GetBkColor(c.dc), RGB(255, 0, 0));
    DeleteMetaFile(mf);
}

TEST_F(Meta, PlayingIntoAPaletteBitmapAsTheVectorPathDoes) {
    // The metafile rasterizer's sequence on a 256-colour display: a bitmap made
    // from an 8-bit DIB with the picture's palette, cleared with palette-relative
    // white, the metafile stretched over it, the rows read back as indices.
    gditest::Configure("", "800x600@96:8");
    const HDC rec = CreateMetaFileA(nullptr);
    SetWindowExtEx(rec, 100, 50, nullptr);
    const HBRUSH red = CreateSolidBrush(RGB(250, 0, 0));
    SelectObject(rec, red);
    SelectObject(rec, GetStockObject(NULL_PEN));
    // The window is 100 x 50 units on 8 x 4 pixels, so 63 units come to 5.04 in both directions.
    // Less the null pen's pixel, that fills columns 0 to 3 and the full height.
    Rectangle(rec, 0, 0, 63, 63); // device 0..5 x 0..5, less the null pen's pixel
    const HMETAFILE mf = CloseMetaFile(rec);
    DeleteObject(red);

    const int w = 8, h = 4;
    const HDC dev = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    const HDC mem = CreateCompatibleDC(dev);
    // Playing later maps the metafile's 100 x 50 window onto this viewport, the size of the
    // bitmap.
    SetMapMode(mem, MM_ANISOTROPIC);
    SetViewportExtEx(mem, w, h, nullptr);
    // The DIB below has 8 bits per pixel, so the device has to be 8-bit too for the indices to
    // carry over.
    ASSERT_EQ(GetDeviceCaps(dev, BITSPIXEL) * GetDeviceCaps(dev, PLANES), 8);
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[256];
    } info{};
    info.h = {40, w, h, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
    info.colors[0] = {255, 255, 255, 0}; // white
    info.colors[1] = {0, 0, 255, 0};     // red
    // The filler is one green, which leaves white at index 0 and red at index 1 as the entries the
    // picture needs; the brush's 250 red is nearest to entry 1.
    for (int i = 2; i < 256; ++i)
        info.colors[i] = {0, 128, 0, 0};
    // A width of 8 is already a multiple of 4, so the rows need no padding and y * w + x indexes
    // them directly. All zeros means an all-white picture at the start.
    std::vector<uint8_t> rows(size_t(w) * h, 0);
    const HBITMAP bm = CreateDIBitmap(dev, &info.h, CBM_INIT, rows.data(),
                                      reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    ASSERT_NE(bm, 0u);
    const HRGN clip = CreateRectRgn(0, 0, w, h);
    SelectObject(mem, clip);
    // With no buffer for the bits, this call fills in the colour table. It comes before
    // SelectObject because the bitmap must not be selected while it is read.
    ASSERT_NE(
        GetDIBits(mem, bm, 0, h, nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 0);
    EXPECT_EQ(info.colors[1].rgbRed, 255); // GDI names the same colours
    const HGDIOBJ old = SelectObject(mem, bm);
    SetViewportOrgEx(mem, 0, 0, nullptr);
    // PALETTERGB asks for the nearest palette entry instead of a dithered mix, so the background
    // becomes index 0 throughout.
    const HBRUSH white = CreateSolidBrush(PALETTERGB(255, 255, 255));
    SelectObject(mem, white);
    PaintRgn(mem, clip);
    // Takes the white brush out of the DC, so that it can be deleted below.
    SelectObject(mem, GetStockObject(WHITE_BRUSH));
    SetViewportOrgEx(mem, 0, 0, nullptr);
    EXPECT_TRUE(PlayMetaFile(mem, mf));
    // The bitmap has to leave the DC before its rows are read.
    SelectObject(mem, old);
    ASSERT_EQ(
        GetDIBits(mem, bm, 0, h, rows.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
        h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(rows[size_t(y * w + x)], x < 4 ? 1 : 0) << x << "," << y;
    DeleteObject(white);
    DeleteObject(clip);
    DeleteObject(bm);
    DeleteDC(mem);
    DeleteDC(dev);
    DeleteMetaFile(mf);
}

TEST_F(Meta, PlayingIntoARecordingRecordsTheDrawing) {
    // A driver that replays a source metafile into the recording metafile DC.
    const HDC first = CreateMetaFileA(nullptr);
    Scene(first);
    const HMETAFILE source = CloseMetaFile(first);
    const HDC second = CreateMetaFileA(nullptr);
    // The target is itself a recording, so playback adds records to it instead of setting pixels.
    EXPECT_TRUE(PlayMetaFile(second, source));
    const HMETAFILE copy = CloseMetaFile(second);
    ASSERT_NE(copy, 0u);
    Canvas a(64, 34), b(64, 34);
    PlayMetaFile(a.dc, source);
    PlayMetaFile(b.dc, copy);
    // The pixels are compared and not the bytes, so the copy is free to hold different records as
    // long as it draws the same picture.
    EXPECT_EQ(a.Pixels(), b.Pixels());
    DeleteMetaFile(source);
    DeleteMetaFile(copy);
}

// The recordings that hold an object are found through the object's own count: a
// pen held by two recordings in different slots is deleted from both; one that a
// closed recording held, or that none holds, records nothing anywhere.
TEST_F(Meta, DeletingAnObjectReachesEveryRecordingThatHoldsIt) {
    const HDC a = CreateMetaFileA(nullptr), b = CreateMetaFileA(nullptr),
              c = CreateMetaFileA(nullptr);
    const HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    const HPEN other = CreatePen(PS_SOLID, 1, RGB(4, 5, 6));
    const HBRUSH unused = CreateSolidBrush(RGB(7, 8, 9));
    // Each recording numbers its objects separately, in the order in which they are first
    // selected, so the same pen gets slot 0 in a and slot 1 in b.
    SelectObject(a, pen);   // slot 0 of a
    SelectObject(b, other); // slot 0 of b
    SelectObject(b, pen);   // slot 1 of b
    SelectObject(c, other); // slot 0 of c
    // Closed before the deletions, so the object other has to forget this recording while it is
    // still held by b.
    DeleteMetaFile(CloseMetaFile(c));
    DeleteObject(unused);
    DeleteObject(pen);
    DeleteObject(other); // held by b (and by c, closed)
    // Collects the slot numbers of the DELETEOBJECT records in file order by stepping from record
    // to record.
    auto deletes = [](HMETAFILE h) {
        const std::vector<uint8_t> bytes = Bits(h);
        std::vector<int> slots;
        // The header is 9 words, so the first record starts at byte 18.
        for (size_t at = 18; at + 6 <= bytes.size();) {
            const uint32_t words = bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16;
            // Three words, size and function number, are the smallest record. Stopping below that
            // also keeps a size of zero from looping forever.
            if (words < 3)
                break;
            // Function 0x01F0 is stored low byte first, and its one parameter, the slot, follows
            // at byte 6.
            if (bytes[at + 4] == 0xF0 && bytes[at + 5] == 0x01)
                slots.push_back(bytes[at + 6] | bytes[at + 7] << 8);
            // The size counts 16-bit words, so a DELETEOBJECT of 4 words advances by 8 bytes.
            at += size_t{words} * 2;
        }
        return slots;
    };
    // Both recordings stay open until after the deletions, since a closed one can take no more
    // records.
    const HMETAFILE ha = CloseMetaFile(a), hb = CloseMetaFile(b);
    EXPECT_EQ(deletes(ha), std::vector<int>({0}));
    // The pen in slot 1 was deleted before the one in slot 0, and the records keep that order.
    EXPECT_EQ(deletes(hb), std::vector<int>({1, 0}));
    DeleteMetaFile(ha);
    DeleteMetaFile(hb);
}
