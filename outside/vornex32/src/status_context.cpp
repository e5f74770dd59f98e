// status_context.cpp: VxStatusBegin, VxStatusCallback, VxStatusEnd, VxStatusDetail.
//
// One context is open at a time. Its handle is the context's sequence number times
// an odd constant, so every context gets a new handle, none is 0, and a made-up or
// stale handle matches nothing. The messages are those listed in vornex32.h.
//
// Decisions:
// - A poll and a progress report of 0 % are the same message; neither moves the
//   display (it starts at 0 % at the announcement or the first report).
// - The result is the first error reported. A stop request counts as an error (901)
//   at the moment the context first sees it: when an error report or the end comes
//   after a stop request, 901 wins over anything reported later, so the export that
//   was stopped says so even where a driver turns the stop into another code.
// - Once the output is committed a stop request is ignored (status_signal.cpp):
//   the export that wrote its whole file reports success.
// - A failed write of the output (a full disk, a file size limit, an I/O error)
//   is what happened, whatever code the driver that met it reports: the result is
//   ERR_STREAM with the system's text for the error ("No space left on device").
#include <cstring>

#include "platform/result_codes.h"
#include "status.h"

namespace vx {
namespace {

constexpr uint32_t kHandleFactor = 2654435761u; // odd: sequence -> handle is one to one

struct Context {
    VXSTATUS handle = 0; // 0: no context open
    char title[kTextBytes] = {};
    char path[kTextBytes] = {};
    HWND window = 0;
    int32_t kind = 0;
    uint32_t version = 0;
    uint32_t value = 0;
    bool hasResult = false;
    int32_t result = 0;
    int outputError = 0; // errno of the first failed write of the output, 0 while none
    Display display;
};

Context g_context;
uint32_t g_sequence = 0;
char g_detail[kTextBytes] = {}; // detail of the first error, kept after the end

Context* Find(VXSTATUS handle) {
    return handle != 0 && handle == g_context.handle ? &g_context : nullptr;
}

void Record(Context& c, int32_t code, const char* detail) {
    if (c.hasResult) {
        return;
    }
    c.hasResult = true;
    if (StopRequested()) {
        c.result = qv::ERR_ABORTED;
        return;
    }
    if (c.outputError != 0) {
        c.result = qv::ERR_STREAM;
        CopyText(g_detail, std::strerror(c.outputError));
        return;
    }
    c.result = code;
    CopyText(g_detail, detail);
}

uint32_t Progress(Context& c, uint32_t percent) {
    bool stop = StopRequested();
    int32_t shown = c.display.percent < 0 ? 0 : c.display.percent;
    if (percent != 0) {
        shown = percent > 100 ? 100 : static_cast<int32_t>(percent);
    }
    DisplayShow(c.display, shown, stop);
    return stop ? 1 : 0;
}

} // namespace

bool ContextOpen() {
    return g_context.handle != 0;
}

void NoteOutputError(int error) {
    if (g_context.handle != 0 && g_context.outputError == 0 && error != 0) {
        g_context.outputError = error;
    }
}

void CopyText(char* out, const char* text) {
    size_t n = text == nullptr ? 0 : strnlen(text, kTextBytes - 1);
    if (n > 0) {
        std::memcpy(out, text, n);
    }
    out[n] = '\0';
}

} // namespace vx

using vx::g_context;

extern "C" {

VX_EXPORT VXSTATUS VxStatusBegin(HWND window, LPCSTR title, LPCSTR path, int32_t kind,
                                 uint32_t version, uint32_t value) {
    if (g_context.handle != 0) {
        return 0;
    }
    vx::Context& c = g_context;
    c = vx::Context{};
    vx::CopyText(c.title, title);
    vx::CopyText(c.path, path);
    c.window = window;
    c.kind = kind;
    c.version = version;
    c.value = value;
    vx::g_detail[0] = '\0';
    vx::StopClear();
    vx::DisplayBegin(c.display, c.title, c.path);
    vx::InterruptInstall();
    if (++vx::g_sequence == 0) {
        vx::g_sequence = 1;
    }
    c.handle = vx::g_sequence * vx::kHandleFactor;
    return c.handle;
}

VX_EXPORT int32_t VxStatusEnd(VXSTATUS context) {
    vx::Context* c = vx::Find(context);
    if (c == nullptr) {
        return -1;
    }
    if (!c->hasResult && (vx::StopRequested() || c->outputError != 0)) {
        vx::Record(*c, 0, nullptr);
    }
    vx::DisplayEnd(c->display);
    vx::InterruptRestore();
    c->handle = 0;
    return c->hasResult ? c->result : 0;
}

VX_EXPORT uint32_t WINAPI VxStatusCallback(VXSTATUS context, uint32_t a, uint32_t b, uint32_t c,
                                           uint32_t d, uint32_t e, uintptr_t f) {
    vx::Context* ctx = vx::Find(context);
    if (ctx == nullptr) {
        return 0;
    }
    if (a == 0 && b == VX_STATUS_ANNOUNCE) {
        (void)vx::Progress(*ctx, 0);
        return 0;
    }
    if (a == 0 && b == 0 && c == 0 && e == 0 && f == 0) {
        return vx::Progress(*ctx, d);
    }
    if (a == VX_STATUS_CONFIRM && b == VX_STATUS_CONFIRM_CODE) {
        if (!vx::StopRequested()) {
            return 0;
        }
        vx::Record(*ctx, qv::ERR_ABORTED, nullptr);
        return 1;
    }
    if (a == VX_STATUS_ERROR && b != 0) {
        vx::Record(*ctx, static_cast<int32_t>(b), reinterpret_cast<const char*>(f));
        return 0;
    }
    return 0;
}

VX_EXPORT void VxStatusDetail(LPSTR out) {
    if (out != nullptr) {
        vx::CopyText(out, vx::g_detail);
    }
}

} // extern "C"
