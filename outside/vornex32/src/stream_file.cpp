// stream_file.cpp: streams on files: reading an existing file, writing a file with a
// replace at close, deleting a file, over the platform's files (file_system.h).
//
// A write stream never touches its destination until it closes: the bytes go to a
// temporary file created exclusively in the destination's own folder (so that the
// final move stays on one file system and is atomic). A successful close flushes it
// to the disk and moves it over the destination; a failed stream, a failed close or
// an abort removes it, leaving an existing destination as it was.
//
// Decisions:
// - Paths take both '/' and '\' as separators (HostPath gives the platform's).
// - The destination is held by its canonical name, so that the file replaced is the
//   one the caller named and a later delete of the same file is recognised.
// - The export's output (a stream opened while a status context is open) commits
//   at the move: a stop requested before it abandons the output, a later one is
//   ignored. A failed flush or close of it tells the context the system's error.
// - Deleting the destination of an open write stream deletes the file and marks
//   the stream discarded: its close then removes its temporary file instead of
//   bringing the abandoned output back.
#include <cerrno>
#include <cstring>

#include "file_system.h"
#include "status.h"
#include "stream.h"

namespace vx {

bool HostPath(const char* path, char (&out)[kPathBytes]) {
    size_t n = path == nullptr ? 0 : std::strlen(path);
    if (n == 0 || n >= kPathBytes) {
        return false;
    }
    for (size_t i = 0; i <= n; ++i) {
        out[i] = path[i] == '/' || path[i] == '\\' ? kSeparator : path[i];
    }
    return true;
}

bool FileOpenRead(Stream& s, const char* path) {
    char host[kPathBytes];
    if (!HostPath(path, host)) {
        return false;
    }
    const int fd = OpenReadFile(host);
    if (fd < 0) {
        return false;
    }
    s.kind = Kind::kReadFile;
    s.fd = fd;
    return true;
}

int64_t FileReadEnd(const Stream& s) {
    const int64_t size = ReadFileSize(s.fd);
    return size > kMaxStreamBytes ? kMaxStreamBytes : size;
}

int32_t FileRead(Stream& s, void* buffer, uint32_t count) {
    auto* out = static_cast<unsigned char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const int64_t n =
            ReadFileAt(s.fd, out + done, count - static_cast<uint32_t>(done), s.pos + done);
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += n;
    }
    s.pos += done;
    return ToI32(done);
}

void FileCloseRead(Stream& s) {
    if (s.fd >= 0) {
        CloseReadFile(s.fd);
        s.fd = -1;
    }
}

bool FileOpenWrite(Stream& s, const char* path) {
    if (!Canonical(path, s.destination) || !OpenTemporary(s)) {
        return false;
    }
    s.kind = Kind::kWriteFile;
    return true;
}

uint32_t FileWrite(Stream& s, const unsigned char* bytes, uint32_t count) {
    if (s.filePos != s.pos) {
        // Past the end the file grows with zeros at the next write.
        if (!SeekTemporary(s.file, s.pos)) {
            return 0;
        }
        s.filePos = s.pos;
    }
    size_t n = std::fwrite(bytes, 1, count, s.file);
    s.filePos += static_cast<int64_t>(n);
    return static_cast<uint32_t>(n);
}

bool FileClose(Stream& s) {
    int error = s.failed ? 0 : SyncTemporary(s.file);
    bool ok = !s.failed && error == 0;
    const int closed = CloseTemporary(s.file);
    if (closed != 0 && ok) {
        ok = false;
        error = closed;
    }
    s.file = nullptr;
    if (!ok && !s.failed && s.exportOutput) {
        NoteOutputError(error != 0 ? error : EIO);
    }
    if (!ok || s.discarded) {
        RemoveFile(s.temporary);
        return ok;
    }
    Checkpoint("output-synced");
    // The commit point: a stop requested until the move abandons the output, one
    // that comes later is ignored (status_signal_*.cpp).
    const bool go = !s.exportOutput || BeginCommit();
    const bool moved = go && ReplaceDestination(s);
    if (s.exportOutput) {
        EndCommit(moved);
    }
    if (!moved) {
        RemoveFile(s.temporary);
        return false;
    }
    SyncReplacement(s);
    Checkpoint("output-committed");
    return true;
}

void FileAbandon(Stream& s) {
    if (s.file != nullptr) {
        std::fclose(s.file);
        s.file = nullptr;
    }
    RemoveFile(s.temporary);
}

void FileDelete(const char* path) {
    char canonical[kPathBytes];
    if (Canonical(path, canonical)) {
        for (size_t i = 0; i < TableCapacity(); ++i) {
            Stream* s = TableSlot(i);
            if (s != nullptr && s->kind == Kind::kWriteFile &&
                SamePath(s->destination, canonical)) {
                s->discarded = true;
            }
        }
    }
    char host[kPathBytes];
    if (HostPath(path, host)) {
        RemoveFile(host);
    }
}

} // namespace vx
