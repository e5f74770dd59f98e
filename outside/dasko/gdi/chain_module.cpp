// chain_module.cpp: DASKOGDI32.DRV's entry points (chain_driver.h): the entry-point
// notification and ordinal table, CreateSetup, EscapeSetup, DestroySetup and
// dd_entry32. The setup is a movable ChainSetup block; the open drawing's setup
// handle is kept process-wide from DD_OPEN to DD_CLOSE. No exception leaves here.
#include <cstring>

#include "chain_state.h"
#include "platform/driver_protocol.h"
#include "platform/result_codes.h"
#include "w32/module_abi.h"

namespace {

using namespace dasko::chain;

HINSTANCE g_module = 0;
HGLOBAL g_drawing = 0; // the setup of the open drawing

// Locks a setup of ours; null (nothing locked) for any other handle.
ChainSetup* LockSetup(HGLOBAL setup) {
    if (setup == 0 || GlobalSize(setup) < sizeof(ChainSetup)) {
        return nullptr;
    }
    auto* s = static_cast<ChainSetup*>(GlobalLock(setup));
    if (s != nullptr && s->magic != kSetupMagic) {
        GlobalUnlock(setup);
        return nullptr;
    }
    return s;
}

void EndDrawing(ChainSetup& s) {
    ChainEnd(s);
    s.drawing = 0;
    s.drawingDC = 0;
    s.referenceDC = 0;
}

int32_t Open(qv::DriverOpenRecord* rec) {
    if (rec == nullptr || rec->status == nullptr || rec->status->drawingDC == 0 ||
        rec->status->referenceDC == 0) {
        return qv::ERR_CHAIN_STATE;
    }
    ChainSetup* s = LockSetup(rec->setup);
    if (s == nullptr) {
        return qv::ERR_CHAIN_STATE;
    }
    if (g_drawing != 0 && g_drawing != rec->setup) {
        if (ChainSetup* old = LockSetup(g_drawing)) {
            EndDrawing(*old);
            GlobalUnlock(g_drawing);
        }
    }
    EndDrawing(*s);
    s->drawing = 1;
    s->drawingDC = rec->status->drawingDC;
    s->referenceDC = rec->status->referenceDC;
    s->colorCount = 0;
    AddColor(*s, 255, 255, 255); // the background
    GlobalUnlock(rec->setup);
    g_drawing = rec->setup;
    return 0;
}

int32_t Command(const uint8_t* record) {
    ChainSetup* s = record != nullptr ? LockSetup(g_drawing) : nullptr;
    if (s == nullptr) {
        return 0;
    }
    uint32_t opcode;
    std::memcpy(&opcode, record, sizeof opcode);
    int32_t r = 0;
    switch (opcode) {
    case kOpChainBegin:
        r = ChainBegin(*s, record);
        break;
    case kOpChainRecord:
        r = ChainRecord(*s, record);
        break;
    case kOpChainEnd:
        ChainEnd(*s);
        break;
    case kOpChainBitmap:
        r = ChainBitmap(*s, record);
        break;
    default:
        break; // the vector driver's own opcodes and any other
    }
    GlobalUnlock(g_drawing);
    return r;
}

int32_t Close() {
    if (ChainSetup* s = LockSetup(g_drawing)) {
        EndDrawing(*s);
        GlobalUnlock(g_drawing);
    }
    g_drawing = 0;
    return 0;
}

} // namespace

extern "C" {

W32_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD /*reason*/, LPVOID /*reserved*/) {
    g_module = module;
    return TRUE;
}

W32_EXPORT extern const W32OrdinalEntry W32OrdinalTable[];
const W32OrdinalEntry W32OrdinalTable[] = {
    {1, "CreateSetup"}, {2, "EscapeSetup"}, {3, "DestroySetup"}, {4, "dd_entry32"}, {0, nullptr},
};

// module: this module's handle (in); the other three are not used. Returns a setup
// handle with the default escape values, 0 when no memory can be had.
W32_EXPORT HGLOBAL WINAPI CreateSetup(HINSTANCE module, LPCSTR, LPCSTR, LPCSTR) {
    HGLOBAL h = GlobalAlloc(GHND, sizeof(ChainSetup));
    auto* s = h != 0 ? static_cast<ChainSetup*>(GlobalLock(h)) : nullptr;
    if (s == nullptr) {
        if (h != 0) {
            GlobalFree(h);
        }
        return 0;
    }
    s->magic = kSetupMagic;
    s->module = module != 0 ? module : g_module;
    s->escape[qv::kChainEscColorTranslation] = kTranslateNormal;
    s->escape[qv::kChainEscHostFlag] = 110;
    s->escape[qv::kChainEscThree] = 1;
    s->escape[qv::kChainEscLineMode] = 119;
    s->escape[qv::kChainEscSix] = 130;
    GlobalUnlock(h);
    return h;
}

// setup: ours (in); code: 1, 2, 3, 5, 6 (store the u32 at `in`, size 4) or 7 (fill
// the logical palette at `out` with at most `size` entries); extra: not used.
// Returns 0 / the entries filled, or -1 (bad setup, code or argument).
W32_EXPORT int32_t WINAPI EscapeSetup(HGLOBAL setup, int32_t code, int32_t size, const void* in,
                                      void* out, uint32_t /*extra*/) {
    ChainSetup* s = LockSetup(setup);
    if (s == nullptr) {
        return -1;
    }
    int32_t r = -1;
    switch (code) {
    case qv::kChainEscColorTranslation:
    case qv::kChainEscHostFlag:
    case qv::kChainEscThree:
    case qv::kChainEscLineMode:
    case qv::kChainEscSix:
        if (in != nullptr && size == 4) {
            std::memcpy(&s->escape[code], in, 4);
            r = 0;
        }
        break;
    case qv::kChainEscPalette:
        if (out != nullptr && size >= 0) {
            uint32_t n = s->colorCount;
            n = n < static_cast<uint32_t>(size) ? n : static_cast<uint32_t>(size);
            n = n < kMaxChainColors ? n : kMaxChainColors;
            auto* p = static_cast<uint8_t*>(out);
            const uint16_t head[2] = {0x300, static_cast<uint16_t>(n)};
            std::memcpy(p, head, sizeof head);
            for (uint32_t i = 0; i < n; ++i) {
                const uint8_t entry[4] = {s->colors[i][0], s->colors[i][1], s->colors[i][2], 0};
                std::memcpy(p + 4 + 4 * i, entry, 4);
            }
            r = static_cast<int32_t>(n);
        }
        break;
    default:
        break;
    }
    GlobalUnlock(setup);
    return r;
}

// setup: a handle from CreateSetup, or 0 (ignored). Returns 0, or -1 for a handle
// that is not ours.
W32_EXPORT int32_t WINAPI DestroySetup(HGLOBAL setup) {
    if (setup == 0) {
        return 0;
    }
    ChainSetup* s = LockSetup(setup);
    if (s == nullptr) {
        return -1;
    }
    EndDrawing(*s);
    s->magic = 0;
    GlobalUnlock(setup);
    GlobalFree(setup);
    if (g_drawing == setup) {
        g_drawing = 0;
    }
    return 0;
}

// The driver entry (chain_driver.h): handle and extra are not used.
W32_EXPORT int32_t WINAPI dd_entry32(uint32_t /*handle*/, uint32_t message, void* parameter,
                                     uint32_t /*extra*/) {
    try {
        switch (qv::MessageCode(message)) {
        case qv::DD_OPEN:
            return Open(static_cast<qv::DriverOpenRecord*>(parameter));
        case qv::DD_COMMAND:
            return Command(static_cast<const uint8_t*>(parameter));
        case qv::DD_CLOSE:
            return Close();
        case qv::DD_GETVERSION:
            if (parameter != nullptr) {
                std::memcpy(parameter, &kChainVersion, 4);
            }
            return 4;
        default:
            return 0;
        }
    } catch (...) {
        return qv::ERR_MEMORY;
    }
}

} // extern "C"
