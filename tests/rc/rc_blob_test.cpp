// rc_blob_test.cpp: the blob the compiler lays out, read back by the stand-in's
// decoder: strings and dialogs survive the round trip, the version block has the
// documented byte layout, and damaged or truncated blobs are refused or read
// only inside their bounds (run under the address sanitizer to see over-reads).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rc_blob.h"
#include "rc_parse.h"
#include "resource_format.h"
#include "resource_read.h"
#include "w32/w32.h"

namespace {

// Parsing and building share one error, and building is skipped when parsing fails, so the message
// describes the step that failed. The check does not end the test: after a failure the caller gets
// whatever the blob holds, and its own OpenBlob or size assertion has to stop it.
std::vector<uint8_t> Compile(const std::string& text) {
    rc::Script script;
    rc::Error error;
    std::vector<uint8_t> blob;
    EXPECT_TRUE(rc::ParseScript("t.rc", text, script, error) &&
                rc::BuildBlob("t.rc", script, blob, error))
        << rc::Describe(error);
    return blob;
}

// A file that cannot be opened yields empty text rather than an error here; callers notice it
// through the size or content of the blob.
std::vector<uint8_t> CompileFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return Compile(text.str());
}

// The string ids are out of order and far apart, one string is empty, one dialog has a name and
// the other a number, and a control has a negative position. The lookups below rely on these
// details.
const char kScript[] = R"(
STRINGTABLE BEGIN
    5, "five"
    1, "one"
    300, "three hundred"
    7, ""
END
NAMED DIALOG 1, 2, 3, 4 CAPTION "Cap" FONT 9, "Face"
BEGIN
    LTEXT "text", 100, -5, 6, 7, 8
    EDITTEXT 101, 1, 1, 1, 1
END
42 DIALOG 0, 0, 1, 1 BEGIN END
1 VERSIONINFO
FILEVERSION 1, 2, 3, 4
BEGIN
    BLOCK "S" BEGIN VALUE "K", "ab" END
END
)";

TEST(RcBlob, StringsAndDialogsRoundTrip) {
    std::vector<uint8_t> bytes = Compile(kScript);
    w32::res::Blob blob;
    ASSERT_TRUE(w32::res::OpenBlob(bytes.data(), bytes.size(), blob));
    struct {
        uint16_t id;
        bool found;
        // An empty string counts as not found, just like an id that was never defined: 7 is in the
        // script, yet gives the same answer as 2.
        const char* text;
    } const strings[] = {{1, true, "one"},  {5, true, "five"}, {300, true, "three hundred"},
                         {7, false, ""},    {0, false, ""},    {2, false, ""},
                         {65535, false, ""}};
    for (const auto& s : strings) {
        std::string_view text;
        EXPECT_EQ(w32::res::FindString(blob, s.id, text), s.found) << s.id;
        EXPECT_EQ(text, s.text);
    }

    w32::res::DialogTemplate d;
    // The same template object serves both lookups in this test, so the second one also proves
    // that the name, caption and controls of the first are cleared.
    ASSERT_TRUE(w32::res::FindDialog(blob, "named", 0, d)); // names ignore case
    EXPECT_EQ(d.name, "NAMED");
    EXPECT_TRUE(d.hasCaption);
    EXPECT_EQ(d.caption, "Cap");
    EXPECT_EQ(d.font, "Face");
    EXPECT_EQ(d.pointSize, 9);
    // Position and size are 1, 2, 3 and 4, which add up to 10.
    EXPECT_EQ(d.x + d.y + d.cx + d.cy, 10);
    ASSERT_EQ(d.controls.size(), 2u);
    EXPECT_EQ(d.controls[0].className, "STATIC");
    EXPECT_EQ(d.controls[0].text, "text");
    EXPECT_EQ(d.controls[0].id, 100);
    // Coordinates are signed: -5 must not come back as 65531.
    EXPECT_EQ(d.controls[0].x, -5);
    EXPECT_EQ(d.controls[0].cy, 8);
    // EDITTEXT has no text argument in the script, its first number being the id, so the text is
    // empty.
    EXPECT_EQ(d.controls[1].className, "EDIT");
    EXPECT_EQ(d.controls[1].text, "");

    ASSERT_TRUE(w32::res::FindDialog(blob, nullptr, 42, d));
    EXPECT_TRUE(d.name.empty());
    EXPECT_FALSE(d.hasCaption);
    EXPECT_FALSE(d.hasFont);
    EXPECT_TRUE(d.controls.empty());
    EXPECT_FALSE(w32::res::FindDialog(blob, nullptr, 43, d));
    // A prefix of an existing name is no match; the whole name has to agree.
    EXPECT_FALSE(w32::res::FindDialog(blob, "NAME", 0, d));
    EXPECT_FALSE(w32::res::FindDialog(blob, "42", 0, d)); // a number is no name
}

TEST(RcBlob, VersionBlockLayout) {
    std::vector<uint8_t> bytes = Compile(kScript);
    w32::res::Blob blob;
    ASSERT_TRUE(w32::res::OpenBlob(bytes.data(), bytes.size(), blob));
    const uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(w32::res::VersionBlock(blob, data, size));
    // The block starts at a multiple of 4 in the blob, so padding computed from the start of the
    // block also aligns its parts within the blob.
    EXPECT_EQ(blob.version % 4, 0u);
    // The root takes 4 bytes of lengths, 16 of key with its terminator and 52 of fixed data, so
    // its child starts at 72; the child's 19 bytes end the block at 91.
    ASSERT_EQ(size, 91u);
    std::vector<uint8_t> got(data, data + size);
    // Root: length 91, value 52, key, then VS_FIXEDFILEINFO.
    const uint8_t root[] = {91,  0,   52,  0,   'V', 'S', '_', 'V', 'E',  'R',  'S',  'I',
                            'O', 'N', '_', 'I', 'N', 'F', 'O', 0,   0xBD, 0x04, 0xEF, 0xFE,
                            0,   0,   1,   0,   2,   0,   1,   0,   4,    0,    3,    0};
    // FILEVERSION 1, 2, 3, 4 is stored as two little-endian 32-bit values, 1 << 16 | 2 and 3 << 16
    // | 4, which gives the bytes 2, 0, 1, 0 and 4, 0, 3, 0.
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + sizeof root),
              std::vector<uint8_t>(root, root + sizeof root));
    // Block "S" at 72 (length 19), its value "K" = "ab" at 80 (length 11, value 3).
    const uint8_t tail[] = {19, 0, 0, 0, 'S', 0, 0, 0, 11, 0, 3, 0, 'K', 0, 0, 0, 'a', 'b', 0};
    // The lengths nest: "K" takes 4 bytes of lengths, 2 of key, 2 of padding and 3 of text, 11 in
    // all, and "S" adds 8 bytes before it to make 19. Nothing is padded after the last value.
    EXPECT_EQ(std::vector<uint8_t>(got.begin() + 72, got.end()),
              std::vector<uint8_t>(tail, tail + sizeof tail));

    LPVOID value = nullptr;
    UINT length = 0;
    // The keys are stored in upper case, so this query also checks that case is ignored. The
    // length of 3 includes the terminating null.
    ASSERT_TRUE(VerQueryValueA(got.data(), "\\s\\k", &value, &length));
    EXPECT_EQ(length, 3u);
    EXPECT_STREQ(static_cast<const char*>(value), "ab");
}

// A blob without these resources still opens; the lookups answer false instead of failing on the
// absent parts.
TEST(RcBlob, NoVersionNoDialogs) {
    std::vector<uint8_t> bytes = Compile("STRINGTABLE BEGIN 1 \"x\" END");
    w32::res::Blob blob;
    ASSERT_TRUE(w32::res::OpenBlob(bytes.data(), bytes.size(), blob));
    const uint8_t* data = nullptr;
    size_t size = 0;
    EXPECT_FALSE(w32::res::VersionBlock(blob, data, size));
    w32::res::DialogTemplate d;
    EXPECT_FALSE(w32::res::FindDialog(blob, "X", 0, d));
}

TEST(RcBlob, VersionTreeOver64KiBIsAnError) {
    std::string script = "\n\n1 VERSIONINFO\nBEGIN BLOCK \"S\" BEGIN\n";
    // The text alone is 17 * 4001 = 68017 bytes with terminators, more than the 16-bit length
    // field of the root can hold.
    for (int i = 0; i < 17; ++i) {
        script += "VALUE \"K" + std::to_string(i) + "\", \"" + std::string(4000, 'v') + "\"\n";
    }
    script += "END END\n";
    rc::Script parsed;
    rc::Error error;
    std::vector<uint8_t> blob;
    // Parsing has no such limit; the size is known, and refused, when the blob is built.
    ASSERT_TRUE(rc::ParseScript("big.rc", script, parsed, error)) << rc::Describe(error);
    ASSERT_FALSE(rc::BuildBlob("big.rc", parsed, blob, error));
    EXPECT_EQ(rc::Describe(error), "big.rc:3: version resource larger than 65535 bytes");
}

// Every lookup the stand-in makes, on a blob that may be damaged.
void LookEverywhere(const uint8_t* data, size_t size) {
    // Refusing the blob is a valid outcome. If it opens, the lookups may find anything or nothing,
    // as long as they read inside the data.
    w32::res::Blob blob;
    if (!w32::res::OpenBlob(data, size, blob)) {
        return;
    }
    std::string_view text;
    for (uint16_t id : {0, 1, 4, 13, 17, 26, 27, 65535}) {
        if (w32::res::FindString(blob, id, text)) {
            // The volatile read really touches the last byte, so the sanitizer sees a view that
            // runs past the end. An empty view is skipped because back() needs at least one
            // character.
            volatile char sink = text.empty() ? 0 : text.back();
            (void)sink;
        }
    }
    w32::res::DialogTemplate d;
    (void)w32::res::FindDialog(blob, "PROFILE", 0, d);
    (void)w32::res::FindDialog(blob, "NEW", 0, d);
    (void)w32::res::FindDialog(blob, nullptr, 1, d);
    const uint8_t* version = nullptr;
    size_t versionSize = 0;
    if (w32::res::VersionBlock(blob, version, versionSize)) {
        // The block is returned as a pointer and a size, so both ends are checked against the
        // blob.
        EXPECT_GE(version, data);
        EXPECT_LE(version + versionSize, data + size);
    }
}

TEST(RcBlob, TruncatedAndDamagedBlobsStayInBounds) {
    const std::vector<uint8_t> good = CompileFile(QORVU_SOURCE_DIR "/setup/qorvu.rc");
    ASSERT_GT(good.size(), 1000u);
    // Each proper prefix must be refused, the empty one included. The copy has exactly n elements,
    // which lets the sanitizer catch a read past the cut.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        w32::res::Blob blob;
        EXPECT_FALSE(w32::res::OpenBlob(cut.data(), cut.size(), blob)) << n;
    }
    for (size_t i = 0; i < good.size(); ++i) {
        // Low, highest and middle byte values make counts, offsets and lengths too small or far
        // too large. Each copy has one byte replaced, so the rest of the structure still leads the
        // decoder to it.
        for (uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x7F}}) {
            std::vector<uint8_t> bad = good;
            bad[i] = value;
            LookEverywhere(bad.data(), bad.size());
        }
    }
}

TEST(RcBlob, DamagedVersionBlocksAreNotFound) {
    const std::vector<uint8_t> good = CompileFile(QORVU_SOURCE_DIR "/setup/qorvu.rc");
    w32::res::Blob blob;
    ASSERT_TRUE(w32::res::OpenBlob(good.data(), good.size(), blob));
    const uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(w32::res::VersionBlock(blob, data, size));
    // VerQueryValueA trusts the root length (the API has no size argument), so the
    // damaged copies sit in a buffer as large as any root length can claim.
    std::vector<uint8_t> buffer(65536 + 8, 0);
    const char* queries[] = {"\\", "\\VarFileInfo\\Translation",
                             "\\StringFileInfo\\040904E4\\FileDescription",
                             "\\StringFileInfo\\040904E4\\FilterDefinitions", "\\Missing"};
    // A damaged block may still answer a query; the test then demands that the value lies inside
    // the length the root claims.
    for (size_t i = 0; i < size; ++i) {
        for (uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x05}}) {
            // Clears what the previous round left, so that just one byte differs from the good
            // block and the rest of the buffer is zero.
            std::fill(buffer.begin(), buffer.end(), 0);
            std::copy(data, data + size, buffer.begin());
            buffer[i] = value;
            // Read after the damage, because for i = 0 or 1 the changed byte is part of the root
            // length itself, and that is the bound the query works with.
            size_t root = buffer[0] | buffer[1] << 8;
            for (const char* q : queries) {
                LPVOID out = nullptr;
                UINT length = 0;
                if (VerQueryValueA(buffer.data(), q, &out, &length)) {
                    auto* p = static_cast<const uint8_t*>(out);
                    ASSERT_GE(p, buffer.data());
                    ASSERT_LE(p + length, buffer.data() + root) << i << " " << q;
                }
            }
        }
    }
}

TEST(RcBlob, VerQueryValueArguments) {
    std::vector<uint8_t> bytes = Compile(kScript);
    w32::res::Blob blob;
    ASSERT_TRUE(w32::res::OpenBlob(bytes.data(), bytes.size(), blob));
    const uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(w32::res::VersionBlock(blob, data, size));
    std::vector<uint8_t> block(data, data + size);
    // Nonzero start values, to show that a failed query stores null and 0 instead of leaving them
    // alone.
    LPVOID out = reinterpret_cast<LPVOID>(1);
    UINT length = 7;
    EXPECT_FALSE(VerQueryValueA(nullptr, "\\", &out, &length));
    EXPECT_FALSE(VerQueryValueA(block.data(), nullptr, &out, &length));
    EXPECT_FALSE(VerQueryValueA(block.data(), "\\", nullptr, &length));
    // "K" is a value without children, so a path that goes below it fails.
    EXPECT_FALSE(VerQueryValueA(block.data(), "\\S\\K\\deeper", &out, &length));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(length, 0u);
    // "" and "\" both name the root; doubled separators are skipped.
    for (const char* root : {"", "\\", "\\\\"}) {
        ASSERT_TRUE(VerQueryValueA(block.data(), root, &out, &length)) << root;
        EXPECT_EQ(length, 52u);
        // The fixed data follows 4 bytes of lengths and the 16-byte key, hence offset 20.
        EXPECT_EQ(out, block.data() + 20);
    }
    // The leading separator is optional as well.
    ASSERT_TRUE(VerQueryValueA(block.data(), "S\\\\K", &out, &length));
    EXPECT_EQ(length, 3u);
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\S", &out, &length)); // a block: no value
    EXPECT_EQ(length, 0u);
    // The length is plausible, 91 fitting in the low byte, but the key and the fixed data are
    // zero, so a matching length alone must not pass as a version block.
    std::vector<uint8_t> notVersion(block.size(), 0);
    notVersion[0] = static_cast<uint8_t>(block.size());
    EXPECT_FALSE(VerQueryValueA(notVersion.data(), "\\", &out, &length));
}

} // namespace
