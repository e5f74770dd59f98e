/* debug.h: extensions of libw32.so that Win32 does not have: the memory debug
 * modes, the owner of a memory block, and the stand-in's configuration.
 *
 * Environment (the memory modes are read once, at the first use of global memory;
 * the rest at the first use and again after W32ReloadConfig):
 *   QORVU_MEMORY_MOVE=1   every movable block moves to a new address whenever its
 *                         lock count returns to 0 (and on every GlobalReAlloc that
 *                         may move it); the old memory is filled with 0xDD,
 *                         poisoned for the address sanitizer and freed later, so
 *                         a stale pointer faults under the sanitizers. Any value
 *                         but empty or "0" turns the mode on.
 *   QORVU_MEMORY_FAIL=N   the N-th allocation (GlobalAlloc or a growing
 *                         GlobalReAlloc) of the process fails, counted from 1.
 *   QORVU_WINDIR          the Windows directory (default $XDG_CONFIG_HOME/qorvu,
 *                         else ~/.config/qorvu); created with its parents on
 *                         first use.
 *   QORVU_DISPLAY         WIDTHxHEIGHT@DPI:BITS (default 1920x1080@96:32) or "none"
 *                         (no display). Width and height 1..65535, DPI 1..10000,
 *                         BITS 1, 4, 8, 15, 16, 24 or 32. A malformed value counts
 *                         as the default and is reported on standard error.
 *   QORVU_TEST_SIGNAL     POINT[:SIGNAL][@N], a test hook: the process raises
 *                         SIGNAL (INT, the default, TERM or KILL) the N-th time
 *                         (default the first) it passes the named point of a
 *                         file replacement (see
 *                         W32TestCheckpoint). For tests that must stop or kill a
 *                         process at the worst moment; unset, nothing happens.
 *   QORVU_DIALOG          the dialog front end, read at the first dialog:
 *                         "terminal" (the default: drawn with ncurses), "none" (no
 *                         user interface: dialogs fail) or "script:FILE" (user
 *                         actions from a script file); W32SetDialogFrontEnd in
 *                         w32/user.h overrides it, and the script language is
 *                         described there.
 *
 * The default printer: WIN.INI in the Windows directory, read at every use:
 *   [windows]
 *   DEVICE=name,driver,port   the default printer; no entry: no printer
 *   [name]                    the printer's metrics; no section: no printer
 *   LogPixelsX=300            dots per inch across (1..10000; default 300)
 *   LogPixelsY=300            dots per inch down (1..10000; default LogPixelsX)
 *   HorzRes=2400              printable width in dots (default 8 inches)
 *   VertRes=3150              printable height in dots (default 10.5 inches)
 *   BitsPixel=1               1, 4, 8, 15, 16, 24 or 32 (default 1)
 *   Planes=1                  1..8 (default 1)
 * A missing or out-of-range value takes its default.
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
/* The module that allocated a live global memory block: the module loaded with
 * LoadLibraryA (or the executable) whose code made the GlobalAlloc call, as long
 * as that module is still the one loaded there. 0 for a bad handle, for a block
 * allocated by a library that was not loaded with LoadLibraryA, and for one whose
 * module has been unloaded. GlobalReAlloc keeps a block's owner. */
W32_EXPORT HMODULE W32GlobalOwner(HGLOBAL mem);

/* Test hook (QORVU_TEST_SIGNAL, read at the first call): raises the configured
 * signal at the configured pass through the configured point. The points:
 *   "output-synced"     a file stream's temporary file is synced, not yet renamed
 *   "output-committed"  a file stream's output has replaced its destination
 *   "profile-synced"    a profile file's new contents are synced, not yet renamed
 *   "replace-synced"    ReplaceFileA: the replacement is synced, not yet renamed
 *   "replace-renamed"   ReplaceFileA: the replacement has taken the file's place
 * Does nothing for any other point or when the variable is unset. */
W32_EXPORT void W32TestCheckpoint(LPCSTR point);

/* Re-reads the configuration (environment, WIN.INI) after a test changed it. */
W32_EXPORT void W32ReloadConfig(void);
/* Polygon fills: 0 (the default) lets each fill take the cheaper of the plain scan
 * conversion (every row's crossings sorted) and the column sweep, which give the
 * same pixels; 1 always takes the plain one, 2 always the sweep (for tests that
 * compare the two; other values count as 0). Returns the previous setting. */
W32_EXPORT uint32_t W32SetPolygonFill(uint32_t choice);

#ifdef __cplusplus
}
#endif

#endif /* W32_DEBUG_H */
