// test_chain.cpp: the recording chained driver of the vector driver's tests (see
// test_chain.h).
#include "tests/vector/test_chain.h"

#include <cstring>

#include "platform/driver_protocol.h"
#include "w32/gdi.h"

namespace {

// Answers the driver calls and logs them in one static Log, which the test reads afterwards and
// also fills in beforehand to choose the results. The DC saved at DD_OPEN is the one later
// DD_COMMAND calls draw on, so the open has to come first. A zeroed log makes open, command and
// close return 0; assigning a fresh Log clears counts, results and DCs together.
testchain::Log g_log{};

int32_t ReadI32(const uint8_t* record, size_t offset) {
    int32_t v = 0;
    std::memcpy(&v, record + offset, sizeof v);
    return v;
}

// Other opcodes, including the 0 that stands for a null record, fall through without the record
// being read.
void Draw(const uint8_t* record, uint32_t opcode) {
    const HDC dc = g_log.drawingDC;
    if (opcode == testchain::kOpTestWindow) {
        SetWindowOrgEx(dc, 0, 0, nullptr);
        SetWindowExtEx(dc, ReadI32(record, 16), ReadI32(record, 20), nullptr);
    } else if (opcode == testchain::kOpTestFill) {
        const HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ReadI32(record, 32)));
        const HGDIOBJ oldBrush = SelectObject(dc, brush);
        const int32_t left = ReadI32(record, 16);
        const int32_t top = ReadI32(record, 20);
        // PatBlt takes a width and height, so a record running from 100 to 300 gives 200.
        PatBlt(dc, left, top, ReadI32(record, 24) - left, ReadI32(record, 28) - top, PATCOPY);
        // A brush must not be deleted while selected into a DC, so the old one goes back first.
        SelectObject(dc, oldBrush);
        DeleteObject(brush);
    }
}

} // namespace

extern "C" {

W32_EXPORT testchain::Log* WINAPI TestChainLog() {
    return &g_log;
}

#ifndef TEST_CHAIN_BARE
W32_EXPORT HGLOBAL WINAPI CreateSetup(HINSTANCE module, LPCSTR, LPCSTR, LPCSTR) {
    ++g_log.createCalls;
    g_log.createModule = module;
    if (g_log.createResult == ~0u) {
        return 0;
    }
    g_log.setup = GlobalAlloc(GHND, 16);
    return g_log.setup;
}
#endif

W32_EXPORT int32_t WINAPI EscapeSetup(HGLOBAL, int32_t code, int32_t size, const void* input, void*,
                                      uint32_t) {
    // Calls past kMaxCalls are dropped to stay inside the array, and the count stops at 64.
    if (g_log.escapeCount < testchain::kMaxCalls) {
        uint32_t value = 0;
        if (input != nullptr) {
            std::memcpy(&value, input, sizeof value);
        }
        g_log.escapes[g_log.escapeCount++] = {code, size, value};
    }
    return 0;
}

W32_EXPORT int32_t WINAPI dd_entry32(uint32_t handle, uint32_t message, void* parameter,
                                     uint32_t extra) {
    const int16_t code = qv::MessageCode(message);
    uint32_t opcode = 0;
    if (code == qv::DD_COMMAND && parameter != nullptr) {
        std::memcpy(&opcode, parameter, sizeof opcode);
    }
    // A full log only stops the recording; the message is still carried out below.
    if (g_log.messageCount < testchain::kMaxCalls) {
        g_log.messages[g_log.messageCount++] = {handle, message, extra, opcode};
    }
    if (code == qv::DD_OPEN) {
        const auto* record = static_cast<const qv::DriverOpenRecord*>(parameter);
        // '?' marks a null path, as distinct from the zero byte of an empty one.
        g_log.openPathFirst = record->outputPath != nullptr ? record->outputPath[0] : '?';
        g_log.openSetup = record->setup;
        g_log.drawingDC = record->status != nullptr ? record->status->drawingDC : 0;
        g_log.referenceDC = record->status != nullptr ? record->status->referenceDC : 0;
        g_log.referenceTechnology = GetDeviceCaps(g_log.referenceDC, TECHNOLOGY);
        return g_log.openResult;
    }
    if (code == qv::DD_COMMAND) {
        Draw(static_cast<const uint8_t*>(parameter), opcode);
        return g_log.commandResult;
    }
    if (code == qv::DD_CLOSE) {
        g_log.closeMessage = message;
        g_log.closeParameter = parameter;
        return g_log.closeResult;
    }
    return 0;
}

W32_EXPORT int32_t WINAPI DestroySetup(HGLOBAL setup) {
    ++g_log.destroyCalls;
    // Keeps the handle's value so that a test can compare it with setup after the block is freed.
    g_log.destroyed = setup;
    GlobalFree(setup);
    return 0;
}

} // extern "C"
