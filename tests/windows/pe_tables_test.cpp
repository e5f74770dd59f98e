// pe_tables_test.cpp: the export and import tables of the Windows modules, read from
// the images the loader mapped: qorvu32.FLT exports exactly the filter's seventeen
// names at their ordinals, VORNEX32.DLL its operations and the host's at theirs, and
// qorvu32.FLT and qorvu.exe import VORNEX32.DLL by ordinal only.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/win32.h"

namespace {

// Walks the PE headers of modules already mapped into this process and compares their export and
// import tables with fixed lists. Table positions in the headers are offsets from the module's
// base, and an HMODULE is that base, so each address is found by adding the two. Exports and
// Imports turn the raw tables into maps, which the tests then compare. The fixture loads the
// filter, which brings in the support library, so both images stay mapped during a test.
const IMAGE_NT_HEADERS32* Headers(HMODULE module) {
    const auto* base = reinterpret_cast<const BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    return reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
}

// name -> ordinal of every named export, plus the unnamed ones under "#ordinal".
std::map<std::string, DWORD> Exports(HMODULE module) {
    std::map<std::string, DWORD> out;
    const auto* base = reinterpret_cast<const BYTE*>(module);
    const IMAGE_DATA_DIRECTORY& dir =
        Headers(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    // A module without an export table gives an empty map.
    if (dir.VirtualAddress == 0) {
        return out;
    }
    const auto* exp = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    const auto* names = reinterpret_cast<const DWORD*>(base + exp->AddressOfNames);
    const auto* ordinals = reinterpret_cast<const WORD*>(base + exp->AddressOfNameOrdinals);
    const auto* functions = reinterpret_cast<const DWORD*>(base + exp->AddressOfFunctions);
    // Remembers which ordinals have a name, so that the second loop reports only the rest.
    std::map<DWORD, bool> named;
    for (DWORD i = 0; i < exp->NumberOfNames; ++i) {
        // The name table holds indexes into functions, not ordinals; Base turns one into the
        // other. With a Base of 1, index 104 is ordinal 105.
        const DWORD ordinal = exp->Base + ordinals[i];
        out[reinterpret_cast<const char*>(base + names[i])] = ordinal;
        named[ordinal] = true;
    }
    for (DWORD i = 0; i < exp->NumberOfFunctions; ++i) {
        // A zero entry is a gap in the numbering, not an export. Ordinals that jump from 12 to 105
        // leave many of these.
        if (functions[i] != 0 && !named[exp->Base + i]) {
            out["#" + std::to_string(exp->Base + i)] = exp->Base + i;
        }
    }
    return out;
}

// Counts how often each ordinal or name occurs in the import tables read.
struct Import {
    std::map<DWORD, int> ordinals;
    std::map<std::string, int> names;
};

// The imports of module from dll (compared without regard to case).
Import Imports(HMODULE module, const char* dll) {
    Import out;
    const auto* base = reinterpret_cast<const BYTE*>(module);
    const IMAGE_DATA_DIRECTORY& dir =
        Headers(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // The descriptor array has no count; an entry whose Name is zero ends it.
    for (const auto* d =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
         d->Name != 0; ++d) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), dll) != 0) {
            continue;
        }
        // The first table keeps the ordinals and names. The loader overwrites the one at
        // FirstThunk with addresses in a loaded module, so it serves only when the other is
        // absent.
        const DWORD lookup = d->OriginalFirstThunk != 0 ? d->OriginalFirstThunk : d->FirstThunk;
        for (const auto* t = reinterpret_cast<const IMAGE_THUNK_DATA32*>(base + lookup);
             t->u1.AddressOfData != 0; ++t) {
            // The top bit marks an import by ordinal and the low 16 bits hold the number:
            // 0x80000AA1 is ordinal 2721.
            if (IMAGE_SNAP_BY_ORDINAL32(t->u1.Ordinal)) {
                ++out.ordinals[IMAGE_ORDINAL32(t->u1.Ordinal)];
            } else {
                // Otherwise the entry is an offset to a hint number followed by the name.
                const auto* byName =
                    reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + t->u1.AddressOfData);
                ++out.names[reinterpret_cast<const char*>(byName->Name)];
            }
        }
    }
    return out;
}

class PeTables : public ::testing::Test {
  protected:
    void SetUp() override {
        filter_ = LoadLibraryA("qorvu32.FLT");
        // GetModuleHandleA adds no reference, so this handle is valid only while the filter is
        // loaded and must not be freed in TearDown.
        support_ = GetModuleHandleA("VORNEX32.DLL");
        ASSERT_NE(filter_, nullptr);
        ASSERT_NE(support_, nullptr) << "loaded with the filter, which imports it";
    }
    void TearDown() override { FreeLibrary(filter_); }
    HMODULE filter_ = nullptr;
    HMODULE support_ = nullptr;
};

TEST_F(PeTables, TheFilterExportsExactlyItsSeventeenNamesAtTheirOrdinals) {
    // The maps are compared whole, so an extra export fails as well as a missing or moved one; an
    // unnamed one would appear as "#" and its ordinal.
    const std::map<std::string, DWORD> expected = {
        {"GetFilterInfo", 1},
        {"ExportGR", 2},
        {"GetFilterPref", 3},
        {"CreateSetup", 4},
        {"ExportBM", 5},
        {"ExportCB", 6},
        {"ExportBMCB", 7},
        {"DestroySetup", 8},
        {"EditSetup", 9},
        {"EscapeSetup", 10},
        {"dd_entry32", 11},
        {"dd_entry", 12},
        {"ProfileDlgProc", 105},
        {"FontTblDlgProc", 107},
        {"NewProfileDlgProc", 108},
        {"QAVGetFilterVersion", 109},
        {"RASTER_dd_entry", 112},
    };
    EXPECT_EQ(Exports(filter_), expected);
}

TEST_F(PeTables, TheSupportLibraryExportsItsOperationsAtTheirOrdinals) {
    const std::map<std::string, DWORD> fixed = {
        {"VxSetupQuery", 110},       {"VxStatusCallback", 111},   {"VxStatusBegin", 113},
        {"VxStatusEnd", 114},        {"VxPathFileName", 2721},    {"VxPathDirectory", 2725},
        {"VxPlaceDialog", 2768},     {"VxErrorBox", 2770},        {"VxHostFlag", 3039},
        {"VxFillRequestText", 3041}, {"VxCancelRequested", 3042}, {"VxStreamClose", 3100},
        {"VxStreamOpen", 3101},      {"VxStreamRead", 3102},      {"VxStreamSeek", 3103},
        {"VxStreamWrite", 3104},     {"VxWriteBytes", 3115},      {"VxWriteWords", 3116},
        {"VxWriteDwords", 3117},     {"VxWriteStruct", 3120},     {"VxStreamAbort", 3139},
    };
    // The host's own operations, after 4000; the host imports them by ordinal, so
    // they keep theirs once given.
    const std::map<std::string, DWORD> hostSide = {
        {"VxSetRequestText", 4001},    {"VxSetHostFlag", 4002},
        {"VxRequestStop", 4003},       {"VxSetProgressDisplay", 4004},
        {"VxResultText", 4005},        {"VxStatusDetail", 4006},
        {"VxSetMemoryLimit", 4007},    {"VxMemoryLimit", 4008},
        {"VxSetImportFlags", 4009},    {"VxImportFlags", 4010},
        {"VxCreateScratchFile", 4011}, {"VxSweepScratchFiles", 4012},
    };
    const std::map<std::string, DWORD> found = Exports(support_);
    for (const auto& [name, ordinal] : fixed) {
        // Stops here when a name is missing, since at() would throw on the next line.
        ASSERT_EQ(found.count(name), 1u) << name;
        EXPECT_EQ(found.at(name), ordinal) << name;
    }
    for (const auto& [name, ordinal] : hostSide) {
        ASSERT_EQ(found.count(name), 1u) << name;
        EXPECT_EQ(found.at(name), ordinal) << name;
    }
    // Each listed name was found above, so equal sizes leave no room for others: 21 fixed and 12
    // host-side names make 33.
    EXPECT_EQ(found.size(), fixed.size() + hostSide.size()) << "exports beyond the two tables";
}

TEST_F(PeTables, TheHostImportsTheSupportLibraryByOrdinalOnly) {
    // The flag maps the program without loading the modules it imports or running its entry point,
    // which is enough to read its tables.
    const HMODULE host = LoadLibraryExA("qorvu.exe", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(host, nullptr);
    const Import imports = Imports(host, "VORNEX32.DLL");
    // The text after << is evaluated only on failure, when the map has at least one entry, so
    // begin() can be read.
    EXPECT_TRUE(imports.names.empty()) << imports.names.begin()->first;
    for (const DWORD ordinal : {4011u, 4012u}) { // the scratch files
        EXPECT_EQ(imports.ordinals.count(ordinal), 1u) << ordinal;
    }
    FreeLibrary(host);
}

TEST_F(PeTables, TheFilterImportsTheSupportLibraryByOrdinalOnly) {
    const Import imports = Imports(filter_, "VORNEX32.DLL");
    EXPECT_TRUE(imports.names.empty()) << imports.names.begin()->first;
    EXPECT_FALSE(imports.ordinals.empty());
    // A sample the filter must import; it may import others, which the loop below checks.
    for (const DWORD ordinal : {110u, 111u, 113u, 114u, 2721u, 2725u, 3041u, 3101u, 3100u}) {
        EXPECT_EQ(imports.ordinals.count(ordinal), 1u) << ordinal;
    }
    // Every imported ordinal must be below the host's range and must exist in the loaded library.
    // One added to the host's side for the filter's use would fail here.
    for (const auto& [ordinal, count] : imports.ordinals) {
        EXPECT_LT(ordinal, 4000u) << "a host-side addition";
        EXPECT_NE(GetProcAddress(support_, MAKEINTRESOURCEA(ordinal)), nullptr) << ordinal;
    }
}

} // namespace
