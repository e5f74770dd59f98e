// memory_limit.cpp: the memory budget of an export (VxSetMemoryLimit, VxMemoryLimit):
// set by the host, read by the import filter's readers before they allocate.
#include "vornex32/vornex32.h"

namespace {

uint64_t g_memoryLimit = VX_DEFAULT_MEMORY_LIMIT;

} // namespace

extern "C" {

VX_EXPORT void VxSetMemoryLimit(uint64_t bytes) {
    g_memoryLimit = bytes != 0 ? bytes : VX_DEFAULT_MEMORY_LIMIT;
}

VX_EXPORT uint64_t VxMemoryLimit(void) {
    return g_memoryLimit;
}

} // extern "C"
