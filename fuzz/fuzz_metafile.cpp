// fuzz_metafile.cpp: plays arbitrary bytes as a metafile (with or without the
// placeable header) into a small true-colour bitmap and into a monochrome one,
// through PlayMetaFile and EnumMetaFile with PlayMetaFileRecord.
#include "w32/gdi.h"

#include <cstddef>
#include <cstdint>

namespace {

INT CALLBACK PlayOne(HDC dc, HANDLETABLE* table, METARECORD* rec, INT objects, LPARAM) {
    PlayMetaFileRecord(dc, table, rec, static_cast<UINT>(objects));
    return 1;
}

void PlayInto(HMETAFILE mf, int bits, bool enumerate) {
    const HDC dc = CreateCompatibleDC(0);
    const HBITMAP bm = CreateBitmap(48, 32, 1, static_cast<UINT>(bits), nullptr);
    const HGDIOBJ old = SelectObject(dc, bm);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetViewportExtEx(dc, 48, 32, nullptr);
    if (enumerate)
        EnumMetaFile(dc, mf, PlayOne, 0);
    else
        PlayMetaFile(dc, mf);
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
}

} // namespace

// fontconfig keeps its configuration and caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    const HMETAFILE mf = SetMetaFileBitsEx(static_cast<UINT>(size), data);
    if (!mf)
        return 0;
    PlayInto(mf, 24, false);
    PlayInto(mf, 1, true);
    DeleteMetaFile(mf);
    return 0;
}
