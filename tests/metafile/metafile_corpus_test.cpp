// Real metafiles of the corpus (and its corrupt ones) through MetafileSource: at
// 24 bits every file's rows equal its direct playback into a memory DC of the same
// size; at 8 and 4 bits every file maps without fault; nothing leaks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "metafile_fixture.h"
#include "w32/debug.h"

namespace {

std::filesystem::path Corpus() {
    const char* env = std::getenv("QORVU_CORPUS");
    return env != nullptr && *env != '\0' ? env : "/work/shared/corpus";
}

TEST(MetafileCorpus, EveryFilePlaysAsDirectly) {
    const std::filesystem::path root = Corpus();
    if (!std::filesystem::is_directory(root / "wmf")) {
        GTEST_SKIP() << "no corpus at " << root;
    }
    mftest::Configure("", nullptr);
    mftest::VectorStateBlock vector;
    constexpr uint32_t kW = 64, kH = 48;
    int played = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".wmf" && ext != ".WMF")) {
            continue;
        }
        const HMETAFILE mf = GetMetaFileA(entry.path().c_str());
        if (mf == 0) {
            continue; // not a metafile this GDI reads
        }
        ++played;
        const uint32_t live = W32LiveBlocks();
        {
            const mftest::Bytes direct =
                mftest::DrawDirect(kW, kH, 1, 1, [mf](HDC dc) { PlayMetaFile(dc, mf); });
            mftest::SourceRun run(mf, vector.handle(), kW, kH, 24);
            ASSERT_EQ(run.Open(), kH) << entry.path();
            EXPECT_EQ(run.Band(0, kH), direct) << entry.path();
        }
        for (const uint32_t bits : {8u, 4u}) {
            mftest::SourceRun run(mf, vector.handle(), kW, kH, bits);
            ASSERT_EQ(run.Open(), kH) << entry.path();
            EXPECT_EQ(run.Band(0, kH).size(), size_t{mftest::Stride(kW, bits)} * kH)
                << entry.path();
        }
        EXPECT_EQ(W32LiveBlocks(), live) << entry.path();
        DeleteMetaFile(mf);
    }
    EXPECT_GT(played, 300);
}

} // namespace
