// driver_link.h: the import filter's side of the driver protocol and of the status
// context: the handshake, the 32-bit entry's messages, command records built field
// by field, error reports and progress.
//
// A DriverLink lives on ImportFile's stack for one import. Failures are reported
// once, through the StatusRecord's callback as the message (1, code, 0, 0, 0, detail);
// the first reported code becomes the export's result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/driver_protocol.h"
#include "platform/status_record.h"
#include "platform/win32.h"

namespace dasko {

struct DriverLink {
    qv::StatusRecord* status; // the export's StatusRecord (not null)
    qv::DriverEntry entry;    // the 32-bit entry from the handshake; null before
    bool open;                // between a successful DD_OPEN and DD_CLOSE
    int32_t reported;         // the first code reported through this link, 0 before
};

// Asks the StatusRecord's handshake entry for the 32-bit entry (DD_GETVERSION first).
// Returns false when the handshake entry is missing or hands back none.
bool Handshake(DriverLink& link);

// DD_OPEN with `record`; marks the link open on a 0 result. Returns the result.
int32_t OpenDriver(DriverLink& link, qv::DriverOpenRecord& record);

// DD_COMMAND with a record of at least 16 bytes (opcode at 0 is set here, the length
// word at 4 to `length`). Returns the driver's result.
int32_t SendCommand(DriverLink& link, uint8_t* record, uint32_t opcode, uint32_t length = 0);

// DD_CLOSE when the link is open; the result is returned (the file is written then).
int32_t CloseDriver(DriverLink& link);

// Reports `code` (nonzero) with a detail text (may be null) through the status
// context, once per import: later reports are dropped. Returns code.
int32_t Report(DriverLink& link, int32_t code, const char* detail);

// out = "first: second" (or first alone when second is empty), cut to 259 characters.
void JoinDetail(char (&out)[MAX_PATH], const char* first, const char* second);

// Progress of the reading, `percent` 0..100, as the poll-and-progress message
// (0, 0, 0, percent, 0, 0). A nonzero answer is confirmed with (2, 61, ..., ten zero
// u32), as the drivers do; returns true when the export is to stop.
bool ProgressSaysStop(const DriverLink& link, uint32_t percent);

// Stores a field of a command record at a byte offset (unaligned, little-endian as
// the host).
template <typename T>
void Put(uint8_t* record, size_t offset, const T& value) {
    std::memcpy(record + offset, &value, sizeof value);
}

} // namespace dasko
