// vector_open.cpp: the vector open behind dd_entry32's DD_OPEN, and the release of
// the drawing's setup.
//
// The open locks the export's setup as the current SetupRecord, loads the chained
// driver (vector_chain.cpp), opens the output stream (vector_output.cpp), sets the
// picture depth from the color format, hands the chained driver its own setup in
// the DriverOpenRecord and configures it with the escapes 1, 2, 6, 5, 3.
//
// Decisions:
// - An open that fails before a chained driver is loaded (no record, a setup that
//   cannot be locked: 22; no chained driver could be started: 300) leaves nothing
//   behind: the setup is unlocked again and no drawing is open, so dd_entry32
//   forwards nothing and the later commands and the close do nothing.
// - Once the chained driver is loaded, a failure (an output path of 260 characters
//   or more, no memory block: 21, no stream: 303, an unknown color format: 22) is
//   remembered and the remaining steps still run: the chained driver always gets
//   an emptied output path (it writes no file of its own), its own setup and its
//   configuration. The close then writes nothing and reports the remembered code.
// - The chained driver is handed an empty output path by pointing the record's path
//   at an empty text of this module: the caller's text itself is left as it is (it
//   may be the export job's own constant buffer).
// - A DD_OPEN while an earlier drawing is still open ends that drawing first: its
//   output is abandoned, its chained driver unloaded and its setup unlocked (when
//   that setup no longer exists, only the chained driver's state is released).
#include <cstring>

#include "platform/result_codes.h"
#include "protocol/driver_entry.h"
#include "setup/encoder_job.h"
#include "setup/setup_record.h"
#include "vector/vector_drawing.h"
#include "vector/vector_driver.h"
#include "vornex32/vornex32.h"

namespace qv {

VectorDrawing g_vectorDrawing{};

namespace {

// The output path the chained driver sees: empty.
constexpr char kNoPath[] = "";

// Escape 1's value for the setup's color translation.
uint32_t TranslationValue(uint32_t colorMode) {
    switch (colorMode) {
    case kColorInverse:
        return 102;
    case kColorInverseGrays:
        return 103;
    case kColorGray:
        return 104;
    case kColorInverseGray:
        return 105;
    default:
        return 101;
    }
}

void SendEscape(ChainEscapeProc escape, HGLOBAL chainSetup, int32_t code, uint32_t value) {
    if (escape != nullptr) {
        escape(chainSetup, code, 4, &value, nullptr, 0);
    }
}

// Step 10 of the open: the escapes 1, 2, 6, 5, 3, with the host flag asked and the
// OS/2 compression rule applied between the first two.
void ConfigureChain(SetupRecord* setup, HGLOBAL vectorState) {
    ChainEscapeProc escape = nullptr;
    HGLOBAL chainSetup = 0;
    if (const auto* vs = static_cast<const VectorState*>(GlobalLock(vectorState))) {
        escape = vs->chainEscape;
        chainSetup = vs->chainSetup;
        GlobalUnlock(vectorState);
    }
    SendEscape(escape, chainSetup, kChainEscColorTranslation, TranslationValue(setup->colorMode));
    const bool hostFlag = VxHostFlag() != 0;
    if (setup->fileType != kFileWin3) {
        setup->compression = kCompressNone; // OS/2 bitmaps are never compressed
    }
    SendEscape(escape, chainSetup, kChainEscHostFlag, hostFlag ? 111 : 110);
    SendEscape(escape, chainSetup, kChainEscSix, 130);
    SendEscape(escape, chainSetup, kChainEscLineMode, setup->lineMode);
    SendEscape(escape, chainSetup, kChainEscThree, 1);
}

// The recording's device context as the loader made it (a drawing without a
// StatusRecord has no drawingDC to copy it from).
HDC RecordingDC(HGLOBAL vectorState) {
    HDC dc = 0;
    if (const auto* vs = static_cast<const VectorState*>(GlobalLock(vectorState))) {
        dc = vs->metafileDC;
        GlobalUnlock(vectorState);
    }
    return dc;
}

void Remember(int32_t* failure, int32_t code) {
    if (*failure == 0) {
        *failure = code;
    }
}

// Steps 4 to 10, once the chained driver is loaded; the first failure is returned.
int32_t PrepareDrawing(DriverOpenRecord* record, SetupRecord* setup, HMODULE module) {
    int32_t failure = 0;
    const char* path = record->outputPath != nullptr ? record->outputPath : "";
    const size_t length = strnlen(path, MAX_PATH);
    if (length < MAX_PATH) {
        std::memcpy(setup->outputPath, path, length + 1);
    } else if (setup->writeCallback != nullptr) {
        // Only passed along to the callback stream: a cut copy names nothing.
        std::memcpy(setup->outputPath, path, MAX_PATH - 1);
        setup->outputPath[MAX_PATH - 1] = '\0';
    } else {
        // A cut path would name another file.
        setup->outputPath[0] = '\0';
        Remember(&failure, ERR_STREAM);
    }
    if (failure == 0) {
        Remember(&failure, OpenVectorOutput(setup, g_vectorDrawing.status));
    }
    record->outputPath = kNoPath; // the chained driver writes no file of its own
    uint16_t bits = 0;
    uint32_t colors = 0;
    if (LookupColorFormat(setup->colorFormat, &bits, &colors)) {
        setup->paletteCount = colors;
        setup->bitCount = bits;
    } else {
        Remember(&failure, ERR_SETUP);
    }
    const StatusRecord* status = g_vectorDrawing.status;
    setup->metafileDC = status != nullptr ? status->drawingDC : RecordingDC(setup->vectorState);
    setup->chainModule = module;
    record->setup = g_vectorDrawing.chainSetup;
    ConfigureChain(setup, setup->vectorState);
    g_vectorDrawing.job = EncoderJobFromSetup(*setup);
    return failure;
}

// The drawing's setup is still the live block that the open locked (a drawing left
// open by an earlier export may have outlived its setup).
bool SetupAlive(const VectorDrawing& d) {
    return d.setup != 0 && d.record != nullptr && GlobalHandle(d.record) == d.setup;
}

// Ends a drawing that was never closed: nothing is written.
void AbandonDrawing() {
    VectorDrawing& d = g_vectorDrawing;
    if (!SetupAlive(d)) {
        UnloadChainDriver(d.vectorState);
        g_vectorChain = nullptr;
        d = VectorDrawing{};
        return;
    }
    d.record->metafileDC = 0; // closed and deleted by the unloader
    StoreEncoderJob(&d.job, d.record);
    UnloadChainDriver(d.vectorState);
    CloseVectorOutput(d.record, d.status, false);
    ReleaseVectorSetup();
}

} // namespace

void ReleaseVectorSetup() {
    VectorDrawing& d = g_vectorDrawing;
    if (d.setup != 0) {
        if (d.record != nullptr) {
            d.record->statusRecord = nullptr;
            d.record->memoryOutput = nullptr;
        }
        GlobalUnlock(d.setup);
        if (g_currentRecord == d.record) {
            g_currentRecord = nullptr; // unlocked: its address may change
        }
    }
    g_vectorChain = nullptr;
    d = VectorDrawing{};
}

int32_t VectorOpen(DriverOpenRecord* record) {
    if (g_vectorDrawing.setup != 0) {
        AbandonDrawing();
    }
    g_vectorChain = nullptr;
    if (record == nullptr || record->setup == 0) {
        return ERR_SETUP;
    }
    auto* setup = static_cast<SetupRecord*>(GlobalLock(record->setup));
    if (setup == nullptr) {
        return ERR_SETUP;
    }
    VectorDrawing& d = g_vectorDrawing;
    d.setup = record->setup;
    d.record = setup;
    d.status = record->status;
    g_currentSetup = record->setup;
    g_currentRecord = setup;
    setup->statusRecord = record->status;
    setup->memoryOutput = nullptr;
    setup->outputStream = 0;
    setup->vectorState = 0;
    setup->chainEntry = nullptr;

    const HMODULE module = LoadChainDriver(record->chainModule, record->status);
    if (module == 0) {
        ReleaseVectorSetup();
        return ERR_MEMORY;
    }
    d.open = true;
    d.openFailure = PrepareDrawing(record, setup, module);
    return d.openFailure;
}

} // namespace qv
