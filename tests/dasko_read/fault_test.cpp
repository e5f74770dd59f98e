// fault_test.cpp: every global-memory allocation of reading one file per format (and
// per reading path) fails in turn; each run must end with DASKO_ERR_NO_MEMORY and
// leave no block behind.
#include "reader_test_util.h"

#include <gtest/gtest.h>

#include "w32/debug.h"

namespace dasko_test {
namespace {

TEST(ReaderFaultInjection, EveryAllocationFailsInTurn) {
    static const char* const kFiles[] = {
        "odd/pngsuite/basn6a08.png",           // rows converted one by one
        "odd/pngsuite/basi3p04.png",           // interlaced: decoded whole
        "odd/cmyk/pillow_pil_sample_cmyk.jpg", // a CMYK row
        "odd/animated/pillow_dispose_bgnd.gif",
        "odd/tiff/ximage_video-001-tile-64x64.tiff",
        "odd/tiff/pillow_tiff_strip_planar_lzw.tiff",
        "odd/tiff/pillow_lab.tif", // decoded whole by libtiff
        "odd/webp/ximage_yellow_rose.lossy-with-alpha.webp",
        "odd/webp/sharp_rotating-squares.webp", // animated
        "odd/pnm/jxl_flower_small.rgba.depth8.pam",
    };
    std::string corpus = CorpusDir();
    if (corpus.empty()) {
        GTEST_SKIP() << "corpus not found (set QORVU_CORPUS)";
    }
    for (const char* name : kFiles) {
        const std::string path = corpus + "/" + name;
        const uint32_t blocks = W32LiveBlocks();
        const uint32_t before = W32AllocCount();
        Decoded good = DecodeFile(path, 5);
        ASSERT_EQ(good.result, DASKO_OK) << name << ": " << good.message;
        const uint32_t allocations = W32AllocCount() - before;
        ASSERT_GE(allocations, 2u) << name;
        for (uint32_t n = 1; n <= allocations; ++n) {
            W32SetAllocFailure(n);
            Decoded d = DecodeFile(path, 5);
            W32SetAllocFailure(0);
            EXPECT_EQ(d.result, DASKO_ERR_NO_MEMORY) << name << ", allocation " << n;
            EXPECT_EQ(W32LiveBlocks(), blocks) << name << ", allocation " << n;
        }
    }
}

} // namespace
} // namespace dasko_test
