// memory.h: scoped access to movable global memory blocks inside the colour code.
//
// A null handle is nothing: locking it gives a null address, unlocking and freeing
// it do nothing. Locks are held only for the duration of one function.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

namespace qv::color {

// Locks a block for the lifetime of the object.
class Locked {
  public:
    explicit Locked(HGLOBAL handle) : handle_(handle) {
        if (handle_ != 0) {
            data_ = static_cast<uint8_t*>(GlobalLock(handle_));
        }
    }
    ~Locked() {
        if (data_ != nullptr) {
            GlobalUnlock(handle_);
        }
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    uint8_t* get() const { return data_; }
    template <typename T>
    T* as() const {
        return reinterpret_cast<T*>(data_);
    }
    // Bytes of the block (0 for a null or discarded handle).
    size_t size() const { return data_ != nullptr ? GlobalSize(handle_) : 0; }

  private:
    HGLOBAL handle_ = 0;
    uint8_t* data_ = nullptr;
};

// A zero-filled movable block of `bytes` bytes, 0 when it cannot be had.
inline HGLOBAL AllocZeroed(size_t bytes) {
    return GlobalAlloc(GHND, bytes);
}

// Frees a block and clears the caller's handle; a null handle is nothing.
inline void FreeBlock(HGLOBAL* handle) {
    if (*handle != 0) {
        GlobalFree(*handle);
        *handle = 0;
    }
}

// Owns a block until released to a caller.
class Owned {
  public:
    explicit Owned(HGLOBAL handle = 0) : handle_(handle) {}
    ~Owned() { FreeBlock(&handle_); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    HGLOBAL get() const { return handle_; }
    HGLOBAL release() {
        HGLOBAL h = handle_;
        handle_ = 0;
        return h;
    }
    void reset(HGLOBAL handle) {
        FreeBlock(&handle_);
        handle_ = handle;
    }

  private:
    HGLOBAL handle_ = 0;
};

} // namespace qv::color
