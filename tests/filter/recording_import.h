// recording_import.h: a stand-in import filter for the export job's tests. It has the
// import filter's three entry points, records every argument it is given, and does
// what the test's RecordingPlan asks instead of reading a picture; it drives no
// driver. RecordingImportLog() (exported) reaches both records.
#pragma once

#include <cstdint>

#include "platform/status_record.h"
#include "setup/setup_record.h"
#include "w32/w32.h"

struct RecordingPlan {
    uint32_t createSetupFails; // CreateSetup returns 0
    int32_t reportError;       // nonzero: ImportFile reports it through the status callback
    uint32_t pictureResult;    // nonzero: ImportFile allocates a block of this many bytes
                               // and puts its handle into the StatusRecord's picture[0]
};

struct RecordingLog {
    RecordingPlan plan;
    // CreateSetup
    int32_t createCalls;
    HINSTANCE createModule;
    bool createArgumentsNull; // the three texts were null
    HGLOBAL createdSetup;
    // ImportFile
    int32_t importCalls;
    uint32_t window;
    char text1[MAX_PATH];
    char outputPath[MAX_PATH + 1];
    char text2[MAX_PATH];
    qv::ImportRequest request; // as received
    char requestText[MAX_PATH];
    bool requestTexts1And2Empty;
    qv::StatusRecord status;              // as received
    qv::WriteCallback setupWriteCallback; // the export setup's, read during ImportFile
    bool setupLockable;
    HGLOBAL pictureBlock; // the block ImportFile handed back, if any
    // DestroySetup
    int32_t destroyCalls;
    HGLOBAL destroyedSetup;
};

using RecordingImportLogProc = RecordingLog*(WINAPI*)(void);
