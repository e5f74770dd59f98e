// export_vector_test.cpp: whole exports of metafiles and raster pictures through
// qorvu32.FLT with DASKO32.FLT and DASKOGDI32.DRV beside it: a metafile on the raster
// path (ExportBM) and on the vector path (ExportGR) gives the pixels of its direct
// playback at the same size, decoded by Pillow; a raster picture on the vector path
// keeps its pixels; the corpus's attack files end with a code and no file, or with a
// file that decodes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/filter_api.h"
#include "vornex32/vornex32.h"
#include "w32/gdi.h"
#include "w32/w32.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = QORVU_SOURCE_DIR "/tests/data";
const std::string kTests = QORVU_SOURCE_DIR "/tests/dasko_vector";

fs::path Corpus() {
    const char* c = std::getenv("QORVU_CORPUS");
    return c != nullptr ? fs::path(c) : fs::path("/work/shared/corpus");
}

std::string Shell(const std::string& cmd) {
    std::string text;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    char buf[512];
    while (p != nullptr && fgets(buf, sizeof buf, p) != nullptr) {
        text += buf;
    }
    const int status = p != nullptr ? pclose(p) : -1;
    return status == 0 ? std::string() : "failed: " + text;
}

// Plays a metafile file into a white w x h picture with the placeable bounds as the
// window, as the export does, and writes it as a PPM.
bool DirectRender(const fs::path& wmf, int w, int h, int x0, int y0, int x1, int y1,
                  const fs::path& ppm) {
    const HMETAFILE mf = GetMetaFileA(wmf.c_str());
    const HDC dc = CreateCompatibleDC(0);
    const HBITMAP bm = CreateBitmap(w, h, 1, 24, nullptr);
    if (mf == 0 || dc == 0 || bm == 0) {
        return false;
    }
    const HGDIOBJ old = SelectObject(dc, bm);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, x0, y0, nullptr);
    SetWindowExtEx(dc, x1 - x0, y1 - y0, nullptr);
    SetViewportExtEx(dc, w, h, nullptr);
    PlayMetaFile(dc, mf);
    SelectObject(dc, old);
    BITMAPINFO info{};
    info.bmiHeader = {40, w, -h, 1, 24, 0, 0, 0, 0, 0, 0};
    const size_t stride = static_cast<size_t>((w * 3 + 3) / 4 * 4);
    std::vector<uint8_t> rows(stride * static_cast<size_t>(h));
    const int got = GetDIBits(dc, bm, 0, static_cast<UINT>(h), rows.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bm);
    DeleteDC(dc);
    DeleteMetaFile(mf);
    FILE* f = std::fopen(ppm.c_str(), "wb");
    if (got != h || f == nullptr) {
        return false;
    }
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = rows.data() + stride * static_cast<size_t>(y) + 3 * size_t(x);
            const uint8_t rgb[3] = {p[2], p[1], p[0]};
            std::fwrite(rgb, 1, 3, f);
        }
    }
    return std::fclose(f) == 0;
}

class VectorExport : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/dasko_vector_XXXXXX";
        folder_ = mkdtemp(tmpl);
        fs::create_directory(folder_ / "windir");
        setenv("QORVU_WINDIR", (folder_ / "windir").c_str(), 1);
        module_ = LoadLibraryA(QORVU_OUT_DIR "/qorvu32.FLT");
    }
    static void TearDownTestSuite() {
        FreeLibrary(module_);
        fs::remove_all(folder_);
    }
    void SetUp() override {
        ASSERT_NE(module_, 0u);
        create_ = reinterpret_cast<CreateSetupProc>(GetProcAddress(module_, "CreateSetup"));
        destroy_ = reinterpret_cast<DestroySetupProc>(GetProcAddress(module_, "DestroySetup"));
        escape_ = reinterpret_cast<EscapeSetupProc>(GetProcAddress(module_, "EscapeSetup"));
        ASSERT_TRUE(create_ && destroy_ && escape_);
    }

    // Exports source through `proc` ("ExportBM" or "ExportGR") at the colour format,
    // an explicit resolution ppi and a size of w x h pixels at it.
    int16_t Export(const char* proc, const fs::path& source, const fs::path& output, int32_t format,
                   int32_t ppi, double w, double h) {
        int32_t mode = 3; // explicit resolution and size
        auto fn = reinterpret_cast<ExportProc>(GetProcAddress(module_, proc));
        EXPECT_NE(fn, nullptr);
        HGLOBAL setup = create_(module_, nullptr, nullptr, nullptr);
        double wi = w / ppi, hi = h / ppi;
        auto in = [](const void* p) { return reinterpret_cast<intptr_t>(p); };
        EXPECT_EQ(escape_(setup, QV_ESC_COLOR_FORMAT, 4, in(&format), nullptr, 0), 0);
        EXPECT_EQ(escape_(setup, QV_ESC_RESOLUTION_MODE, 4, in(&mode), nullptr, 0), 0);
        EXPECT_EQ(escape_(setup, QV_ESC_SIZE_MODE, 4, in(&mode), nullptr, 0), 0);
        EXPECT_EQ(escape_(setup, QV_ESC_X_RESOLUTION, 4, in(&ppi), nullptr, 0), 0);
        EXPECT_EQ(escape_(setup, QV_ESC_Y_RESOLUTION, 4, in(&ppi), nullptr, 0), 0);
        EXPECT_EQ(escape_(setup, QV_ESC_WIDTH, 8, in(&wi), nullptr, 0), 0);
        EXPECT_EQ(escape_(setup, QV_ESC_HEIGHT, 8, in(&hi), nullptr, 0), 0);
        EXPECT_TRUE(VxSetRequestText(source.c_str()));
        VxSetProgressDisplay(FALSE);
        ExportFileSpec spec{};
        output.string().copy(spec.path, sizeof spec.path - 1);
        PictureRecord picture{};
        const int16_t r = fn(&spec, &picture, setup);
        destroy_(setup);
        return r;
    }

    static std::string Same(const fs::path& bmp, const fs::path& expected) {
        return Shell("/usr/bin/python3 '" + kTests + "/same_pixels.py' '" + bmp.string() + "' '" +
                     expected.string() + "'");
    }

    static inline fs::path folder_;
    static inline HMODULE module_ = 0;
    CreateSetupProc create_ = nullptr;
    DestroySetupProc destroy_ = nullptr;
    EscapeSetupProc escape_ = nullptr;
};

// shapes.wmf: 200 x 100 units at 1440 per inch. At 1440 pixels per inch both paths
// render it at 200 x 100 and must give its direct playback exactly.
TEST_F(VectorExport, MetafileOnBothPathsGivesItsDirectPlayback) {
    const fs::path wmf = kData / "wmf" / "shapes.wmf";
    const fs::path expected = folder_ / "shapes.ppm";
    ASSERT_TRUE(DirectRender(wmf, 200, 100, 0, 0, 200, 100, expected));
    for (const char* proc : {"ExportBM", "ExportGR"}) {
        SCOPED_TRACE(proc);
        const fs::path out = folder_ / (std::string(proc) + ".bmp");
        ASSERT_EQ(Export(proc, wmf, out, QV_FORMAT_24, 1440, 200, 100), 0);
        EXPECT_EQ(Same(out, expected), "");
    }
}

// Without the placeable header a metafile has no units: on the raster path it is
// played at its window's size in logical units (200 x 100); written at that size,
// its pixels are the direct playback's (a render at any other size, resampled,
// would not be).
TEST_F(VectorExport, MetafileWithoutUnitsPlaysAtItsWindowSize) {
    std::ifstream in(kData / "wmf" / "shapes.wmf", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 22u);
    const fs::path bare = folder_ / "bare.wmf";
    std::ofstream(bare, std::ios::binary) << bytes.substr(22);
    const fs::path expected = folder_ / "bare.ppm";
    ASSERT_TRUE(DirectRender(kData / "wmf" / "shapes.wmf", 200, 100, 0, 0, 200, 100, expected));
    const fs::path out = folder_ / "bare.bmp";
    ASSERT_EQ(Export("ExportBM", bare, out, QV_FORMAT_24, 96, 200, 100), 0);
    EXPECT_EQ(Same(out, expected), "");
}

// A raster picture on the vector path, drawn as one bitmap at its own size, keeps
// its pixels.
TEST_F(VectorExport, RasterSourceOnTheVectorPathKeepsItsPixels) {
    const fs::path png = kData / "rose.png"; // 70 x 46
    const fs::path out = folder_ / "rose.bmp";
    ASSERT_EQ(Export("ExportGR", png, out, QV_FORMAT_24, 96, 70, 46), 0);
    EXPECT_EQ(Same(out, png), "");
}

// The attack files: no crash; each export ends with a code and no file, or with a
// file that Pillow decodes.
TEST_F(VectorExport, AttackFilesEndCleanly) {
    const fs::path dir = Corpus() / "corrupt" / "wmf";
    if (!fs::exists(dir)) {
        GTEST_SKIP() << "no corpus at " << dir;
    }
    int refused = 0, written = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        for (const char* proc : {"ExportBM", "ExportGR"}) {
            SCOPED_TRACE(e.path().string() + " " + proc);
            const fs::path out = folder_ / "attack.bmp";
            const int16_t r = Export(proc, e.path(), out, QV_FORMAT_256, 96, 64, 64);
            if (r != 0) {
                EXPECT_FALSE(fs::exists(out)) << r;
                ++refused;
            } else {
                EXPECT_EQ(Shell("/usr/bin/python3 -c \"from PIL import Image; "
                                "Image.open('" +
                                out.string() + "').load()\""),
                          "");
                fs::remove(out);
                ++written;
            }
        }
    }
    EXPECT_GT(refused, 0);
    std::printf("attack files: %d exports refused, %d written\n", refused, written);
}

} // namespace
