// vector_driver.h: the vector driver: its per-drawing VectorState, the MetafileImage
// that its close hands to the band writer, the chained-driver loader and unloader,
// and the helpers behind the vector open and close (vector_open.cpp,
// vector_close.cpp, vector_chain.cpp, vector_output.cpp).
//
// A vector drawing: DD_OPEN locks the export's setup as the current SetupRecord,
// loads the chained GDI driver named in the DriverOpenRecord on a recording disk
// metafile and a display information context (handed to it through the
// StatusRecord's drawingDC and referenceDC), opens the output stream and configures
// the chained driver through its EscapeSetup. dd_entry32 forwards DD_OPEN and every
// DD_COMMAND to the chained driver's dd_entry32. DD_CLOSE closes the metafile, has
// the band writer play it through MetafileSource (driver/metafile_source.h) into
// the output stream, unloads the chained driver and closes the stream.
//
// VectorState and MetafileImage are records of this module only (never written to
// a file); the metafile rasterizer reads both.
#pragma once

#include <cstdint>

#include "platform/driver_protocol.h"
#include "platform/status_record.h"
#include "w32/gdi.h"
#include "w32/w32.h"

namespace qv {

struct SetupRecord;

// The chained driver's entry points, looked up by name in its module.
//   CreateSetup(module, 0, 0, 0): its setup handle, 0 = none.
//   EscapeSetup(setup, code, size, input, output, flag): configuration codes with
//     size 4 and the address of a u32 as input; code 7 with size 256, no input and
//     a logical-palette block (1032 bytes) as output answers the entries filled.
//   DestroySetup(setup).
using ChainCreateSetupProc = HGLOBAL(WINAPI*)(HINSTANCE module, LPCSTR, LPCSTR, LPCSTR);
using ChainEscapeProc = int32_t(WINAPI*)(HGLOBAL setup, int32_t code, int32_t size,
                                         const void* input, void* output, uint32_t flag);
using ChainDestroySetupProc = int32_t(WINAPI*)(HGLOBAL setup);

// The configuration escapes sent at open are named in platform/driver_protocol.h.

// Per drawing: a movable, zero-filled block allocated by the loader; its handle is
// the SetupRecord's vectorState. Lock it only while it is used.
struct VectorState {
    HGLOBAL chainSetup;          // the chained driver's setup, from its CreateSetup
    HMODULE chainModule;         // the chained driver's module
    HDC displayIC;               // information context on "DISPLAY"
    HDC metafileDC;              // the recording metafile's device context
    char metafilePath[MAX_PATH]; // the temporary file that holds the recording
    ChainEscapeProc chainEscape; // the chained driver's EscapeSetup, null when none
};

// Built by the close (zero-filled first) and handed to the band writer as the image
// source's context.
struct MetafileImage {
    HMETAFILE metafile;   // the closed recording metafile
    uint32_t picture[5];  // PictureRecord elements 1 to 5 (picture[4]: pixels per inch)
    double left;          // SetupRecord boundsLeft
    double bottom;        // boundsBottom
    double right;         // boundsRight
    double top;           // boundsTop
    int32_t unitsPerInch; // unitScale rounded to the nearest integer, halves away from 0
    HGLOBAL vectorState;  // the VectorState
};

// unitScale: drawing units per inch. Rounded to the nearest integer, halves away
// from zero (2.5 gives 3, -2.5 gives -3); NaN gives 0 and values beyond the i32
// range give its nearest end.
int32_t RoundUnitsPerInch(double unitScale);

// chainModule: in, the DriverOpenRecord's module; status: in/out, may be null.
// Allocates the VectorState (into the current SetupRecord's vectorState), the
// display information context, the recording metafile on a unique temporary file,
// finds the chained driver's entry points (under the module loaded from the same
// file when the handle has no CreateSetup) and calls its CreateSetup. On success
// stores chainEntry, the chained setup, drawingDC and referenceDC and returns the
// chained module. Returns 0 when any step fails; whatever was made is then undone
// (no VectorState, no temporary file, no chained setup).
HMODULE LoadChainDriver(HMODULE chainModule, StatusRecord* status);

// vectorState: in, 0 does nothing. Sends the chained driver DD_CLOSE as
// (0, -1, null, 0), destroys its setup, deletes the information context (and a
// metafile DC still recording), discards the temporary metafile file and frees the
// VectorState. Returns the chained driver's DD_CLOSE result (0 without an entry).
int32_t UnloadChainDriver(HGLOBAL vectorState);

// The chained setup handle of the drawing in progress (0 outside a drawing).
HGLOBAL ChainSetup();

// ---- The output stream (vector_output.cpp) -------------------------------------

// setup: in/out, the current SetupRecord with outputPath copied; status: in, may be
// null (gives a caller value of 0). Opens setup->outputStream on the write callback,
// a 1-byte movable memory block (setup->memoryOutput) or the output path, in this
// order. Returns 0, ERR_OPEN_MEMORY (21) when the memory block cannot be had,
// ERR_STREAM (303) when no stream was opened.
int32_t OpenVectorOutput(SetupRecord* setup, const StatusRecord* status);

// keep: in, true to commit what was written. Closes (keep) or abandons the stream;
// a memory block of a committed stream goes to status->picture[0] (unlocked, the
// host's from then on); without a status, or when the output is not kept or not
// closed cleanly, the block is freed. A file output that is not kept leaves no file
// and an existing destination unchanged. Returns 0, or ERR_STREAM (303) when a kept
// stream failed to close.
int32_t CloseVectorOutput(SetupRecord* setup, StatusRecord* status, bool keep);

} // namespace qv
