// resources_version.cpp: GetFileVersionInfoSizeA, GetFileVersionInfoA and
// VerQueryValueA over the version block of resource_format.h.
//
// A module file's version block is found through its W32Resources symbol: from
// the module table when the file is loaded already, else by opening the file
// with dlopen (RTLD_LAZY | RTLD_LOCAL, DllMain is not called) only long enough to
// copy the block. Names without a folder are searched as LoadLibraryA does.
//
// VerQueryValueA walks the tree by the '\'-separated keys of its sub-block,
// compared ignoring ASCII case; "\" is the root (VS_FIXEDFILEINFO). Its length
// is the value's size in bytes: 52 for the root, 4 per translation, and for a
// string value its characters including the NUL. Every node is checked against
// its parent's bounds, so a damaged block is "not found", never an over-read.
// A copy truncated by a short GetFileVersionInfoA buffer has its root length
// cut to the bytes copied, so queries stay inside the caller's buffer.
#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include "module_table.h"
#include "modules_internal.h"
#include "resource_dialog.h"
#include "resource_format.h"
#include "w32/module_abi.h"

namespace w32 {
namespace {

constexpr DWORD kErrorResourceTypeNotFound = 1813;

uint32_t Get16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8);
}

// The version block of the blob of a W32Resources symbol, copied into out.
bool CopyVersion(const void* symbol, std::vector<uint8_t>& out) {
    auto* resources = static_cast<const W32ResourceBlob*>(symbol);
    res::Blob blob;
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (resources == nullptr || !res::OpenBlob(resources->data, resources->size, blob) ||
        !res::VersionBlock(blob, data, size)) {
        return false;
    }
    out.assign(data, data + size); // bounded by the blob's checked size
    return true;
}

// The version block of the module file named path; sets the last error on failure.
bool FileVersion(LPCSTR path, std::vector<uint8_t>& out) {
    out.clear();
    if (path == nullptr || *path == '\0') {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    if (HMODULE loaded = ModuleByName(path)) {
        if (CopyVersion(FindModuleSymbol(loaded, W32_RESOURCES_SYMBOL), out)) {
            return true;
        }
        SetLastError(kErrorResourceTypeNotFound);
        return false;
    }
    std::string file = ModuleFileName(path);
    std::string found;
    if (file.empty() || !FindModuleFile(file, found)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    void* library = dlopen(found.c_str(), RTLD_LAZY | RTLD_LOCAL);
    bool ok = library != nullptr && CopyVersion(OwnSymbol(library, W32_RESOURCES_SYMBOL), out);
    if (library != nullptr) {
        dlclose(library);
    }
    if (!ok) {
        SetLastError(kErrorResourceTypeNotFound);
    }
    return ok;
}

struct Node {
    size_t start = 0, end = 0; // [start, end) within the block
    size_t value = 0, valueLength = 0;
    size_t children = 0; // offset of the first child
    const char* key = nullptr;
};

size_t Align4(size_t offset) {
    return (offset + 3) & ~size_t{3};
}

// The node at start, inside [start, limit).
bool ReadNode(const uint8_t* block, size_t start, size_t limit, Node& node) {
    if (start + 4 > limit) {
        return false;
    }
    size_t length = Get16(block + start);
    if (length < 5 || length > limit - start) {
        return false;
    }
    node.start = start;
    node.end = start + length;
    node.key = reinterpret_cast<const char*>(block + start + 4);
    const void* nul = std::memchr(block + start + 4, 0, node.end - start - 4);
    if (nul == nullptr) {
        return false;
    }
    size_t keyEnd = static_cast<size_t>(static_cast<const uint8_t*>(nul) - block) + 1;
    node.valueLength = Get16(block + start + 2);
    node.value = Align4(keyEnd);
    if (node.valueLength == 0) {
        node.value = node.value < node.end ? node.value : node.end;
    } else if (node.value > node.end || node.valueLength > node.end - node.value) {
        return false;
    }
    node.children = Align4(node.value + node.valueLength);
    return true;
}

bool SameKey(const char* a, const char* b, size_t bLength) {
    for (size_t i = 0; i < bLength; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x == 0 || (x >= 'a' && x <= 'z' ? x - 32 : x) != (y >= 'a' && y <= 'z' ? y - 32 : y)) {
            return false;
        }
    }
    return a[bLength] == '\0';
}

} // namespace
} // namespace w32

extern "C" {

W32_EXPORT DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR path, DWORD* handle) {
    if (handle != nullptr) {
        *handle = 0;
    }
    try {
        std::vector<uint8_t> block;
        return w32::FileVersion(path, block) ? static_cast<DWORD>(block.size()) : 0;
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

W32_EXPORT BOOL WINAPI GetFileVersionInfoA(LPCSTR path, DWORD handle, DWORD size, LPVOID out) {
    (void)handle;
    if (out == nullptr || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    try {
        std::vector<uint8_t> block;
        if (!w32::FileVersion(path, block)) {
            return FALSE;
        }
        size_t n = block.size() < size ? block.size() : size;
        std::memcpy(out, block.data(), n);
        if (n < block.size() && n >= 2) {
            auto* bytes = static_cast<uint8_t*>(out);
            bytes[0] = static_cast<uint8_t>(n);
            bytes[1] = static_cast<uint8_t>(n >> 8);
        }
        return TRUE;
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

W32_EXPORT BOOL WINAPI VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* out, UINT* len) {
    if (out != nullptr) {
        *out = nullptr;
    }
    if (len != nullptr) {
        *len = 0;
    }
    if (block == nullptr || subBlock == nullptr || out == nullptr) {
        return FALSE;
    }
    auto* bytes = static_cast<const uint8_t*>(block);
    w32::Node node;
    if (!w32::ReadNode(bytes, 0, w32::Get16(bytes), node) ||
        std::strcmp(node.key, w32::resfmt::kVersionRootKey) != 0) {
        return FALSE;
    }
    const char* p = subBlock;
    for (;;) {
        while (*p == '\\') {
            ++p;
        }
        if (*p == '\0') {
            break;
        }
        size_t length = std::strcspn(p, "\\");
        bool found = false;
        w32::Node child;
        for (size_t at = node.children; at < node.end; at = w32::Align4(child.end)) {
            if (!w32::ReadNode(bytes, at, node.end, child)) {
                return FALSE;
            }
            if (w32::SameKey(child.key, p, length)) {
                found = true;
                break;
            }
        }
        if (!found) {
            return FALSE;
        }
        node = child;
        p += length;
    }
    *out = const_cast<uint8_t*>(bytes + node.value);
    if (len != nullptr) {
        *len = static_cast<UINT>(node.valueLength);
    }
    return TRUE;
}

} // extern "C"
