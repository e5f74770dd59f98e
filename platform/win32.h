/* win32.h: the Win32 interface every module is written against.
 *
 * On Windows it is the platform's own <windows.h>; elsewhere it is the stand-in's
 * declarations (libw32.so), which follow the same names and documented behaviour.
 * Handles are opaque values in the modules: compared with 0 and passed on, never
 * used in arithmetic. The stand-in's extensions (w32/debug.h, w32/module_abi.h and
 * the dialog script functions) are not part of this header: code that needs them
 * lives in files of its own that only the stand-in build compiles.
 *
 * The few places where a fixed-layout record holds a handle as a 32-bit value, or
 * a message result carries one, convert with qv::HandleValue and qv::HandleFrom;
 * qv::ProcAddress gives GetProcAddress's result the entry point's real type.
 *
 * W32_EXPORT marks a module's exported functions. Under the stand-in it makes the
 * symbol visible (a linker version script then keeps the listed ones); on Windows
 * it is empty, because each module's module-definition file names its exports and
 * their ordinals.
 */
#ifndef QORVU_PLATFORM_WIN32_H
#define QORVU_PLATFORM_WIN32_H

#if defined(_WIN32)

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <commdlg.h> /* after <windows.h>, which it needs */
/* Empty 16-bit pointer qualifiers of <windef.h>; our code uses the words as names. */
#undef near
#undef far

#include <stddef.h>
#include <stdint.h>

#define W32_EXPORT
/* The format checks of printf-like functions: the compiler's runtime's printf
 * (C99 formats, __USE_MINGW_ANSI_STDIO), not the system's older one. */
#define QV_PRINTF_FORMAT __MINGW_PRINTF_FORMAT

#else

#include "w32/gdi.h"
#include "w32/user.h"
#include "w32/w32.h"

#define QV_PRINTF_FORMAT printf

#endif

#ifdef __cplusplus
#include <type_traits>

namespace qv {

/* handle: any handle; returns the 32-bit value a record stores for it (0 for none).
 * On 32-bit Windows a handle is a 32-bit pointer; under the stand-in it is the value. */
template <typename Handle>
inline uint32_t HandleValue(Handle handle) {
    if constexpr (std::is_pointer_v<Handle>) {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
    } else {
        return static_cast<uint32_t>(handle);
    }
}

/* value: a handle's record value or a message result that carries one; returns the
 * handle (none for 0). */
template <typename Handle>
inline Handle HandleFrom(uintptr_t value) {
    if constexpr (std::is_pointer_v<Handle>) {
        return reinterpret_cast<Handle>(value);
    } else {
        return static_cast<Handle>(value);
    }
}

/* module, name: as GetProcAddress; returns the entry point as Proc, null when it is
 * missing. The detour through void(*)(void) keeps the compilers' function-cast
 * warnings quiet for a cast that is exact by construction. */
template <typename Proc>
inline Proc ProcAddress(HMODULE module, LPCSTR name) {
    using Generic = void (*)(void);
    return reinterpret_cast<Proc>(reinterpret_cast<Generic>(GetProcAddress(module, name)));
}

} // namespace qv
#endif

#endif /* QORVU_PLATFORM_WIN32_H */
