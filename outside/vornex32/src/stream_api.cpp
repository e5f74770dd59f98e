// stream_api.cpp: VxStreamOpen, VxStreamClose, VxStreamAbort, VxStreamRead,
// VxStreamSeek, VxStreamWrite: the handle checks and the choice of target.
//
// Target order for a write stream: a StreamTarget with writeProc writes through
// the host callback (a path is then only passed along); otherwise a path names a
// file; otherwise the StreamTarget's target is the variable of a memory block.
// Reads are from files only. Every operation takes any handle, including 0 and
// stale ones, and fails cleanly for those. No exception leaves these functions.
#include <cerrno>
#include <new>

#include "status.h"
#include "stream.h"

namespace vx {
namespace {

// Releases what an open stream holds without delivering anything: the abort path.
void Discard(Stream& s) {
    switch (s.kind) {
    case Kind::kReadFile:
        FileCloseRead(s);
        break;
    case Kind::kWriteFile:
        FileAbandon(s);
        break;
    case Kind::kCallback:
        SpoolFree(s);
        break;
    case Kind::kMemory:
        break; // the block stays the caller's, with what was written so far
    }
}

// The commit point of a callback or memory output: once delivery begins the host
// has the bytes, so a stop request must come before it. True when the output may
// be delivered; for the export's output a stop requested until now refuses it.
bool Commit(const Stream& s) {
    if (!s.exportOutput) {
        return true;
    }
    const bool go = BeginCommit();
    EndCommit(go);
    return go;
}

bool OpenWrite(Stream& s, const char* path, const StreamTarget* target) {
    if (target != nullptr && target->writeProc != nullptr) {
        s.writeProc = target->writeProc;
        s.target = target->target;
        return SpoolOpen(s);
    }
    if (path != nullptr && *path != '\0') {
        return FileOpenWrite(s, path);
    }
    if (target != nullptr) {
        return MemoryOpen(s, reinterpret_cast<void**>(target->target), target->growBy);
    }
    return false;
}

VXSTREAM Open(const char* path, const StreamTarget* target, uint32_t mode) {
    if (mode == VX_OPEN_DELETE) {
        if (path != nullptr && *path != '\0') {
            FileDelete(path);
        }
        return 0;
    }
    if (mode != VX_OPEN_READ && mode != VX_OPEN_WRITE) {
        return 0;
    }
    auto* s = new (std::nothrow) Stream; // one fixed-size record per open stream
    if (s == nullptr) {
        return 0;
    }
    s->exportOutput = mode == VX_OPEN_WRITE && ContextOpen();
    bool opened = mode == VX_OPEN_READ ? target == nullptr && FileOpenRead(*s, path)
                                       : OpenWrite(*s, path, target);
    if (!opened) {
        delete s;
        return 0;
    }
    VXSTREAM handle = TableAdd(s);
    if (handle == 0) {
        Discard(*s);
        delete s;
    }
    return handle;
}

int32_t Close(VXSTREAM handle) {
    Stream* s = TableTake(handle);
    if (s == nullptr) {
        return -1;
    }
    bool ok = false;
    switch (s->kind) {
    case Kind::kReadFile:
        FileCloseRead(*s);
        ok = true;
        break;
    case Kind::kWriteFile:
        ok = FileClose(*s);
        break;
    case Kind::kCallback:
        try {
            ok = !s->failed && Commit(*s) && CallbackDeliver(*s);
        } catch (...) {
            ok = false; // the host's callback threw: the delivery is incomplete
        }
        SpoolFree(*s);
        break;
    case Kind::kMemory:
        ok = !s->failed && Commit(*s) && MemoryClose(*s);
        break;
    }
    delete s;
    return ok ? 0 : 1;
}

int32_t Seek(VXSTREAM handle, int32_t offset, int32_t origin) {
    Stream* s = TableFind(handle);
    if (s == nullptr) {
        return -1;
    }
    int64_t base = 0;
    switch (origin) {
    case VX_SEEK_SET:
        break;
    case VX_SEEK_CUR:
        base = s->pos;
        break;
    case VX_SEEK_END:
        base = s->kind == Kind::kReadFile ? FileReadEnd(*s) : s->length;
        if (base < 0) {
            return -1;
        }
        break;
    default:
        return -1;
    }
    int64_t target = base + offset;
    if (target < 0 || target > kMaxStreamBytes) {
        return -1; // the position stays where it was
    }
    s->pos = target;
    return ToI32(target);
}

} // namespace

Stream* FindWritable(VXSTREAM handle) {
    Stream* s = TableFind(handle);
    return s == nullptr || s->kind == Kind::kReadFile ? nullptr : s;
}

uint32_t WriteBytes(Stream& s, const unsigned char* bytes, uint32_t count) {
    if (s.failed || count == 0) {
        return 0;
    }
    if (bytes == nullptr || s.pos + count > kMaxStreamBytes) {
        s.failed = true;
        if (bytes != nullptr && s.exportOutput && s.kind == Kind::kWriteFile) {
            NoteOutputError(EFBIG);
        }
        return 0;
    }
    uint32_t written =
        s.kind == Kind::kWriteFile ? FileWrite(s, bytes, count) : BlockWrite(s, bytes, count);
    s.pos += written;
    if (s.pos > s.length) {
        s.length = s.pos;
    }
    if (written != count) {
        s.failed = true;
        if (s.exportOutput && s.kind == Kind::kWriteFile) {
            NoteOutputError(errno != 0 ? errno : EIO);
        }
    }
    return written;
}

} // namespace vx

extern "C" {

VX_EXPORT VXSTREAM VxStreamOpen(LPCSTR path, const StreamTarget* target, uint32_t mode) {
    try {
        return vx::Open(path, target, mode);
    } catch (...) {
        return 0;
    }
}

VX_EXPORT int32_t VxStreamClose(VXSTREAM stream) {
    try {
        return vx::Close(stream);
    } catch (...) {
        return 1;
    }
}

VX_EXPORT int32_t VxStreamAbort(VXSTREAM stream, LPCSTR /*path: never touched*/) {
    vx::Stream* s = vx::TableTake(stream);
    if (s == nullptr) {
        return -1;
    }
    vx::Discard(*s);
    delete s;
    return 0;
}

VX_EXPORT int32_t VxStreamRead(VXSTREAM stream, void* buffer, uint32_t count) {
    vx::Stream* s = vx::TableFind(stream);
    if (s == nullptr || s->kind != vx::Kind::kReadFile || (buffer == nullptr && count > 0)) {
        return -1;
    }
    int64_t room = vx::kMaxStreamBytes - s->pos; // positions and the result stay i32
    if (count > room) {
        count = vx::ToU32(room);
    }
    return vx::FileRead(*s, buffer, count);
}

VX_EXPORT int32_t VxStreamSeek(VXSTREAM stream, int32_t offset, int32_t origin) {
    return vx::Seek(stream, offset, origin);
}

VX_EXPORT int32_t VxStreamWrite(VXSTREAM stream, const void* bytes, uint32_t count) {
    vx::Stream* s = vx::FindWritable(stream);
    if (s == nullptr) {
        return 0;
    }
    return static_cast<int32_t>(
        vx::WriteBytes(*s, static_cast<const unsigned char*>(bytes), count));
}

} // extern "C"
