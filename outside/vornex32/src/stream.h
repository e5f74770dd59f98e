// stream.h: the inside of a stream: its record, the handle table, and the
// operations of each target (file, host write callback, memory block).
//
// Every stream keeps its own position and length, limited to kMaxStreamBytes so
// that positions fit the 32-bit results of VxStreamSeek. A write stream that fails
// once (disk full, no memory, a short write) stays failed: later writes write
// nothing and its close reports the failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "vornex32/vornex32.h"

namespace vx {

constexpr int64_t kMaxStreamBytes = 0x7FFFFFFF; // positions fit the i32 of VxStreamSeek
constexpr size_t kPathBytes = 4096;             // PATH_MAX of the host system

enum class Kind : uint8_t {
    kReadFile,  // mode 0
    kWriteFile, // temporary file beside the destination, renamed over it at close
    kCallback,  // spooled in a movable block, delivered through writeProc at close
    kMemory,    // the caller's movable block, grown in place of the file
};

// A movable global block that the stream keeps locked while it writes into it.
// addressVar points at the variable that holds the block's locked address: the
// caller's variable for a memory target, ownAddress for a callback spool.
struct BlockBuffer {
    HGLOBAL block = 0;
    void** addressVar = nullptr;
    void* ownAddress = nullptr;
    size_t capacity = 0; // GlobalSize of the block
    uint32_t growBy = 0;
};

struct Stream {
    Kind kind = Kind::kReadFile;
    bool failed = false;
    bool discarded = false;    // the destination was deleted while the stream was open
    bool exportOutput = false; // opened for writing while a status context was open
    int64_t pos = 0;
    int64_t length = 0;
    int fd = -1;                       // read target
    FILE* file = nullptr;              // write target, on the temporary file
    int64_t filePos = 0;               // where file stands (a seek is needed when it is not pos)
    char destination[kPathBytes] = {}; // file target: the file that close replaces
    char temporary[kPathBytes] = {};   // file target: where the bytes go until then
    BlockBuffer buffer;                // callback and memory targets
    VxWriteProc writeProc = nullptr;
    uintptr_t target = 0;
};

// ---- stream_table.cpp: 32-bit handles for Stream records -----------------------
// Gives a new record a handle; returns it, or 0 when the table is full (the record
// stays the caller's).
VXSTREAM TableAdd(Stream* stream);
// The record of a live handle, or null for 0, stale and made-up handles.
Stream* TableFind(VXSTREAM handle);
// Frees the handle and hands its record to the caller (null when there is none), so
// that a handle is dead before its stream's last work (a host callback) runs.
Stream* TableTake(VXSTREAM handle);
// The live stream in slot index (0 .. TableCapacity() - 1), or null: for finding
// the streams on a deleted destination.
Stream* TableSlot(size_t index);
size_t TableCapacity();

// ---- stream_file.cpp ---------------------------------------------------------------
// Host spelling of a path: every '\' becomes '/' (Windows: every '/' becomes '\').
// False when it does not fit.
bool HostPath(const char* path, char (&out)[kPathBytes]);
bool FileOpenRead(Stream& s, const char* path);
bool FileOpenWrite(Stream& s, const char* path);
// Deletes path; a write stream whose destination it is will not replace it.
void FileDelete(const char* path);
int32_t FileRead(Stream& s, void* buffer, uint32_t count);
int64_t FileReadEnd(const Stream& s); // -1 when the size cannot be had
void FileCloseRead(Stream& s);
// Writes at s.pos (zero-filling a gap past the end); returns the bytes written.
uint32_t FileWrite(Stream& s, const unsigned char* bytes, uint32_t count);
bool FileClose(Stream& s);   // flush, sync, rename over the destination
void FileAbandon(Stream& s); // close and remove the temporary file

// ---- stream_memory.cpp: writes into a BlockBuffer -------------------------------
// Adopts the block whose locked address *addressVar holds (memory target).
bool MemoryOpen(Stream& s, void** addressVar, uint32_t growBy);
// Allocates a spool of its own (callback target).
bool SpoolOpen(Stream& s);
uint32_t BlockWrite(Stream& s, const unsigned char* bytes, uint32_t count);
// Memory target: makes the block exactly s.length bytes (at least 1), still locked.
bool MemoryClose(Stream& s);
// Callback target: unlocks and frees the spool.
void SpoolFree(Stream& s);

// ---- stream_callback.cpp -----------------------------------------------------------
// Hands the spooled bytes to writeProc in file order; false when it refused some.
bool CallbackDeliver(const Stream& s);

// ---- stream_api.cpp: shared by the stream and record-writer operations -----------
// The write stream of a handle, or null (also for a read stream).
Stream* FindWritable(VXSTREAM handle);
// Writes count bytes at the position, growing the file (zero-filled past the end).
// Returns count, or less when the stream failed (it is then marked failed).
uint32_t WriteBytes(Stream& s, const unsigned char* bytes, uint32_t count);

// ---- narrowing: values already range-checked against kMaxStreamBytes ---------------
inline int32_t ToI32(int64_t v) {
    return static_cast<int32_t>(v);
}
inline uint32_t ToU32(int64_t v) {
    return static_cast<uint32_t>(v);
}

} // namespace vx
