// vector_fixture.h: the vector driver tests' fixture: a setup block, a StatusRecord
// with a recording status callback, the recording chained driver loaded, and
// helpers that send the drawing messages through dd_entry32 and read the BMP file
// that comes out.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status_record.h"
#include "protocol/driver_entry.h"
#include "setup/setup_record.h"
#include "tests/vector/test_chain.h"

namespace vtest {

// A BMP file's header fields and its rows, as read back from the bytes.
struct Bmp {
    bool valid = false;
    bool os2 = false; // 12-byte core header
    int32_t width = 0, height = 0;
    uint16_t bits = 0;
    uint32_t compression = 0;
    uint32_t dataOffset = 0;
    std::vector<uint8_t> bytes;
    // 24-bit files: the pixel at column x of row y counted from the top, as 0xRRGGBB.
    uint32_t Pixel24(int32_t x, int32_t y) const;
};
Bmp ParseBmp(std::vector<uint8_t> bytes);
std::vector<uint8_t> ReadWholeFile(const std::string& path);
bool FileExists(const std::string& path);

class VectorTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The setup block, locked for the duration of fn.
    template <typename Fn>
    void EditSetup(Fn fn) {
        auto* r = static_cast<qv::SetupRecord*>(GlobalLock(setup_));
        fn(*r);
        GlobalUnlock(setup_);
    }
    qv::SetupRecord ReadSetup();

    // path: copied into the record's writable path buffer (at most 399 characters).
    int32_t Open(const std::string& path, HMODULE chain = 0);
    int32_t Command(uint32_t opcode, const std::vector<int32_t>& payload = {});
    int32_t Extent(double x0, double y0, double x1, double y1);
    int32_t Units(int16_t mode, double millimetres);
    int32_t Close();
    // One whole drawing: window 400 x 200, its left half red; returns the close result
    // (DD_OPEN's in lastOpen_).
    int32_t DrawRedLeftHalf(const std::string& path);
    int32_t lastOpen_ = 0;

    // Files left in the temporary folder (the recording metafiles go there).
    static size_t TemporaryFiles();
    static std::string Folder() { return folder_; }

    static HMODULE chain_, bare_;
    static testchain::Log* log_;
    static std::string folder_;

    HGLOBAL setup_ = 0;
    qv::StatusRecord status_{};
    qv::DriverOpenRecord open_{};
    char path_[400] = {};
    uint32_t liveBlocks_ = 0;
    std::string out_; // Folder() + "/out.bmp"
};

// The status callback's calls: (context, a, b, c, d).
extern std::vector<std::vector<uint32_t>> g_statusCalls;
extern uint32_t g_statusAnswer; // answer to progress reports and the stop confirmation
extern bool g_stopOnProgress;   // a progress report requests a stop (and answers 0)

} // namespace vtest
