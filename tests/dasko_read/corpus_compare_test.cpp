// corpus_compare_test.cpp: every raster picture of the corpus's main folders, read by
// our readers and by Pillow, compared pixel by pixel (palette sources also index by
// index). JPEG decodes are compared with a tolerance of a few levels, since the two
// decoders may choose different inverse DCT and upsampling paths; everything else
// must match exactly.
#include "reader_test_util.h"

#include <gtest/gtest.h>

#include <map>

namespace dasko_test {
namespace {

// Files where Pillow and we knowingly disagree, with the reason.
const std::map<std::string, const char*> kKnownDifferences = {
    {"odd/tiff/pillow_lab.tif", "CIE Lab: libtiff's conversion to RGB differs from Pillow's"},
    {"gif-test-suite/image-outside-bg.gif", "Pillow grows the screen to the image; we clip"},
    {"gif-test-suite/image-overlap-bg.gif", "Pillow grows the screen to the image; we clip"},
    {"gif-test-suite/max-codes.gif", "giflib itself cannot read this LZW stream (read error)"},
};

// Matches by path ending, because the paths tested start with the corpus folder while the keys do
// not: the key gif-test-suite/max-codes.gif matches any path that ends in
// odd/gif-test-suite/max-codes.gif.
bool IsKnown(const std::string& path) {
    for (const auto& [name, why] : kKnownDifferences) {
        // The length test comes first, since path.size() - name.size() is unsigned and would wrap
        // round for a path shorter than the key.
        if (path.size() >= name.size() &&
            path.compare(path.size() - name.size(), name.size(), name) == 0) {
            return true;
        }
    }
    return false;
}

class CorpusCompare : public ::testing::TestWithParam<const char*> {};

// The parameter is a folder below the corpus root, so each folder passes or fails as a test of its
// own.
TEST_P(CorpusCompare, MatchesPillow) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) {
        GTEST_SKIP() << "corpus not found (set QORVU_CORPUS)";
    }
    std::vector<std::string> files;
    for (const auto& f : FilesIn(corpus + "/" + GetParam())) {
        DaskoFormat format = DASKO_FORMAT_UNKNOWN;
        // Files whose format is not recognised drop out here without a failure, and so do
        // metafiles, which have no pixels to compare.
        if (DaskoSniffFile(f.c_str(), &format) == DASKO_OK && format != DASKO_FORMAT_WMF) {
            files.push_back(f);
        }
    }
    ASSERT_FALSE(files.empty());
    // One call decodes the whole folder; refs[i] is taken to belong to files[i], so the order of
    // files must not change after this.
    std::vector<Reference> refs = PillowDecode(files);
    size_t compared = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& f = files[i];
        const Reference& ref = refs[i];
        // Decoding comes before the skips below, so our reader also runs on the known differences
        // and on files Pillow refuses.
        Decoded ours = DecodeFile(f);
        if (IsKnown(f)) {
            continue;
        }
        if (!ref.ok) {
            // Pillow refuses it: we may refuse it too, or read it.
            continue;
        }
        if (ours.result != DASKO_OK) {
            ADD_FAILURE() << f << ": we fail with " << DaskoResultText(ours.result) << " ("
                          << ours.message << "), Pillow reads it";
            continue;
        }
        ++compared;
        // Sizes must agree before the pixel step, which indexes by ref.width but passes our width
        // to Compare.
        if (ours.info.width != ref.width || ours.info.height != ref.height) {
            ADD_FAILURE() << f << ": size " << ours.info.width << "x" << ours.info.height
                          << ", Pillow " << ref.width << "x" << ref.height;
            continue;
        }
        std::vector<uint8_t> expected = ref.rgb;
        // The box is left, top, right, bottom, with right and bottom exclusive. In a 10 x 10
        // picture a box of 2,2,6,6 keeps pixels 2 to 5 each way, and the loop expects white
        // everywhere else.
        const bool whole = ref.box[0] == 0 && ref.box[1] == 0 && ref.box[2] >= ref.width &&
                           ref.box[3] >= ref.height;
        for (uint32_t y = 0; y < ref.height && !whole; ++y) {
            for (uint32_t x = 0; x < ref.width; ++x) {
                if (x < ref.box[0] || y < ref.box[1] || x >= ref.box[2] || y >= ref.box[3]) {
                    std::memset(&expected[(size_t{y} * ref.width + x) * 3], 255, 3);
                }
            }
        }
        Difference d = Compare(ours.rgb, expected, ours.info.width, 0);
        EXPECT_EQ(d.count, 0u) << f << ": " << d.count << " channels differ (largest " << d.largest
                               << "), first at " << d.firstX << "," << d.firstY;
        // Only the RGB copy was painted white outside the box, so indices are compared just for
        // pictures the box covers entirely.
        if (whole && ref.indexed && ours.info.rowKind == DASKO_ROWS_INDEX8) {
            EXPECT_EQ(ours.rows, ref.indices) << f << ": indices differ from Pillow's";
        }
    }
    // A folder where every file was skipped or failed to decode must not pass.
    EXPECT_GT(compared, 0u);
}

INSTANTIATE_TEST_SUITE_P(ReaderCorpus, CorpusCompare,
                         ::testing::Values("photos/jpeg", "photos/png", "palette/png",
                                           "palette/gif", "palette/tiff", "odd/16bit", "odd/alpha",
                                           "odd/gray", "odd/interlaced", "odd/onebit", "odd/cmyk",
                                           "odd/jpeg", "odd/tiff", "odd/webp", "odd/pnm",
                                           "odd/pngsuite", "odd/gif-test-suite", "odd/animated"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                             // GoogleTest allows only letters, digits and underscores here, and
                             // names must be unique: odd/16bit becomes odd_16bit.
                             std::string name = p.param;
                             for (char& c : name) {
                                 // The cast matters because std::isalnum is undefined for negative
                                 // char values.
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

} // namespace
} // namespace dasko_test
