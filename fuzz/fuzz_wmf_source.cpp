// fuzz_wmf_source.cpp: a Windows Metafile as the import filter's vector path takes
// it: the source's checks (wmf_source.h), then every record forwarded through the
// chained driver's commands onto a recording metafile with a translating palette,
// the recording closed and played back. Nothing may crash, leak or read out of
// bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "chain_state.h"
#include "w32/gdi.h"
#include "wmf_source.h"

using namespace dasko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char detail[MAX_PATH];
    WmfSource wmf{};
    if (WmfOpenMemory(data, size, wmf, detail) != DASKO_OK) {
        return 0;
    }
    chain::ChainSetup s{};
    s.magic = chain::kSetupMagic;
    s.escape[qv::kChainEscColorTranslation] = 101 + static_cast<uint32_t>(size % 5);
    s.drawingDC = CreateMetaFileA(nullptr);
    s.drawing = 1;
    std::vector<uint8_t> begin(chain::kBeginRecordBytes);
    const int32_t window[4] = {wmf.left, wmf.top, wmf.right - wmf.left, wmf.bottom - wmf.top};
    const uint32_t slots = WmfObjectSlots(wmf);
    std::memcpy(begin.data() + chain::kBeginObjects, &slots, 4);
    std::memcpy(begin.data() + chain::kBeginFlags, &chain::kBeginFlagWindow, 4);
    std::memcpy(begin.data() + chain::kBeginWindow, window, sizeof window);
    if (chain::ChainBegin(s, begin.data()) == 0) {
        std::vector<uint8_t> rec;
        for (size_t at = wmf.firstRecord; at < wmf.endRecords; at += WmfRecordBytes(wmf, at)) {
            const uint32_t bytes = WmfRecordBytes(wmf, at);
            rec.assign(chain::kRecordPayload + bytes, 0);
            std::memcpy(rec.data() + 4, &bytes, 4);
            std::memcpy(rec.data() + chain::kRecordPayload, wmf.bytes + at, bytes);
            chain::ChainRecord(s, rec.data());
        }
    }
    chain::ChainEnd(s);
    const HMETAFILE mf = CloseMetaFile(s.drawingDC);
    if (mf != 0) {
        const HDC dc = CreateCompatibleDC(0);
        const HBITMAP bm = CreateBitmap(32, 32, 1, 24, nullptr);
        const HGDIOBJ old = SelectObject(dc, bm);
        SetMapMode(dc, MM_ANISOTROPIC);
        SetViewportExtEx(dc, 32, 32, nullptr);
        PlayMetaFile(dc, mf);
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
        DeleteMetaFile(mf);
    }
    WmfClose(wmf);
    return 0;
}
