// modules_symbols.cpp: GetProcAddress by name and by ordinal, FindModuleSymbol.
//
// An ordinal (a MAKEINTRESOURCEA value, below 0x10000) is looked up in the
// module's W32OrdinalTable (module_abi.h), which maps it to an export name; a
// module without the table has no ordinals. Only symbols the module defines
// itself are found, never those of a library it depends on.
#include <cstdint>

#include "module_table.h"
#include "modules_internal.h"
#include "w32/module_abi.h"

namespace w32 {

void* FindModuleSymbol(HMODULE module, const char* name) {
    void* library = ModuleLibrary(module);
    return library == nullptr ? nullptr : OwnSymbol(library, name);
}

namespace {

const char* OrdinalName(void* library, uintptr_t ordinal) {
    auto* table = static_cast<const W32OrdinalEntry*>(OwnSymbol(library, W32_ORDINALS_SYMBOL));
    for (size_t i = 0; table != nullptr && i < 0x10000 && table[i].ordinal != 0; ++i) {
        if (table[i].ordinal == ordinal) {
            return table[i].name;
        }
    }
    return nullptr;
}

} // namespace
} // namespace w32

extern "C" {

W32_EXPORT FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
    void* library = module == 0 ? nullptr : w32::ModuleLibrary(module);
    if (library == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (IS_INTRESOURCE(name)) {
        uintptr_t ordinal = reinterpret_cast<uintptr_t>(name);
        name = ordinal == 0 ? nullptr : w32::OrdinalName(library, ordinal);
    }
    void* address = name == nullptr ? nullptr : w32::OwnSymbol(library, name);
    if (address == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(address);
}

} // extern "C"
