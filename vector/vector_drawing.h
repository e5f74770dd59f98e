// vector_drawing.h: the process-wide values of the vector drawing in progress,
// shared by the vector open, close and entry (vector_open.cpp, vector_close.cpp,
// vector_entry.cpp, vector_chain.cpp). One drawing is open at a time per process.
#pragma once

#include <cstdint>

#include "bmp/bmp_job.h"
#include "platform/status_record.h"
#include "setup/setup_record.h"

namespace qv {

struct VectorDrawing {
    HGLOBAL setup;        // the export's setup, locked from DD_OPEN to DD_CLOSE
    SetupRecord* record;  // its locked address
    StatusRecord* status; // the export's StatusRecord, null when none was given
    HGLOBAL chainSetup;   // the chained driver's setup
    HGLOBAL vectorState;  // the VectorState (also the setup's vectorState)
    int32_t openFailure;  // the first failure of the open once the chain was loaded
    bool open;            // a chained driver is loaded: commands and close run
    BmpJob job;           // the encoder's job, made from the record at the open
};

extern VectorDrawing g_vectorDrawing;

// Clears the setup's per-drawing pointers (statusRecord, memoryOutput), unlocks it
// and forgets it as the current setup. Nothing when no setup is held.
void ReleaseVectorSetup();

} // namespace qv
