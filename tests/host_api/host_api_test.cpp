// host_api_test.cpp: the filter as a host application sees it, on either platform:
// loaded with LoadLibraryA, every export reached with GetProcAddress and called
// through the callee-cleans function types of platform/filter_api.h. The same
// source and the same expected rows run against the stand-in (Linux) and against
// the real loader, kernel32 and INI files (the Windows build, under wine).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/driver_protocol.h"
#include "platform/filter_api.h"
#include "platform/win32.h"

namespace {

// Loads the filter module as a host would and checks its exports through function pointers. The
// fixture loads the module before each test, resolves the three functions that create, destroy and
// query a setup, and frees the module afterwards; tests look up other exports themselves. A setup
// handle comes from CreateSetup or GetFilterInfo, passes through EscapeSetup and ends in
// DestroySetup, which must happen while the module is still loaded. Files needed by a test live
// under temporary names that are deleted when it ends.
constexpr const char* kFilter = "qorvu32.FLT"; // beside the test program
// Expected both from QAVGetFilterVersion and from the two driver entries when asked for their
// version.
constexpr uint32_t kVersion = 0x02000004u;
constexpr int16_t kNoSetup = 5315;

using Handshake = int32_t(WINAPI*)(int16_t code, void* buffer, uint32_t value);

// The export table: every name at its ordinal.
constexpr struct {
    WORD ordinal;
    const char* name;
} kExports[] = {
    {1, "GetFilterInfo"},
    {2, "ExportGR"},
    {3, "GetFilterPref"},
    {4, "CreateSetup"},
    {5, "ExportBM"},
    {6, "ExportCB"},
    {7, "ExportBMCB"},
    {8, "DestroySetup"},
    {9, "EditSetup"},
    {10, "EscapeSetup"},
    {11, "dd_entry32"},
    {12, "dd_entry"},
    {105, "ProfileDlgProc"},
    {107, "FontTblDlgProc"},
    {108, "NewProfileDlgProc"},
    {109, "QAVGetFilterVersion"},
    {112, "RASTER_dd_entry"},
};
// The array takes its size from its rows, so adding or dropping an export stops the build until
// this count is changed too.
static_assert(sizeof kExports / sizeof kExports[0] == 17);

// A new, empty file in the temporary folder (GetTempFileNameA), removed at the end.
class TempFile {
  public:
    // With 0 as its number, GetTempFileNameA picks an unused name and creates the file. If either
    // call fails, path_ is left empty; tests must check for that before they use the path.
    TempFile() {
        char folder[MAX_PATH] = {};
        const DWORD n = GetTempPathA(MAX_PATH, folder);
        if (n > 0 && n < MAX_PATH && GetTempFileNameA(folder, "qvh", 0, path_) == 0) {
            path_[0] = '\0';
        }
    }
    // Deleting a file that a test has already removed merely fails, so tests may delete it early.
    ~TempFile() {
        if (path_[0] != '\0') {
            DeleteFileA(path_);
        }
    }
    // A copy would hold the same path, and the first destructor to run would delete the file under
    // the other object.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const char* path() const { return path_; }

  private:
    char path_[MAX_PATH] = {};
};

// Returns void because ASSERT_NE needs that. A failed assertion leaves only this function; the
// calling test goes on. Binary mode writes the \r\n pairs as given.
void WriteText(const char* path, const char* text) {
    FILE* f = std::fopen(path, "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fputs(text, f);
    std::fclose(f);
}

class HostApiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        module_ = LoadLibraryA(kFilter);
        // A fatal failure here skips the test body, but TearDown still runs, which is why it
        // checks the handle before freeing it.
        ASSERT_NE(module_, HMODULE{}) << "cannot load " << kFilter << ": error " << GetLastError();
        create_ = qv::ProcAddress<CreateSetupProc>(module_, "CreateSetup");
        destroy_ = qv::ProcAddress<DestroySetupProc>(module_, "DestroySetup");
        escape_ = qv::ProcAddress<EscapeSetupProc>(module_, "EscapeSetup");
        ASSERT_TRUE(create_ != nullptr && destroy_ != nullptr && escape_ != nullptr);
    }
    void TearDown() override {
        if (module_ != HMODULE{}) {
            FreeLibrary(module_);
        }
    }

    HMODULE module_{};
    CreateSetupProc create_ = nullptr;
    DestroySetupProc destroy_ = nullptr;
    EscapeSetupProc escape_ = nullptr;
};

TEST_F(HostApiTest, EveryExportIsReachedByNameAndByItsOrdinal) {
    for (const auto& e : kExports) {
        const FARPROC byName = GetProcAddress(module_, e.name);
        // Needed beside the comparison below, which would also hold if both lookups returned null.
        EXPECT_NE(byName, nullptr) << e.name;
        EXPECT_EQ(GetProcAddress(module_, MAKEINTRESOURCEA(e.ordinal)), byName) << e.name;
    }
    EXPECT_EQ(GetProcAddress(module_, MAKEINTRESOURCEA(13)), nullptr); // no such ordinal
    EXPECT_EQ(GetProcAddress(module_, "LoadProfile"), nullptr);        // internal
    // A callee-cleans export is decorated with the byte count of its arguments: four of 4 bytes
    // give @16.
    EXPECT_EQ(GetProcAddress(module_, "GetFilterInfo@16"), nullptr);   // undecorated only
}

TEST_F(HostApiTest, VersionAndGetFilterInfo) {
    const auto version = qv::ProcAddress<QAVGetFilterVersionProc>(module_, "QAVGetFilterVersion");
    const auto info = qv::ProcAddress<GetFilterInfoProc>(module_, "GetFilterInfo");
    ASSERT_TRUE(version != nullptr && info != nullptr);
    EXPECT_EQ(version(), kVersion);

    HGLOBAL setup{};
    // The new setup comes back through the third argument, and the caller has to destroy it.
    EXPECT_EQ(info(7, 8, &setup, 9), 4);
    ASSERT_NE(setup, HGLOBAL{});
    // Starts with all bits set, so reading 0 afterwards proves that the call wrote the value.
    uint32_t value = 0xFFFFFFFFu;
    EXPECT_EQ(escape_(setup, 26, 4, 0, &value, 0), 0);
    EXPECT_EQ(value, 0u) << "a new setup's escape value";
    EXPECT_EQ(destroy_(setup), 0);
}

TEST_F(HostApiTest, TheVersionResourceHoldsTheFiltersValues) {
    char path[MAX_PATH] = {};
    // Asks for the path of the loaded module, so the resource is read from the same file that the
    // other tests call.
    ASSERT_GT(GetModuleFileNameA(module_, path, MAX_PATH), 0u);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &handle);
    ASSERT_GT(size, 0u) << path;
    std::string block(size, '\0');
    ASSERT_NE(GetFileVersionInfoA(path, 0, size, block.data()), FALSE);

    // VerQueryValueA returns pointers into block, so block must stay alive and unchanged while
    // they are read.
    void* value = nullptr;
    UINT length = 0;
    ASSERT_NE(VerQueryValueA(block.data(), "\\", &value, &length), FALSE);
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // Each half holds two 16-bit numbers: 0x00020000 is 2.0 and 0x00040000 is 4.0, together
    // 2.0.4.0. The version strings below spell it 2.00.04.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00020000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00040000u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00020000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00040000u);

    ASSERT_NE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length), FALSE);
    ASSERT_EQ(length, 4u);
    WORD translation[2] = {};
    std::memcpy(translation, value, sizeof translation);
    EXPECT_EQ(translation[0], 0x409);
    EXPECT_EQ(translation[1], 1252);

    const struct {
        const char* name;
        const char* text;
    } strings[] = {
        {"FileDescription", "BMP Graphic Export Filter"},
        {"FileVersion", "2.00.04"},
        {"InternalName", "QORVU"},
        {"OriginalFilename", "QORVU.FLT"},
        {"ProductVersion", "2.00.04"},
        {"FilterDefinitions", "Windows Bitmap,1,.BMP.DIB"},
    };
    for (const auto& e : strings) {
        // The key repeats the translation pair in hexadecimal: language 0409, then code page 04E4,
        // which is 1252.
        const std::string key = std::string("\\StringFileInfo\\040904E4\\") + e.name;
        ASSERT_NE(VerQueryValueA(block.data(), key.c_str(), &value, &length), FALSE) << e.name;
        EXPECT_STREQ(static_cast<const char*>(value), e.text) << e.name;
    }
}

TEST_F(HostApiTest, HandshakesGiveTheEntriesAndTheVersion) {
    const auto vector = qv::ProcAddress<Handshake>(module_, "dd_entry");
    const auto raster = qv::ProcAddress<Handshake>(module_, "RASTER_dd_entry");
    ASSERT_TRUE(vector != nullptr && raster != nullptr);

    qv::DriverEntry dd32 = nullptr;
    // DD_GETENTRY stores a function pointer in the buffer and returns 0; the version query below
    // returns 4 instead.
    EXPECT_EQ(vector(qv::DD_GETENTRY, &dd32, 0), 0);
    EXPECT_EQ(reinterpret_cast<void*>(dd32),
              reinterpret_cast<void*>(GetProcAddress(module_, "dd_entry32")));
    qv::DriverEntry rasterEntry = nullptr;
    EXPECT_EQ(raster(qv::DD_GETENTRY, &rasterEntry, 0), 0);
    ASSERT_NE(rasterEntry, nullptr);
    // The raster handshake must hand out an entry of its own, not the vector one.
    EXPECT_NE(reinterpret_cast<void*>(rasterEntry), reinterpret_cast<void*>(dd32));

    for (const qv::DriverEntry entry : {dd32, rasterEntry}) {
        uint32_t v = 0;
        EXPECT_EQ(entry(0, static_cast<uint32_t>(qv::DD_GETVERSION), &v, 0), 4);
        EXPECT_EQ(v, kVersion);
    }
}

TEST_F(HostApiTest, EveryExportFunctionRefusesAMissingSetupWith5315AndWritesNothing) {
    TempFile out;
    ASSERT_NE(out.path()[0], '\0');
    // TempFile has created the file; deleting it keeps the unique name and lets a file found later
    // prove that an export wrote one.
    ASSERT_NE(DeleteFileA(out.path()), FALSE);
    ExportFileSpec file{};
    std::snprintf(file.path, sizeof file.path, "%s", out.path());
    const auto gr = qv::ProcAddress<ExportProc>(module_, "ExportGR");
    const auto bm = qv::ProcAddress<ExportProc>(module_, "ExportBM");
    const auto cb = qv::ProcAddress<ExportCallbackProc>(module_, "ExportCB");
    const auto bmcb = qv::ProcAddress<ExportCallbackProc>(module_, "ExportBMCB");
    ASSERT_TRUE(gr && bm && cb && bmcb);
    PictureRecord picture{};
    EXPECT_EQ(gr(&file, &picture, HGLOBAL{}), kNoSetup);
    EXPECT_EQ(bm(&file, &picture, HGLOBAL{}), kNoSetup);
    EXPECT_EQ(cb(&file, &picture, HGLOBAL{}, 5, nullptr), kNoSetup);
    EXPECT_EQ(bmcb(&file, &picture, HGLOBAL{}, 5, nullptr), kNoSetup);
    // Mode "rb" never creates a file, so opening serves as the test for existence.
    FILE* written = std::fopen(out.path(), "rb");
    EXPECT_EQ(written, nullptr) << "no file";
    if (written != nullptr) {
        std::fclose(written);
    }
}

// Each row: an escape with its input, the result, and for the storing codes with the
// profile flag the text then under the key in the INI file ("-" for untouched).
TEST_F(HostApiTest, EscapeSetupCodesAndTheirProfileWrites) {
    TempFile ini;
    ASSERT_NE(ini.path()[0], '\0');
    WriteText(ini.path(),
              "[qorvu]\r\n~Mode=P\r\n\r\n[P]\r\nDriver=qorvu.1\r\nColor Format=221\r\n");
    const HGLOBAL setup = create_(HINSTANCE{}, ini.path(), "P", nullptr);
    ASSERT_NE(setup, HGLOBAL{});

    // The rows run in order on one setup and one INI file, so a refused row expects the text left
    // by an earlier one: 146 stores "222", and the refused 141 after it still finds "222".
    const struct {
        int32_t code, size;
        uint32_t u32; // input of the 32-bit codes
        // The INI text keeps three significant digits, so 6.666 is written as "6.67", while the
        // setup itself keeps the full value, as code 17 shows below.
        double f64;   // input of codes 13 and 14
        int32_t result;
        // Null for the rows whose INI text is not checked.
        const char* key;
        const char* text;
    } rows[] = {
        {9, 4, 140, 0, 0, "Color Format", "215"},
        {9, 4, 146, 0, 0, "Color Format", "222"},
        {9, 4, 141, 0, -1, "Color Format", "222"},
        {9, 8, 144, 0, -1, "Color Format", "222"},
        {10, 4, 168, 0, 0, "Compression Mode", "228"},
        {10, 4, 151, 0, -1, "Compression Mode", "228"},
        {11, 4, 70000, 0, 0, "X Resolution", "70000"},
        {12, 4, 0xFFFFFFFFu, 0, 0, "Y Resolution", "-1"},
        {11, 2, 300, 0, -1, "X Resolution", "70000"},
        {13, 8, 0, 0.03125, 0, "Width", "0.0312"},
        {13, 8, 0, 6.666, 0, "Width", "6.67"},
        {13, 8, 0, 22.5, -1, "Width", "6.67"},
        {14, 8, 0, 22.0, 0, "Height", "22"},
        {14, 8, 0, 0.03, -1, "Height", "22"},
        {15, 4, 1, 0, -1, nullptr, nullptr},
        {18, 4, 7, 0, 0, nullptr, nullptr},
        {19, 4, 3, 0, 0, nullptr, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("code " + std::to_string(row.code) + " size " + std::to_string(row.size));
        // Both branches are cast to const void* because a conditional expression needs one common
        // type.
        const void* input = row.code == 13 || row.code == 14 ? static_cast<const void*>(&row.f64)
                                                             : static_cast<const void*>(&row.u32);
        // The input travels as an integer holding an address. The final 1 is the profile flag that
        // has accepted values written to the INI file.
        EXPECT_EQ(escape_(setup, row.code, row.size, reinterpret_cast<intptr_t>(input), nullptr, 1),
                  row.result);
        if (row.key != nullptr) {
            char text[MAX_PATH] = {};
            GetPrivateProfileStringA("P", row.key, "-", text, MAX_PATH, ini.path());
            EXPECT_STREQ(text, row.text);
        }
    }

    // The reporting codes: resolution (16), size (17), the escape value (25, 26).
    int32_t resolution[2] = {7, 7};
    EXPECT_EQ(escape_(setup, 16, 0, 0, resolution, 0), 0);
    // 70000 is 65536 + 4464. The INI file received the whole number; only the report is cut down.
    EXPECT_EQ(resolution[0], 4464) << "the low 16 bits of 70000";
    // The low 16 bits of 0xFFFFFFFF are 0xFFFF, reported with their sign as -1 and not as 65535.
    EXPECT_EQ(resolution[1], -1);
    const uint32_t source = 2;
    // Replaces the 7 set by the table. With 2 here, code 16 reports 0 for both resolutions,
    // although 70000 and -1 were stored before.
    EXPECT_EQ(escape_(setup, 18, 4, reinterpret_cast<intptr_t>(&source), nullptr, 0), 0);
    EXPECT_EQ(escape_(setup, 16, 0, 0, resolution, 0), 0);
    EXPECT_EQ(resolution[0], 0);
    EXPECT_EQ(resolution[1], 0);
    double size[2] = {1, 1};
    EXPECT_EQ(escape_(setup, 17, 0, 0, size, 0), 0);
    // Exact comparison works because the doubles come back unrounded. The refused 22.5 and 0.03
    // have not replaced the accepted values.
    EXPECT_EQ(size[0], 6.666);
    EXPECT_EQ(size[1], 22.0);
    // Unlike the storing codes above, code 25 takes the value itself in the input argument, not
    // its address.
    EXPECT_EQ(escape_(setup, 25, 0, 1234, nullptr, 0), 0);
    uint32_t value = 0;
    EXPECT_EQ(escape_(setup, 26, 0, 0, &value, 0), 0);
    EXPECT_EQ(value, 1234u);
    // A null setup is refused with -1, not with the 5315 that the export functions return.
    EXPECT_EQ(escape_(HGLOBAL{}, 26, 0, 0, &value, 0), -1);
    EXPECT_EQ(destroy_(setup), 0);
}

} // namespace
