// import_path_test.cpp: the import filter's path built from the module's file name,
// including names shorter than the part the rule skips and paths that do not fit.
#include <gtest/gtest.h>

#include <string>

#include "filter/filter.h"

namespace {

TEST(ImportPathTest, TheSiblingKeepsFolderPrefixAndTail) {
    const struct {
        const char* module;
        const char* expected;
    } rows[] = {
        {"C:\\F\\QORVU32.FLT", "C:\\F\\DASKO32.FLT"},
        {"C:\\F\\ABQORVU32.FLT", "C:\\F\\ABDASKO32.FLT"},
        {"C:\\F\\QXQORVU32.FLT", "C:\\F\\DASKOVU32.FLT"}, // only the first letter is compared
        {"/opt/lib/qorvu32.FLT", "/OPT/LIB/DASKO32.FLT"},
        {"/x/ABQORVU32-WITH-A-LONG-NAME.FLT", "/X/ABDASKO32-WITH-A-LONG-NAME.FLT"},
        {"QORVU32.FLT", "DASKO32.FLT"},
        {"/x/QORVU", "/X/DASKO"}, // exactly the skip count: no tail
        {"/x/QV.F", "/X/DASKO"},  // shorter than the skip count: no tail
        {"/x/ABQORVU", "/X/ABDASKO"},
        {"/x/AB.F", "/X/ABDASKO"},
        {"/x/A", "/X/ADASKO"},
    };
    for (const auto& row : rows) {
        char out[MAX_PATH] = "garbage";
        EXPECT_TRUE(qv::BuildImportFilterPath(row.module, "qorvu", "dasko", out)) << row.module;
        EXPECT_STREQ(out, row.expected) << row.module;
    }
}

TEST(ImportPathTest, APathThatWouldNotFitIsRefused) {
    const std::string folder = "/" + std::string(244, 'd') + "/";
    char out[MAX_PATH] = "garbage";
    // 246 + "QORVU32.FLT" fits, and so does the same-length sibling.
    EXPECT_TRUE(qv::BuildImportFilterPath((folder + "QORVU32.FLT").c_str(), "qorvu", "DASKO", out));
    EXPECT_EQ(std::string(out).size(), 257u);
    // A longer stem would push the sibling past 259 characters.
    EXPECT_FALSE(
        qv::BuildImportFilterPath((folder + "QORVU32.FLT").c_str(), "qorvu", "DASKODASKO", out));
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(
        qv::BuildImportFilterPath((folder + "QORVU32.FLT").c_str(), "qorvu", "DASKO", nullptr));
}

} // namespace
