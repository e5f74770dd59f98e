// wic_reader_test.cpp: the import filter's readers that decode through the Windows
// Imaging Component, under the real COM: the reader initialises COM for itself and
// leaves the calling thread's own COM as it found it, whether the thread had none,
// a single-threaded apartment or the multithreaded one (where the reader's own
// request fails with RPC_E_CHANGED_MODE); and the rows do not depend on the source
// (file or memory) or on how many rows each call asks for.
#include <gtest/gtest.h>

#include <objbase.h>

#include <cstdio>
#include <string>
#include <vector>

#include "reader.h"

namespace {

const std::string kRose = std::string(QORVU_TEST_DATA) + "/rose.png";

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
            bytes.insert(bytes.end(), buf, buf + n);
        }
        std::fclose(f);
    }
    return bytes;
}

// Every row of an open reader, `band` rows a call.
std::vector<uint8_t> Rows(DaskoReader* reader, const DaskoPictureInfo& info, uint32_t band) {
    std::vector<uint8_t> rows(size_t{info.rowBytes} * info.height);
    for (uint32_t y = 0; y < info.height;) {
        uint32_t got = 0;
        DaskoResult res = DaskoReadRows(reader, rows.data() + size_t{y} * info.rowBytes,
                                        info.rowBytes, band, &got);
        EXPECT_EQ(res, DASKO_OK) << DaskoReaderMessage(reader);
        if (res != DASKO_OK || got == 0) {
            break;
        }
        y += got;
    }
    return rows;
}

std::vector<uint8_t> DecodeFile(const std::string& path, uint32_t band) {
    DaskoReader* reader = nullptr;
    DaskoPictureInfo info{};
    DaskoResult res = DaskoOpenFile(path.c_str(), nullptr, &reader, &info);
    EXPECT_EQ(res, DASKO_OK) << info.detail;
    if (res != DASKO_OK) {
        return {};
    }
    std::vector<uint8_t> rows = Rows(reader, info, band);
    DaskoClose(reader);
    return rows;
}

enum class Com { None, Apartment, Multithreaded };

struct ThreadCase {
    Com com;
    std::vector<uint8_t> rows;
    HRESULT before = S_OK; // the thread's own CoInitializeEx
    HRESULT after = S_OK;  // CoInitializeEx again once the reader is closed
};

DWORD WINAPI DecodeOnThread(void* p) {
    auto* c = static_cast<ThreadCase*>(p);
    const DWORD mode = c->com == Com::Apartment ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED;
    if (c->com != Com::None) {
        c->before = CoInitializeEx(nullptr, mode);
    }
    c->rows = DecodeFile(kRose, 7);
    // S_FALSE: COM is still initialised in this mode; S_OK: it was not.
    c->after = CoInitializeEx(nullptr, mode);
    if (SUCCEEDED(c->after)) {
        CoUninitialize();
    }
    if (c->com != Com::None && SUCCEEDED(c->before)) {
        CoUninitialize();
    }
    return 0;
}

TEST(WicReader, ComOfTheCallingThreadIsKeptInEveryMode) {
    const std::vector<uint8_t> reference = DecodeFile(kRose, 64);
    ASSERT_FALSE(reference.empty());
    for (Com com : {Com::None, Com::Apartment, Com::Multithreaded}) {
        ThreadCase c{com, {}};
        HANDLE thread = CreateThread(nullptr, 0, DecodeOnThread, &c, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        const int which = static_cast<int>(com);
        EXPECT_EQ(c.rows, reference) << "COM mode " << which;
        if (com == Com::None) {
            EXPECT_EQ(c.after, S_OK) << "the reader left COM initialised";
        } else {
            EXPECT_EQ(c.before, S_OK);
            EXPECT_EQ(c.after, S_FALSE) << "the reader undid the thread's COM, mode " << which;
        }
    }
}

TEST(WicReader, RowsDoNotDependOnTheSourceOrTheBand) {
    const std::vector<uint8_t> whole = DecodeFile(kRose, 100000);
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(DecodeFile(kRose, 1), whole);
    EXPECT_EQ(DecodeFile(kRose, 17), whole);

    const std::vector<uint8_t> bytes = ReadFile(kRose);
    DaskoReader* reader = nullptr;
    DaskoPictureInfo info{};
    ASSERT_EQ(DaskoOpenMemory(bytes.data(), bytes.size(), nullptr, &reader, &info), DASKO_OK)
        << info.detail;
    EXPECT_EQ(Rows(reader, info, 5), whole);
    uint8_t row[4096];
    uint32_t got = 1;
    EXPECT_EQ(DaskoReadRows(reader, row, sizeof row, 1, &got), DASKO_ERR_PAST_END);
    DaskoClose(reader);
}

} // namespace
