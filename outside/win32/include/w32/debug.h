/* debug.h: extensions of libw32.so that Win32 does not have: the memory debug
 * modes and the stand-in's configuration.
 *
 * Environment (read once, at the first use):
 *   QORVU_MEMORY_MOVE=1   every block moves to a new address whenever its lock
 *                         count returns to 0; the old address is poisoned and freed,
 *                         so a stale pointer faults under the sanitizers.
 *   QORVU_MEMORY_FAIL=N   the N-th allocation (GlobalAlloc or a growing
 *                         GlobalReAlloc) of the process fails, counted from 1.
 *   QORVU_WINDIR          the Windows directory (default $XDG_CONFIG_HOME/qorvu,
 *                         else ~/.config/qorvu).
 *   QORVU_DISPLAY         WIDTHxHEIGHT@DPI:BITS (default 1920x1080@96:32) or "none".
 */
#ifndef W32_DEBUG_H
#define W32_DEBUG_H

#include "w32/w32.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Fault injection: the n-th allocation from now fails (counted from 1); 0 turns it off.
 * Returns the previous setting. */
W32_EXPORT uint32_t W32SetAllocFailure(uint32_t n);
/* Number of allocations made so far (successful or not) since the process began. */
W32_EXPORT uint32_t W32AllocCount(void);
/* Turns the move-on-unlock mode on (1) or off (0); returns the previous mode. */
W32_EXPORT uint32_t W32SetMoveOnUnlock(uint32_t on);
/* Number of live global memory blocks: for leak checks in tests. */
W32_EXPORT uint32_t W32LiveBlocks(void);

/* Re-reads the configuration (environment, WIN.INI) after a test changed it. */
W32_EXPORT void W32ReloadConfig(void);

#ifdef __cplusplus
}
#endif

#endif /* W32_DEBUG_H */
