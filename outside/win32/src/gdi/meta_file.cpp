// meta_file.cpp: metafile handles and files: GetMetaFileA, CopyMetaFileA,
// DeleteMetaFile, GetMetaFileBitsEx, SetMetaFileBitsEx.
//
// A metafile handle holds the metafile's bytes (header and records) in memory.
// Reading accepts the 22-byte placeable header in front (its key 0x9AC6CDD7 is
// checked, its bounds are not needed for playing) and requires a metafile
// header of type 1 or 2 with a header size of 9 words; the size fields of the
// header are not trusted: playback is bounded by the bytes actually present.
// Files larger than kMaxMetafileBytes are refused.
#include "gdi/meta_file.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace w32::gdi {
namespace {

void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v & 0xFFFFu);
    Put16(p + 2, v >> 16);
}

uint32_t Get16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8);
}
uint32_t Get32(const uint8_t* p) {
    return Get16(p) | Get16(p + 2) << 16;
}

bool ReadWholeFile(const char* path, std::vector<uint8_t>& out) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size >= 0 && static_cast<unsigned long>(size) <= kMaxMetafileBytes &&
         std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        out.resize(static_cast<size_t>(size)); // bounded by kMaxMetafileBytes
        ok = std::fread(out.data(), 1, out.size(), f) == out.size();
    }
    std::fclose(f);
    return ok;
}

HMETAFILE NewMetafile(std::vector<uint8_t> bytes, uint16_t type) {
    Put16(bytes.data(), type);
    Metafile mf;
    mf.bytes = std::move(bytes);
    return Insert(std::move(mf));
}

} // namespace

std::vector<uint8_t> BuildMetafile(uint16_t type, const std::vector<uint8_t>& records,
                                   uint32_t objects, uint32_t maxRecordWords) {
    std::vector<uint8_t> out(kMetaHeaderSize + records.size());
    Put16(&out[0], type);
    Put16(&out[2], 9);
    Put16(&out[4], 0x300);
    Put32(&out[6], static_cast<uint32_t>((kMetaHeaderSize + records.size()) / 2));
    Put16(&out[10], objects);
    Put32(&out[12], maxRecordWords);
    Put16(&out[16], 0);
    if (!records.empty())
        std::memcpy(out.data() + kMetaHeaderSize, records.data(), records.size());
    return out;
}

bool WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
    const std::string tmp = path + ".tmp" + std::to_string(getpid());
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (std::fclose(f) == 0) && ok;
    if (ok)
        ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok)
        std::remove(tmp.c_str());
    return ok;
}

bool ParseMetafile(std::span<const uint8_t> file, std::vector<uint8_t>& out) {
    if (file.size() >= 4 && Get32(file.data()) == kPlaceableKey) {
        if (file.size() < kPlaceableSize)
            return false;
        file = file.subspan(kPlaceableSize);
    }
    if (file.size() < kMetaHeaderSize || file.size() > kMaxMetafileBytes)
        return false;
    const uint32_t type = Get16(file.data()), headerWords = Get16(file.data() + 2);
    if ((type != 1 && type != 2) || headerWords != 9)
        return false;
    out.assign(file.begin(), file.end());
    return true;
}

} // namespace w32::gdi

using namespace w32::gdi;

extern "C" {

W32_EXPORT HMETAFILE WINAPI GetMetaFileA(LPCSTR path) {
    std::vector<uint8_t> file, mf;
    if (!path || !ReadWholeFile(path, file)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    if (!ParseMetafile(file, mf)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return NewMetafile(std::move(mf), 2);
}

// path 0: a memory copy; else the metafile is written to path and the handle is
// a disk metafile of that file.
W32_EXPORT HMETAFILE WINAPI CopyMetaFileA(HMETAFILE src, LPCSTR path) {
    const Metafile* mf = Get<Metafile>(src);
    if (!mf) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::vector<uint8_t> bytes = mf->bytes;
    if (path) {
        Put16(bytes.data(), 2);
        if (!WriteWholeFile(path, bytes)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    return NewMetafile(std::move(bytes), path ? 2 : 1);
}

// The handle goes; a disk metafile's file stays, as in Win32.
W32_EXPORT BOOL WINAPI DeleteMetaFile(HMETAFILE mf) {
    if (!Get<Metafile>(mf)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return Remove(mf) ? TRUE : FALSE;
}

// Copies up to size bytes of the metafile into out; returns the metafile's size
// (out 0: the size only), or 0.
W32_EXPORT UINT WINAPI GetMetaFileBitsEx(HMETAFILE h, UINT size, LPVOID out) {
    const Metafile* mf = Get<Metafile>(h);
    if (!mf) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const auto n = static_cast<UINT>(mf->bytes.size());
    if (!out)
        return n;
    if (size < n) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, mf->bytes.data(), n);
    return n;
}

// A memory metafile from size bytes (with or without a placeable header).
W32_EXPORT HMETAFILE WINAPI SetMetaFileBitsEx(UINT size, const BYTE* data) {
    std::vector<uint8_t> mf;
    if (!data || !ParseMetafile({data, size}, mf)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return NewMetafile(std::move(mf), 1);
}

} // extern "C"
