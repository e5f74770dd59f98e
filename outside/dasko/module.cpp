// module.cpp: DASKO32.FLT's entry points: the entry-point notification, CreateSetup /
// DestroySetup (the import filter's own setup, a small record that only identifies
// it) and ImportFile. No exception leaves these functions.
#include "import.h"
#include "platform/dasko.h"
#include "platform/win32.h"
#include "vornex32/vornex32.h"

namespace {

constexpr uint32_t kSetupMagic = 0x4F4B5344; // "DSKO"

struct DaskoSetup {
    uint32_t magic;
    HINSTANCE module;
};

HINSTANCE g_module = 0;

} // namespace

HINSTANCE dasko::ImportModule() {
    return g_module;
}

extern "C" {

W32_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD /*reason*/, LPVOID /*reserved*/) {
    g_module = module;
    return TRUE;
}

// module: the import filter's module handle (in); the other three are not used.
// Returns a setup handle, 0 when no memory can be had.
W32_EXPORT HGLOBAL WINAPI CreateSetup(HINSTANCE module, LPCSTR, LPCSTR, LPCSTR) {
    HGLOBAL h = GlobalAlloc(GHND, sizeof(DaskoSetup));
    auto* s = h != 0 ? static_cast<DaskoSetup*>(GlobalLock(h)) : nullptr;
    if (s == nullptr) {
        if (h != 0) {
            GlobalFree(h);
        }
        return 0;
    }
    s->magic = kSetupMagic;
    s->module = module != 0 ? module : g_module;
    GlobalUnlock(h);
    return h;
}

// setup: a handle from CreateSetup, or 0 (ignored). Returns 0, or -1 for a handle
// that is not one of ours.
W32_EXPORT int32_t WINAPI DestroySetup(HGLOBAL setup) {
    if (setup == 0) {
        return 0;
    }
    auto* s = static_cast<DaskoSetup*>(GlobalLock(setup));
    if (s == nullptr || GlobalSize(setup) < sizeof(DaskoSetup) || s->magic != kSetupMagic) {
        if (s != nullptr) {
            GlobalUnlock(setup);
        }
        return -1;
    }
    s->magic = 0;
    GlobalUnlock(setup);
    GlobalFree(setup);
    return 0;
}

// reserved, text1, text2: not used; outputPath: the export's output path; request:
// the export job's ImportRequest. Returns 0 or the code reported.
W32_EXPORT int32_t WINAPI ImportFile(uint32_t /*reserved*/, LPCSTR /*text1*/, LPCSTR outputPath,
                                     LPCSTR /*text2*/, qv::ImportRequest* request) {
    try {
        return dasko::RunImport(outputPath, request,
                                dasko::ImportOptionsFromFlags(VxImportFlags()));
    } catch (...) {
        return dasko::kErrNoMemory; // an allocation is the only thing that can throw here
    }
}

} // extern "C"
