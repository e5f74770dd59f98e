// The host's side: the request text (stored whole or refused, always delivered
// NUL-terminated), the host flag, the text of every result code, and the library's
// ordinals.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/result_codes.h"
#include "vornex32/vornex32.h"

namespace {

// Checks calls that keep or look up something for the host: a text is set and filled back, a flag
// is set and read, codes are turned into texts, and functions are found by number. The request
// text and the host flag belong to the whole process, so the first expectation on each holds only
// if nothing has set it earlier in the run. The helper fills its buffer with 'x' first, so a
// terminator found in it was written by VxFillRequestText.
std::string Request() {
    char buffer[MAX_PATH];
    std::memset(buffer, 'x', sizeof buffer);
    VxFillRequestText(buffer);
    EXPECT_NE(std::memchr(buffer, '\0', sizeof buffer), nullptr);
    return buffer;
}

TEST(StatusHost, RequestTextIsStoredWholeOrRefused) {
    EXPECT_EQ(Request(), "") << "nothing set yet";
    EXPECT_TRUE(VxSetRequestText("/pictures/photo.jpg"));
    EXPECT_EQ(Request(), "/pictures/photo.jpg");

    // The longest text that fits: MAX_PATH - 1 characters and the NUL fill the buffer exactly.
    const std::string longest(MAX_PATH - 1, 'p');
    EXPECT_TRUE(VxSetRequestText(longest.c_str()));
    EXPECT_EQ(Request(), longest);

    for (size_t length : {size_t{MAX_PATH}, size_t{300}}) {
        SCOPED_TRACE(length);
        // A good text is stored first, so the empty one read afterwards shows that a refusal also
        // drops the earlier request.
        VxSetRequestText("/pictures/photo.jpg");
        EXPECT_FALSE(VxSetRequestText(std::string(length, 'p').c_str()));
        EXPECT_EQ(Request(), "") << "a shortened path would name another file";
    }
    VxSetRequestText("/a.png");
    // Null is a valid way to clear the request and counts as success, unlike a text that is too
    // long.
    EXPECT_TRUE(VxSetRequestText(nullptr));
    EXPECT_EQ(Request(), "");
    VxFillRequestText(nullptr); // ignored
}

TEST(StatusHost, HostFlagIsWhatTheHostSet) {
    EXPECT_EQ(VxHostFlag(), FALSE);
    // Any nonzero value is read back as TRUE, so 7 does not come back as 7.
    VxSetHostFlag(7);
    EXPECT_EQ(VxHostFlag(), TRUE);
    VxSetHostFlag(FALSE);
    EXPECT_EQ(VxHostFlag(), FALSE);
}

TEST(StatusHost, EveryResultCodeHasItsOwnText) {
    // Codes that must have a row in the table; the table may hold more.
    const int32_t required[] = {0,    21,   22,  27,  300,  303,  901,  -1, 5315,
                                5318, 5355, -52, -16, 6020, 6021, 6022, -22};
    std::set<int32_t> codes;
    std::set<std::string> texts;
    for (const qv::ResultCodeText& row : qv::kResultCodeTexts) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(codes.insert(row.code).second) << "codes are unique";
        EXPECT_STREQ(VxResultText(row.code), row.text);
        EXPECT_GT(std::strlen(row.text), 10u);
        EXPECT_TRUE(texts.insert(row.text).second) << "texts tell codes apart";
    }
    for (int32_t code : required) {
        EXPECT_EQ(codes.count(code), 1u) << code;
    }
    EXPECT_STREQ(VxResultText(303), "the output file cannot be opened or written");
    EXPECT_STREQ(VxResultText(12345), "unknown result code 12345");
    EXPECT_STREQ(VxResultText(-7), "unknown result code -7");
    // -52 in 16 bits is 65536 - 52 = 65484, or 0xFFCC, and has to find the same row as -52.
    EXPECT_STREQ(VxResultText(0xFFCC), VxResultText(-52)) << "an export's 16-bit form";
    EXPECT_STREQ(VxResultText(0xFFFF), VxResultText(-1));
    // As a signed 16-bit value this is -15, but the unknown text shows the number as it was
    // passed.
    EXPECT_STREQ(VxResultText(0xFFF1), "unknown result code 65521");
    EXPECT_STREQ(VxResultText(6050), "import filter failure 6050");
    // Ten consecutive codes starting one after kSourceCodeFirst, so a gap in the table is reported
    // with its n.
    for (int32_t n = 1; n <= 10; ++n) {
        EXPECT_TRUE(codes.count(qv::kSourceCodeFirst + n)) << "reader failure " << n;
    }
}

TEST(StatusHost, OperationsAreReachableByOrdinal) {
    // Comparing addresses works only if the test program itself uses this same loaded library; a
    // second copy would have its functions elsewhere.
    HMODULE library = LoadLibraryA(QORVU_OUT_DIR "/libvornex32.so");
    ASSERT_NE(library, 0u);
    const struct {
        uint16_t ordinal;
        const void* address;
    } rows[] = {
        {110, reinterpret_cast<const void*>(&VxSetupQuery)},
        {111, reinterpret_cast<const void*>(&VxStatusCallback)},
        {113, reinterpret_cast<const void*>(&VxStatusBegin)},
        {114, reinterpret_cast<const void*>(&VxStatusEnd)},
        {2721, reinterpret_cast<const void*>(&VxPathFileName)},
        {2725, reinterpret_cast<const void*>(&VxPathDirectory)},
        {3039, reinterpret_cast<const void*>(&VxHostFlag)},
        {3041, reinterpret_cast<const void*>(&VxFillRequestText)},
        {3042, reinterpret_cast<const void*>(&VxCancelRequested)},
        {3100, reinterpret_cast<const void*>(&VxStreamClose)},
        {3101, reinterpret_cast<const void*>(&VxStreamOpen)},
        {3102, reinterpret_cast<const void*>(&VxStreamRead)},
        {3103, reinterpret_cast<const void*>(&VxStreamSeek)},
        {3104, reinterpret_cast<const void*>(&VxStreamWrite)},
        {3115, reinterpret_cast<const void*>(&VxWriteBytes)},
        {3116, reinterpret_cast<const void*>(&VxWriteWords)},
        {3117, reinterpret_cast<const void*>(&VxWriteDwords)},
        {3120, reinterpret_cast<const void*>(&VxWriteStruct)},
        {3139, reinterpret_cast<const void*>(&VxStreamAbort)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ordinal);
        EXPECT_EQ(
            reinterpret_cast<const void*>(GetProcAddress(library, MAKEINTRESOURCEA(row.ordinal))),
            row.address);
    }
    // 112 lies in the gap between 111 and 113 and must give null, not a neighbouring function.
    EXPECT_EQ(GetProcAddress(library, MAKEINTRESOURCEA(112)), nullptr);
    FreeLibrary(library);
}

} // namespace
