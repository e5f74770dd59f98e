// fuzz_metafile.cpp: plays arbitrary bytes as a metafile (with or without the
// placeable header) into a small true-colour bitmap and into a monochrome one,
// through PlayMetaFile and EnumMetaFile with PlayMetaFileRecord.
//
// The work per input is capped so that the fuzzer explores rather than waits: at
// most 32 KiB of input, canvases of 24 x 16 and 8 x 8 pixels, and the enumeration
// stops after kMaxRecords records (PlayMetaFile meets at most 32 KiB / 6 records).
#include "w32/gdi.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr size_t kMaxInput = size_t{32} << 10;
constexpr int kMaxRecords = 1024;

INT CALLBACK PlayOne(HDC dc, HANDLETABLE* table, METARECORD* rec, INT objects, LPARAM data) {
    PlayMetaFileRecord(dc, table, rec, static_cast<UINT>(objects));
    int& played = *reinterpret_cast<int*>(data);
    return ++played < kMaxRecords ? 1 : 0;
}

void PlayInto(HMETAFILE mf, int width, int height, int bits, bool enumerate) {
    const HDC dc = CreateCompatibleDC(0);
    const HBITMAP bm = CreateBitmap(width, height, 1, static_cast<UINT>(bits), nullptr);
    const HGDIOBJ old = SelectObject(dc, bm);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetViewportExtEx(dc, width, height, nullptr);
    int played = 0;
    if (enumerate)
        EnumMetaFile(dc, mf, PlayOne, reinterpret_cast<LPARAM>(&played));
    else
        PlayMetaFile(dc, mf);
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput)
        return 0;
    const HMETAFILE mf = SetMetaFileBitsEx(static_cast<UINT>(size), data);
    if (!mf)
        return 0;
    PlayInto(mf, 24, 16, 24, false);
    PlayInto(mf, 8, 8, 1, true);
    DeleteMetaFile(mf);
    return 0;
}
