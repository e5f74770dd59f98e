// vector_chain.cpp: loading and unloading the chained GDI driver of a vector
// drawing (LoadChainDriver, UnloadChainDriver, ChainSetup) and the rounding of the
// units per inch.
//
// Decisions:
// - The loader makes everything the chained driver needs or fails as a whole: no
//   module handle, no memory for the VectorState, no display information context,
//   no temporary file or recording metafile, no CreateSetup in the module (nor in
//   the module loaded from its file), or a CreateSetup that gives no setup: what
//   was made is undone and 0 is returned, so that no message reaches a driver that
//   was not started.
// - The chained module belongs to the import filter: it is never loaded or freed
//   here.
// - The recording metafile lives on a unique temporary file ("TMP" prefix, created
//   exclusively); the unloader removes that file whether or not the recording was
//   closed, and closes and deletes a recording that is still open.
#include <cmath>
#include <cstring>
#include <limits>

#include "protocol/driver_entry.h"
#include "setup/setup_record.h"
#include "vector/vector_drawing.h"
#include "vector/vector_driver.h"
#include "vornex32/vornex32.h"

namespace qv {
namespace {

template <typename Proc>
Proc Lookup(HMODULE module, const char* name) {
    return reinterpret_cast<Proc>(GetProcAddress(module, name));
}

void DiscardRecording(VectorState* vs) {
    if (vs->metafileDC != 0) {
        const HMETAFILE mf = CloseMetaFile(vs->metafileDC);
        if (mf != 0) {
            DeleteMetaFile(mf);
        }
        vs->metafileDC = 0;
    }
    if (vs->metafilePath[0] != '\0') {
        VxStreamOpen(vs->metafilePath, nullptr, VX_OPEN_DELETE);
        vs->metafilePath[0] = '\0';
    }
}

// Undoes a partial load: the recording, its file, the information context, the block.
HMODULE FailLoad(HGLOBAL handle, VectorState* vs) {
    DiscardRecording(vs);
    if (vs->displayIC != 0) {
        DeleteDC(vs->displayIC);
    }
    GlobalUnlock(handle);
    GlobalFree(handle);
    return 0;
}

// Makes a unique temporary file and a disk metafile recording onto it.
bool StartRecording(VectorState* vs) {
    char folder[MAX_PATH] = {};
    const DWORD length = GetTempPathA(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH) {
        return false;
    }
    if (GetTempFileNameA(folder, "TMP", 0, vs->metafilePath) == 0) {
        vs->metafilePath[0] = '\0';
        return false;
    }
    vs->metafileDC = CreateMetaFileA(vs->metafilePath);
    return vs->metafileDC != 0;
}

} // namespace

int32_t RoundUnitsPerInch(double unitScale) {
    if (std::isnan(unitScale)) {
        return 0;
    }
    if (!(unitScale < 2147483647.5)) {
        return std::numeric_limits<int32_t>::max();
    }
    if (!(unitScale > -2147483648.5)) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(std::round(unitScale)); // halves away from zero
}

HGLOBAL ChainSetup() {
    return g_vectorDrawing.chainSetup;
}

HMODULE LoadChainDriver(HMODULE chainModule, StatusRecord* status) {
    SetupRecord* setup = g_vectorDrawing.record;
    if (chainModule == 0 || setup == nullptr) {
        return 0;
    }
    const HGLOBAL handle = GlobalAlloc(GHND, sizeof(VectorState)); // one fixed-size record
    auto* vs = handle != 0 ? static_cast<VectorState*>(GlobalLock(handle)) : nullptr;
    if (vs == nullptr) {
        if (handle != 0) {
            GlobalFree(handle);
        }
        return 0;
    }
    vs->displayIC = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    if (vs->displayIC == 0 || !StartRecording(vs)) {
        return FailLoad(handle, vs);
    }

    HMODULE module = chainModule;
    auto create = Lookup<ChainCreateSetupProc>(module, "CreateSetup");
    if (create == nullptr) {
        // The handle may name the module under another handle: take the module
        // loaded from the same file.
        char name[MAX_PATH] = {};
        if (GetModuleFileNameA(module, name, MAX_PATH) != 0) {
            module = GetModuleHandleA(name);
            create = module != 0 ? Lookup<ChainCreateSetupProc>(module, "CreateSetup") : nullptr;
        }
    }
    if (create == nullptr) {
        return FailLoad(handle, vs);
    }
    vs->chainEscape = Lookup<ChainEscapeProc>(module, "EscapeSetup");
    const auto entry = Lookup<DriverEntry>(module, "dd_entry32");
    vs->chainSetup = create(module, nullptr, nullptr, nullptr);
    if (vs->chainSetup == 0) {
        return FailLoad(handle, vs);
    }
    vs->chainModule = module;

    setup->chainEntry = reinterpret_cast<void*>(entry);
    g_vectorChain = entry;
    g_vectorDrawing.chainSetup = vs->chainSetup;
    g_vectorDrawing.vectorState = handle;
    if (status != nullptr) {
        status->drawingDC = vs->metafileDC;
        status->referenceDC = vs->displayIC;
    }
    setup->vectorState = handle;
    GlobalUnlock(handle);
    return module;
}

int32_t UnloadChainDriver(HGLOBAL vectorState) {
    if (vectorState == 0) {
        return 0;
    }
    int32_t result = 0;
    auto* vs = static_cast<VectorState*>(GlobalLock(vectorState));
    if (vs != nullptr) {
        if (const auto entry = Lookup<DriverEntry>(vs->chainModule, "dd_entry32")) {
            result = entry(0, static_cast<uint32_t>(static_cast<int32_t>(DD_CLOSE)), nullptr, 0);
        }
        if (const auto destroy = Lookup<ChainDestroySetupProc>(vs->chainModule, "DestroySetup")) {
            destroy(vs->chainSetup);
        }
        DiscardRecording(vs);
        if (vs->displayIC != 0) {
            DeleteDC(vs->displayIC);
        }
        GlobalUnlock(vectorState);
    }
    GlobalFree(vectorState);
    g_vectorChain = nullptr;
    g_vectorDrawing.chainSetup = 0;
    if (g_vectorDrawing.vectorState == vectorState) {
        g_vectorDrawing.vectorState = 0;
    }
    if (g_vectorDrawing.record != nullptr && g_vectorDrawing.record->vectorState == vectorState) {
        g_vectorDrawing.record->chainEntry = nullptr;
        g_vectorDrawing.record->vectorState = 0;
    }
    return result;
}

} // namespace qv
