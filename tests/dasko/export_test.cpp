// export_test.cpp: whole exports through qorvu32.FLT's ExportBM with DASKO32.FLT
// beside it and the real raster driver: sources written by Pillow (and a corpus
// photograph) exported to BMP and compared by Pillow with the source's own decoding
// (compare_export.py); bit depths and palettes kept; every failure class giving its
// code, no output file, and an existing file left as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/filter_api.h"
#include "vornex32/vornex32.h"
#include "w32/w32.h"

namespace {

namespace fs = std::filesystem;

const std::string kTests = QORVU_SOURCE_DIR "/tests/dasko";

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Folder {
    fs::path path;
    Folder() {
        char tmpl[] = "/tmp/dasko_export_XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~Folder() { fs::remove_all(path); }
};

class DaskoExport : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new Folder;
        fs::create_directory(folder_->path / "windir"); // no profile file: built-in defaults
        setenv("QORVU_WINDIR", (folder_->path / "windir").c_str(), 1);
        fs::create_directory(folder_->path / "src");
        std::string cmd = "/usr/bin/python3 '" + kTests + "/make_sources.py' '" +
                          (folder_->path / "src").string() + "'";
        sourcesMade_ = std::system(cmd.c_str()) == 0;
        module_ = LoadLibraryA(QORVU_OUT_DIR "/qorvu32.FLT");
    }
    static void TearDownTestSuite() {
        FreeLibrary(module_);
        delete folder_;
    }
    void SetUp() override {
        ASSERT_TRUE(sourcesMade_);
        ASSERT_NE(module_, 0u);
        create_ = reinterpret_cast<CreateSetupProc>(GetProcAddress(module_, "CreateSetup"));
        destroy_ = reinterpret_cast<DestroySetupProc>(GetProcAddress(module_, "DestroySetup"));
        escape_ = reinterpret_cast<EscapeSetupProc>(GetProcAddress(module_, "EscapeSetup"));
        exportBM_ = reinterpret_cast<ExportProc>(GetProcAddress(module_, "ExportBM"));
        ASSERT_TRUE(create_ && destroy_ && escape_ && exportBM_);
    }

    static fs::path Src(const std::string& name) { return folder_->path / "src" / name; }
    static fs::path Out(const std::string& name) { return folder_->path / name; }

    // Exports `source` to `output` at the colour format (escape 9 value), at an
    // explicit resolution and size that give the source's own pixel size.
    int16_t Export(const std::string& source, const std::string& output, int32_t format,
                   uint32_t width = 37, uint32_t height = 24, PictureRecord* picture = nullptr) {
        HGLOBAL setup = create_(module_, nullptr, nullptr, nullptr);
        EXPECT_NE(setup, 0u);
        int32_t explicitMode = 3;
        int32_t ppi = static_cast<int32_t>(std::ceil(std::max(96.0, width / 20.0)));
        double w = double(width) / ppi, h = double(height) / ppi;
        auto in = [](const void* p) { return reinterpret_cast<intptr_t>(p); };
        EXPECT_EQ(escape_(setup, QV_ESC_COLOR_FORMAT, 4, in(&format), nullptr, 0), 0);
        EXPECT_EQ(escape_(setup, QV_ESC_RESOLUTION_MODE, 4, in(&explicitMode), nullptr, 0), 0);
        EXPECT_EQ(escape_(setup, QV_ESC_SIZE_MODE, 4, in(&explicitMode), nullptr, 0), 0);
        EXPECT_EQ(escape_(setup, QV_ESC_X_RESOLUTION, 4, in(&ppi), nullptr, 0), 0);
        EXPECT_EQ(escape_(setup, QV_ESC_Y_RESOLUTION, 4, in(&ppi), nullptr, 0), 0);
        EXPECT_EQ(escape_(setup, QV_ESC_WIDTH, 8, in(&w), nullptr, 0), 0);
        EXPECT_EQ(escape_(setup, QV_ESC_HEIGHT, 8, in(&h), nullptr, 0), 0);
        EXPECT_TRUE(VxSetRequestText(source.c_str()));
        VxSetProgressDisplay(FALSE);
        ExportFileSpec spec{};
        output.copy(spec.path, sizeof spec.path - 1);
        PictureRecord own{};
        int16_t r = exportBM_(&spec, picture != nullptr ? picture : &own, setup);
        destroy_(setup);
        return r;
    }

    static std::string Compare(const fs::path& source, const fs::path& bmp, int bits,
                               int tolerance) {
        std::string cmd = "/usr/bin/python3 '" + kTests + "/compare_export.py' '" +
                          source.string() + "' '" + bmp.string() + "' " + std::to_string(bits) +
                          " " + std::to_string(tolerance) + " 2>&1";
        std::string text;
        FILE* p = popen(cmd.c_str(), "r");
        char buf[512];
        while (p != nullptr && fgets(buf, sizeof buf, p) != nullptr) {
            text += buf;
        }
        int status = p != nullptr ? pclose(p) : -1;
        return status == 0 ? std::string() : "mismatch: " + text;
    }

    static inline Folder* folder_ = nullptr;
    static inline bool sourcesMade_ = false;
    static inline HMODULE module_ = 0;
    CreateSetupProc create_ = nullptr;
    DestroySetupProc destroy_ = nullptr;
    EscapeSetupProc escape_ = nullptr;
    ExportProc exportBM_ = nullptr;
};

// Each source at a colour format that keeps it exact: 24-bit sources (alpha over
// white, 16-bit samples reduced) at 24 bits, palette and gray sources at their own
// depth with their palettes (Pillow compares the palette indices too).
TEST_F(DaskoExport, ExportsMatchTheirSources) {
    struct Case {
        const char* source;
        int32_t format;
        int bits;
        uint32_t width, height;
    } cases[] = {
        {"asym.png", QV_FORMAT_24, 24, 37, 24},   {"asym.tif", QV_FORMAT_24, 24, 37, 24},
        {"asym.ppm", QV_FORMAT_24, 24, 37, 24},   {"asym_dpi.png", QV_FORMAT_24, 24, 37, 24},
        {"alpha.png", QV_FORMAT_24, 24, 37, 24},  {"gray16.png", QV_FORMAT_24, 24, 37, 24},
        {"tall.png", QV_FORMAT_24, 24, 148, 144}, {"pal2.png", QV_FORMAT_BILEVEL, 1, 37, 24},
        {"pal16.png", QV_FORMAT_16, 4, 37, 24},   {"pal16.gif", QV_FORMAT_16, 4, 37, 24},
        {"gray.png", QV_FORMAT_256, 8, 37, 24},   {"pal16.png", QV_FORMAT_24, 24, 37, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " at " + std::to_string(c.bits));
        fs::path out = Out(std::string(c.source) + "." + std::to_string(c.bits) + ".bmp");
        ASSERT_EQ(Export(Src(c.source).string(), out.string(), c.format, c.width, c.height), 0);
        EXPECT_EQ(Compare(Src(c.source), out, c.bits, 0), "");
    }
}

// A BMP written by this filter is a source again: re-exported at its own depth it
// comes back the same.
TEST_F(DaskoExport, ExportedBmpReExports) {
    fs::path first = Out("first.bmp"), second = Out("second.bmp");
    ASSERT_EQ(Export(Src("pal16.png").string(), first.string(), QV_FORMAT_16), 0);
    ASSERT_EQ(Export(first.string(), second.string(), QV_FORMAT_16), 0);
    EXPECT_EQ(Compare(Src("pal16.png"), second, 4, 0), "");
}

TEST_F(DaskoExport, CorpusPhotographAt24Bits) {
    const char* env = std::getenv("QORVU_CORPUS");
    fs::path photo = fs::path(env != nullptr ? env : "/work/shared/corpus") / "photos/jpeg" /
                     "jxl_flower_q85_420.jpg";
    if (!fs::exists(photo)) {
        GTEST_SKIP() << "corpus photograph not found: " << photo;
    }
    fs::path out = Out("photo.bmp");
    ASSERT_EQ(Export(photo.string(), out.string(), QV_FORMAT_24, 2268, 1512), 0);
    EXPECT_EQ(Compare(photo, out, 24, 0), "");
    fs::remove(out);
}

// Every failure class: its own code, no output file, an existing file unchanged.
TEST_F(DaskoExport, FailuresLeaveNoFile) {
    std::string png = ReadAll(Src("tall.png"));
    std::ofstream(Out("cut.png"), std::ios::binary) << png.substr(0, png.size() / 2);
    std::ofstream(Out("text.png"), std::ios::binary) << "no picture here";
    struct Case {
        fs::path source;
        int16_t code;
    } cases[] = {
        {Out("missing.png"), 6001}, {folder_->path / "src", 6001}, {Out("text.png"), 6002},
        {Out("cut.png"), 6003},     {Src("tall.png"), 303}, // the output folder does not exist
                                                            // (below)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.string());
        fs::path fresh = c.code == 303 ? Out("no/such/folder/x.bmp") : Out("fresh.bmp");
        EXPECT_EQ(Export(c.source.string(), fresh.string(), QV_FORMAT_24, 148, 144), c.code);
        EXPECT_FALSE(fs::exists(fresh));
        if (c.code == 303) {
            continue;
        }
        fs::path existing = Out("existing.bmp");
        std::ofstream(existing, std::ios::binary) << "keep me";
        EXPECT_EQ(Export(c.source.string(), existing.string(), QV_FORMAT_24, 148, 144), c.code);
        EXPECT_EQ(ReadAll(existing), "keep me");
        for (const auto& e : fs::directory_iterator(folder_->path)) {
            EXPECT_EQ(e.path().filename().string().find("existing.bmp."), std::string::npos)
                << "left behind: " << e.path();
        }
    }
    // The reported detail names the source and the decoder's complaint.
    EXPECT_EQ(Export(Out("cut.png").string(), Out("fresh.bmp").string(), QV_FORMAT_24), 6003);
    char detail[MAX_PATH];
    VxStatusDetail(detail);
    EXPECT_NE(std::string(detail).find("cut.png"), std::string::npos) << detail;
}

// The vector path cannot take raster pictures yet: a code of its own and no file.
// A raster picture on the vector path is drawn as one bitmap and written.
TEST_F(DaskoExport, VectorPathTakesRasterSources) {
    auto exportGR = reinterpret_cast<ExportProc>(GetProcAddress(module_, "ExportGR"));
    ASSERT_NE(exportGR, nullptr);
    HGLOBAL setup = create_(module_, nullptr, nullptr, nullptr);
    ASSERT_TRUE(VxSetRequestText(Src("asym.png").c_str()));
    fs::path out = Out("vector.bmp");
    ExportFileSpec spec{};
    out.string().copy(spec.path, sizeof spec.path - 1);
    PictureRecord picture{};
    EXPECT_EQ(exportGR(&spec, &picture, setup), 0);
    EXPECT_TRUE(fs::exists(out));
    destroy_(setup);
}

// An empty output path: the finished file comes back as a memory block.
TEST_F(DaskoExport, MemoryOutputHandsBackTheFile) {
    PictureRecord picture{};
    ASSERT_EQ(Export(Src("asym.png").string(), "", QV_FORMAT_24, 37, 24, &picture), 0);
    HGLOBAL block = picture.value[0];
    ASSERT_NE(block, 0u);
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(GlobalSize(block), 54u + 24u * 112u);
    GlobalUnlock(block);
    GlobalFree(block);
}

} // namespace
