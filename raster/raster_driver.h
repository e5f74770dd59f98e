// raster_driver.h: the raster driver: open and close of a drawing, the opcode table
// with its state gate, the error log, the reply buffer, the abort poll, the output
// stream, and the command handlers of the picture setup and the image.
//
// The driver keeps one RasterState (raster_state.h) between DD_OPEN and DD_CLOSE and
// the setup that DD_OPEN locked. Every handler takes the address of a CommandRecord
// (platform/driver_protocol.h) and records a failure with RecordError; the router
// returns the RasterState's lastError.
#pragma once

#include <cstdint>

#include "bmp/bmp_job.h"
#include "platform/driver_protocol.h"
#include "raster/raster_state.h"

namespace qv {

struct SetupRecord;

// ---- Open and close (raster_open.cpp) -----------------------------------------

// record: in/out, the DD_OPEN record (may be null). Ends a drawing that was never
// closed, then allocates a new RasterState, locks the setup as the current one,
// points its statusRecord at the record's status, allocates the reply buffer and
// fills the DriverInfoTable. Returns 0; ERR_MEMORY (300) when memory cannot be had
// or the output path has 260 characters or more; ERR_SETUP (22) when the setup
// cannot be locked. On failure nothing stays allocated or locked.
int32_t RasterOpen(DriverOpenRecord* record);

// Closes the output unless the state is 1 (with the abort poll), frees the image,
// the reply buffer and the RasterState, clears the setup's statusRecord and unlocks
// it. Always 0; an error recorded on the way does not reach the caller.
int32_t RasterClose();

// The setup that the open drawing locked; 0 outside a drawing.
HGLOBAL RasterSetup();

// The record of the setup that the open drawing locked; null outside a drawing.
SetupRecord* RasterRecord();

// The encoder job of the open drawing, filled from its setup at DD_OPEN and stored
// back into it at DD_CLOSE; null outside a drawing.
BmpJob* RasterJob();

// ---- The opcode table (opcode_table.cpp) ---------------------------------------

inline constexpr uint32_t kRasterOpcodeRows = 74;
extern const OpcodeRow kRasterOpcodes[kRasterOpcodeRows];

// opcode: in. The handler of the first row with that opcode when its mask shares a
// bit with the current state; else the shared handler that does nothing.
CommandHandler FindRasterHandler(uint32_t opcode);

// The shared handler that does nothing.
void RasterNoOp(uint8_t* record);

// ---- Errors, replies, abort (raster_errors.cpp) --------------------------------

// code: in. Records it in the error log and as lastError; returns it. Nothing
// without a RasterState.
int16_t RecordError(int16_t code);

// bytes: in, count of them. Appends to the reply buffer, cut to the space left.
void AppendReply(const void* bytes, uint32_t count);

// Asks the status callback whether to stop: 0, or ERR_ABORTED (901, also recorded).
int32_t PollAbort();

void OpGetErrors(uint8_t* record);
void OpClearErrors(uint8_t* record);

// ---- The output stream (raster_output.cpp) -------------------------------------

void OpOpenOutput(uint8_t* record);
void OpCloseOutput(uint8_t* record);

// Closes the output as OP_CLOSE_OUTPUT does (state 1, abort poll, close or abort).
void CloseRasterOutput();

// Ends the output without writing anything (no poll): a file's destination stays as
// it was, a memory block is freed.
void AbandonRasterOutput();

// code: in, nonzero. Remembers that the open output lost its picture: its close then
// abandons the stream (no file, the destination untouched) and records code again.
void MarkOutputFailed(int16_t code);

// Forgets the output of an earlier drawing (its memory block, its failure).
void ResetRasterOutput();

// ---- Picture setup and palette (picture_setup.cpp) -----------------------------

void OpSetExtent(uint8_t* record);
void OpSetColor(uint8_t* record);
void OpSetArea(uint8_t* record);
void OpSetUnits(uint8_t* record);
void OpGetExtent(uint8_t* record);
void OpGetArea(uint8_t* record);
void OpSetPalette(uint8_t* record);

// count: entries (signed; none when below 1); entries: in/out, count x 3 bytes;
// mode: 0 normal, 1 inverse, 2 inverse grays only, 3 gray, 4 inverse gray; any other
// value leaves the entries unchanged. Gray is (3 b0 + 6 b1 + b2) / 10, truncated.
void TranslateColors(int32_t count, uint8_t* entries, uint32_t mode);

// ---- Image commands (image_commands.cpp) ---------------------------------------

void OpImageControl(uint8_t* record);
void OpImageBand(uint8_t* record);

// Frees the image buffer of the state, if any.
void FreeRasterImage(RasterState* rs);

} // namespace qv
