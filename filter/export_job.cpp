// export_job.cpp: the export job behind ExportGR, ExportBM, ExportCB and ExportBMCB.
//
// The job never reads the source picture: it loads the import filter beside this
// module (import_path.cpp), gives it its own setup and an ImportRequest whose
// StatusRecord names the chosen driver entry, and lets its ImportFile drive that
// entry. The export's result is what the status context reports at its end.
// Decisions:
// - A nonzero setup handle that cannot be locked counts as no setup (5315).
// - An import filter that lacks one of CreateSetup, DestroySetup and ImportFile is
//   unloaded and ends the job like one that cannot be loaded (5318); so does one
//   whose CreateSetup makes no setup, which would otherwise end an export that
//   wrote nothing with success, unless it failed for want of memory: that is
//   ERR_MEMORY (300), what really happened, and not a filter that cannot be loaded.
// - The output path is read from at most MAX_PATH bytes of the host's record. One
//   that fills them without a NUL is passed on whole, 260 characters long, so the
//   driver refuses it instead of writing to a shortened path that names another
//   file.
// - A null ExportFileSpec counts as an empty path; a null PictureRecord hands six
//   zeros on and receives nothing back.
// - The setup is current (and locked) only while the job reads it; afterwards the
//   current setup stays, the current record pointer is cleared, and the drivers
//   lock it again between their open and close.
#include <cstring>

#include "filter/filter.h"
#include "platform/dasko.h"
#include "platform/result_codes.h"
#include "setup/module.h"
#include "setup/setup_record.h"
#include "setup/text.h"
#include "vornex32/vornex32.h"

namespace qv {
namespace {

constexpr uint32_t kDialogCancelled = 2;
constexpr int32_t kStatusKind = 2;
constexpr HMODULE kLowestModule = 32; // smaller values are load errors, not modules

// The import filter's entry points (outside/dasko/dasko.h), as the job calls them.
struct ImportFilter {
    HMODULE module = 0;
    DaskoCreateSetupProc createSetup = nullptr;
    DaskoDestroySetupProc destroySetup = nullptr;
    DaskoImportFileProc importFile = nullptr;
};

// Loads the import filter beside this module; false (nothing loaded) when it cannot
// be loaded or lacks an entry point.
bool LoadImportFilter(ImportFilter* filter) {
    char moduleFile[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(g_module, moduleFile, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) {
        return false;
    }
    const ModuleString stem = LoadModuleString(kStrImportStem);
    char path[MAX_PATH] = {};
    if (!BuildImportFilterPath(moduleFile, kModuleBaseName, stem.text, path)) {
        return false;
    }
    const HMODULE module = LoadLibraryA(path);
    if (module < kLowestModule) {
        return false;
    }
    filter->module = module;
    filter->createSetup =
        reinterpret_cast<DaskoCreateSetupProc>(GetProcAddress(module, "CreateSetup"));
    filter->destroySetup =
        reinterpret_cast<DaskoDestroySetupProc>(GetProcAddress(module, "DestroySetup"));
    filter->importFile =
        reinterpret_cast<DaskoImportFileProc>(GetProcAddress(module, "ImportFile"));
    if (filter->createSetup == nullptr || filter->destroySetup == nullptr ||
        filter->importFile == nullptr) {
        FreeLibrary(module);
        *filter = ImportFilter{};
        return false;
    }
    return true;
}

// The output path: at most MAX_PATH characters and a NUL.
struct OutputPath {
    char text[MAX_PATH + 1];
};

OutputPath ReadOutputPath(const ExportFileSpec* file) {
    OutputPath out{};
    if (file != nullptr) {
        const size_t n = strnlen(file->path, sizeof file->path);
        std::memcpy(out.text, file->path, n);
        out.text[n] = '\0';
    }
    return out;
}

} // namespace

int16_t RunExportJob(const ExportFileSpec* file, PictureRecord* picture, HGLOBAL setup,
                     DriverHandshake driverEntry, uint32_t callerValue, QvWriteCallback callback) {
    if (setup == 0) {
        return kExportNoSetup;
    }
    auto* record = static_cast<SetupRecord*>(GlobalLock(setup));
    if (record == nullptr) {
        return kExportNoSetup;
    }
    g_currentSetup = setup;
    g_currentRecord = record;
    const bool cancelled = record->dialogResult == kDialogCancelled;
    char requestText[MAX_PATH] = {};
    if (!cancelled) {
        VxFillRequestText(requestText);
    }
    GlobalUnlock(setup);
    g_currentRecord = nullptr;
    if (cancelled) {
        return kExportDialogCancelled;
    }

    if (callback != nullptr) {
        EscapeSetup(setup, QV_ESC_WRITE_CALLBACK, 0, reinterpret_cast<intptr_t>(callback), nullptr,
                    0);
    }
    const OutputPath outputPath = ReadOutputPath(file);

    ImportFilter filter;
    if (!LoadImportFilter(&filter)) {
        return kExportNoImportFilter;
    }
    SetLastError(ERROR_SUCCESS);
    const HGLOBAL importSetup = filter.createSetup(filter.module, nullptr, nullptr, nullptr);
    if (importSetup == 0) {
        const bool noMemory = GetLastError() == ERROR_NOT_ENOUGH_MEMORY;
        FreeLibrary(filter.module);
        return noMemory ? static_cast<int16_t>(ERR_MEMORY) : kExportNoImportFilter;
    }

    StatusRecord status{};
    static const char kEmpty[] = "";
    ImportRequest request{};
    request.kind = 0;
    request.importSetup = importSetup;
    request.exportSetup = setup;
    request.text1 = kEmpty;
    request.text2 = kEmpty;
    request.requestText = requestText;
    request.status = &status;

    uint32_t escapeValue = 0;
    VxSetupQuery(setup, QV_ESC_GET_VALUE, 4, nullptr, &escapeValue, 0);
    const ModuleString title = LoadModuleString(kStrStatusTitle);
    const VXSTATUS context = VxStatusBegin(GetActiveWindow(), title.text, outputPath.text,
                                           kStatusKind, kFilterVersion, escapeValue);

    status.kind = 0;
    status.statusContext = context;
    status.statusCallback = VxStatusCallback;
    status.driverEntry = driverEntry;
    status.drawingDC = 0;
    status.referenceDC = 0;
    if (picture != nullptr) {
        std::memcpy(status.picture, picture->value, sizeof status.picture);
    }
    status.callerValue = callerValue;
    status.reserved = 0;

    filter.importFile(0, kEmpty, outputPath.text, kEmpty, &request);

    const auto result = static_cast<int16_t>(static_cast<uint32_t>(VxStatusEnd(context)) & 0xFFFFu);
    filter.destroySetup(importSetup);
    if (outputPath.text[0] == '\0' && picture != nullptr) {
        picture->value[0] = status.picture[0];
    }
    FreeLibrary(filter.module);
    return result;
}

} // namespace qv
