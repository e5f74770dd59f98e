// vector_fixture.cpp: the vector driver tests' fixture (see vector_fixture.h).
#include "tests/vector/vector_fixture.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "vornex32/vornex32.h"
#include "w32/debug.h"

namespace vtest {

// Drives the vector driver through dd_entry32 and reads back the BMP file it writes. Suite setup
// builds a private folder, points the environment at it and loads two modules; per-test setup then
// resets the globals and the log and fills a fresh setup block. Open keeps the records it hands
// over in members, so they outlive the call, and the drawing helpers pack each message into a byte
// record until Close ends the drawing. The status callback is a plain function without access to
// the fixture, so it shares its state with the tests through globals.
std::vector<std::vector<uint32_t>> g_statusCalls;
uint32_t g_statusAnswer = 0;
bool g_stopOnProgress = false;

HMODULE VectorTest::chain_ = 0;
HMODULE VectorTest::bare_ = 0;
testchain::Log* VectorTest::log_ = nullptr;
std::string VectorTest::folder_;

namespace {

uint32_t WINAPI RecordStatus(uint32_t context, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                             uint32_t, uintptr_t) {
    // Recorded before the stop is requested, so the progress report that triggers it is in the
    // list too.
    g_statusCalls.push_back({context, a, b, c, d});
    const bool progress = a == 0 && b == 0 && d != 0;
    const bool confirm = a == 2 && b == 61;
    if (progress && g_stopOnProgress) {
        VxRequestStop();
    }
    // Groups as (progress || confirm) ? g_statusAnswer : 0, so other calls get 0 whatever answer a
    // test has set.
    return progress || confirm ? g_statusAnswer : 0;
}

// The top byte is cast before its shift, because as an int a value of 0x80 or more would reach the
// sign bit. Bytes 36 04 00 00 give 0x436.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16) |
           static_cast<uint32_t>(b[at + 3]) << 24;
}

uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

} // namespace

// Rows lie bottom up, padded to 4 bytes. With width 3, height 2 and dataOffset 54 the stride is
// 12, so pixel (1, 0) starts at 54 + 12 + 3 = 69. The caller keeps x and y inside the picture.
uint32_t Bmp::Pixel24(int32_t x, int32_t y) const {
    const auto stride = static_cast<size_t>((width * 3 + 3) / 4 * 4);
    const size_t at =
        dataOffset + static_cast<size_t>(height - 1 - y) * stride + static_cast<size_t>(x) * 3;
    // Past the end of the bytes the result is a value that no 0xRRGGBB colour can equal.
    if (at + 3 > bytes.size()) {
        return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           bytes[at];
}

Bmp ParseBmp(std::vector<uint8_t> bytes) {
    Bmp bmp;
    // 26 is the 14-byte file header plus the 12-byte core header, enough for the reads up to
    // offset 25; the 40-byte header needs 54.
    if (bytes.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M') {
        return bmp;
    }
    bmp.dataOffset = Le32(bytes, 10);
    const uint32_t headerSize = Le32(bytes, 14);
    if (headerSize == 12) {
        bmp.os2 = true;
        bmp.width = Le16(bytes, 18);
        bmp.height = Le16(bytes, 20);
        bmp.bits = Le16(bytes, 24);
    } else if (headerSize == 40 && bytes.size() >= 54) {
        bmp.width = static_cast<int32_t>(Le32(bytes, 18));
        bmp.height = static_cast<int32_t>(Le32(bytes, 22));
        bmp.bits = Le16(bytes, 28);
        bmp.compression = Le32(bytes, 30);
    } else {
        return bmp;
    }
    bmp.valid = true;
    bmp.bytes = std::move(bytes);
    return bmp;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        std::fclose(f);
    }
    return bytes;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

void VectorTest::SetUpTestSuite() {
    char pattern[] = "/tmp/qorvu-vector-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern must be a writable array.
    folder_ = mkdtemp(pattern);
    // A Windows directory without a printer, a known display, a temporary folder of
    // the tests' own.
    const std::string windir = folder_ + "/windir";
    const std::string temp = folder_ + "/tmp";
    mkdir(windir.c_str(), 0700);
    mkdir(temp.c_str(), 0700);
    setenv("QORVU_WINDIR", windir.c_str(), 1);
    setenv("QORVU_DISPLAY", "1920x1080@96:32", 1);
    setenv("TMPDIR", temp.c_str(), 1);
    // Comes after the setenv calls so that the reload can see the new values.
    W32ReloadConfig();
    chain_ = LoadLibraryA(QORVU_OUT_DIR "/VTESTCHAIN.DRV");
    bare_ = LoadLibraryA(QORVU_OUT_DIR "/VTESTBARE.DRV");
    if (chain_ != 0) {
        // The export is a function that returns the log's address. If the module did not load,
        // log_ stays null and SetUp stops the test.
        log_ = reinterpret_cast<testchain::LogProc>(GetProcAddress(chain_, "TestChainLog"))();
    }
}

void VectorTest::TearDownTestSuite() {
    // Taking an error_code keeps a failed removal from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    folder_.clear();
}

void VectorTest::SetUp() {
    ASSERT_NE(chain_, 0u);
    ASSERT_NE(bare_, 0u);
    ASSERT_NE(log_, nullptr);
    *log_ = testchain::Log{};
    g_statusCalls.clear();
    g_statusAnswer = 0;
    g_stopOnProgress = false;
    out_ = folder_ + "/out.bmp";
    std::remove(out_.c_str());
    // Counted before the setup block is allocated; TearDown frees that block before it compares,
    // so a balanced test ends on the same number.
    liveBlocks_ = W32LiveBlocks();
    setup_ = GlobalAlloc(GHND, sizeof(qv::SetupRecord));
    EditSetup([](qv::SetupRecord& r) {
        r.colorFormat = qv::kFormat24;
        r.fileType = qv::kFileWin3;
        r.compression = qv::kCompressNone;
        r.colorMode = qv::kColorNormal;
        r.lineMode = qv::kLineModeDefault;
        r.sizeMode = qv::kSizeExplicit;
        r.resolutionMode = qv::kResExplicit;
        r.width = 4.0; // inches
        r.height = 2.0;
        r.xResolution = 10;
        r.yResolution = 10;
    });
    status_ = qv::StatusRecord{};
    status_.statusContext = 77;
    status_.statusCallback = RecordStatus;
    status_.picture[5] = 96;
}

// The order matters: the drawing is closed before the lock count is read, and the setup block is
// freed before live blocks are compared.
void VectorTest::TearDown() {
    Close(); // ends a drawing a failed test left open
    EXPECT_EQ(GlobalFlags(setup_) & GMEM_LOCKCOUNT, 0u) << "the setup stays locked";
    GlobalFree(setup_);
    EXPECT_EQ(W32LiveBlocks(), liveBlocks_) << "memory blocks leaked";
    EXPECT_EQ(TemporaryFiles(), 0u) << "a recording metafile was left behind";
    std::remove(out_.c_str());
}

qv::SetupRecord VectorTest::ReadSetup() {
    qv::SetupRecord copy{};
    EditSetup([&](qv::SetupRecord& r) { copy = r; });
    return copy;
}

int32_t VectorTest::Open(const std::string& path, HMODULE chain) {
    // The record points at path_, a member, so the pointer stays valid for the messages after Open
    // returns.
    std::snprintf(path_, sizeof path_, "%s", path.c_str());
    open_ = qv::DriverOpenRecord{};
    open_.chainModule = chain != 0 ? chain : chain_;
    open_.outputPath = path_;
    open_.setup = setup_;
    open_.status = &status_;
    return dd_entry32(7, static_cast<uint32_t>(qv::DD_OPEN), &open_, 9);
}

int32_t VectorTest::Command(uint32_t opcode, const std::vector<int32_t>& payload) {
    // The opcode sits at offset 0 and the payload at 16, followed by 48 zero bytes. Two payload
    // values make 16 + 8 + 48 = 72 bytes.
    std::vector<uint8_t> record(16 + payload.size() * 4 + 48, 0);
    std::memcpy(record.data(), &opcode, 4);
    if (!payload.empty()) {
        std::memcpy(record.data() + 16, payload.data(), payload.size() * 4);
    }
    return dd_entry32(3, qv::DD_COMMAND, record.data(), 5);
}

int32_t VectorTest::Extent(double x0, double y0, double x1, double y1) {
    uint8_t record[64] = {};
    const uint32_t opcode = qv::OP_SET_EXTENT;
    // Two x, y, z points with z at 0; their 48 bytes fill the record exactly from offset 16 to 64.
    const double points[6] = {x0, y0, 0, x1, y1, 0};
    std::memcpy(record, &opcode, 4);
    std::memcpy(record + 16, points, sizeof points);
    return dd_entry32(0, qv::DD_COMMAND, record, 0);
}

int32_t VectorTest::Units(int16_t mode, double millimetres) {
    uint8_t record[32] = {};
    const uint32_t opcode = qv::OP_SET_UNITS;
    std::memcpy(record, &opcode, 4);
    std::memcpy(record + 16, &mode, 2);
    // The double starts at 24, its 8-byte boundary, leaving zeros between it and the 2-byte mode
    // at 16.
    std::memcpy(record + 24, &millimetres, 8);
    return dd_entry32(0, qv::DD_COMMAND, record, 0);
}

int32_t VectorTest::Close() {
    return dd_entry32(0, 0xFFFFu, nullptr, 0);
}

int32_t VectorTest::DrawRedLeftHalf(const std::string& path) {
    lastOpen_ = Open(path);
    Extent(0, 0, 400, 200);
    Command(testchain::kOpTestWindow, {400, 200});
    // The colour has red in its low byte, while Pixel24 would report the same red as 0xFF0000.
    Command(testchain::kOpTestFill, {0, 0, 200, 200, 0x0000FF});
    return Close();
}

// Names starting with a dot are skipped, which drops "." and ".."; a folder that cannot be opened
// counts as 0.
size_t VectorTest::TemporaryFiles() {
    size_t count = 0;
    if (DIR* dir = opendir((folder_ + "/tmp").c_str())) {
        while (const dirent* e = readdir(dir)) {
            count += e->d_name[0] != '.';
        }
        closedir(dir);
    }
    return count;
}

} // namespace vtest
