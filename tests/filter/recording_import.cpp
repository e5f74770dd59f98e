// recording_import.cpp: the recording import filter (recording_import.h). Built twice:
// whole, and without ImportFile (RECORDING_NO_IMPORT_FILE) for the job's missing
// entry point.
#include "tests/filter/recording_import.h"

#include <cstring>

namespace {

// One log for each loaded copy of this module, zero from the start. It is never reset in this
// module; the tests do that through the pointer they get from RecordingImportLog.
RecordingLog g_log;

// Copies at most size - 1 characters and always terminates. Null is stored as an empty string, so
// the copied text does not show which of the two was given. Only ImportFile calls this, hence
// maybe_unused for the build without it.
[[maybe_unused]] void CopyBounded(char* dst, size_t size, const char* src) {
    if (src == nullptr) {
        dst[0] = '\0';
        return;
    }
    const size_t n = strnlen(src, size - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

} // namespace

extern "C" {

W32_EXPORT RecordingLog* WINAPI RecordingImportLog(void) {
    return &g_log;
}

W32_EXPORT HGLOBAL WINAPI CreateSetup(HINSTANCE module, LPCSTR a, LPCSTR b, LPCSTR c) {
    ++g_log.createCalls;
    g_log.createModule = module;
    g_log.createArgumentsNull = a == nullptr && b == nullptr && c == nullptr;
    // Returns 0 both when the plan asks for it and when GlobalAlloc fails. Only the second
    // involves a failed allocation, and the tests expect a different job result for it.
    g_log.createdSetup = g_log.plan.createSetupFails != 0 ? 0 : GlobalAlloc(GHND, 16);
    return g_log.createdSetup;
}

W32_EXPORT int32_t WINAPI DestroySetup(HGLOBAL setup) {
    ++g_log.destroyCalls;
    g_log.destroyedSetup = setup;
    GlobalFree(setup);
    return 0;
}

#ifndef RECORDING_NO_IMPORT_FILE
W32_EXPORT int32_t WINAPI ImportFile(uint32_t window, LPCSTR text1, LPCSTR outputPath, LPCSTR text2,
                                     qv::ImportRequest* request) {
    ++g_log.importCalls;
    g_log.window = window;
    // The texts are copied because the job's pointers may no longer be valid when the test looks
    // at the log.
    CopyBounded(g_log.text1, sizeof g_log.text1, text1);
    CopyBounded(g_log.outputPath, sizeof g_log.outputPath, outputPath);
    CopyBounded(g_log.text2, sizeof g_log.text2, text2);
    if (request == nullptr) {
        return 1;
    }
    // Copies only the pointers inside the request, so the request text and the status record are
    // saved separately below.
    g_log.request = *request;
    CopyBounded(g_log.requestText, sizeof g_log.requestText, request->requestText);
    g_log.requestTexts1And2Empty = request->text1 != nullptr && request->text1[0] == '\0' &&
                                   request->text2 != nullptr && request->text2[0] == '\0';
    // Locking succeeds only while the setup still exists. The lock is given back at once so that
    // the job finds the count unchanged.
    const auto* setup = static_cast<const qv::SetupRecord*>(GlobalLock(request->exportSetup));
    g_log.setupLockable = setup != nullptr;
    if (setup != nullptr) {
        g_log.setupWriteCallback = setup->writeCallback;
        GlobalUnlock(request->exportSetup);
    }
    qv::StatusRecord* status = request->status;
    if (status == nullptr) {
        return 1;
    }
    // Taken before picture[0] is replaced below, so the log shows the record as the job filled it.
    g_log.status = *status;
    if (g_log.plan.reportError != 0 && status->statusCallback != nullptr) {
        status->statusCallback(status->statusContext, 1,
                               static_cast<uint32_t>(g_log.plan.reportError), 0, 0, 0, 0);
    }
    if (g_log.plan.pictureResult != 0) {
        g_log.pictureBlock = GlobalAlloc(GHND, g_log.plan.pictureResult);
        status->picture[0] = g_log.pictureBlock;
    }
    // Returns 0 even after an error was reported: the tests expect the job's result to come from
    // the status context.
    return 0;
}
#endif

} // extern "C"
