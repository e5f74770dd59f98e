/* scratch.h: extensions of libw32.so that Win32 does not have: scratch files, the
 * hidden temporary files that a writer fills before it renames them over the file
 * it replaces, named so that a later run can tell whose they are.
 *
 * Name: FOLDER/.qv-OWNER-HOST-PID-START-N.tmp
 *   OWNER  the writer's kind, 1 to 8 lower-case letters ("out" the support
 *          library's file streams, "ini" profile files, "save" and "copy" the
 *          host's saved and private profile files)
 *   HOST   8 hexadecimal digits identifying the running system and the process-id
 *          namespace (a hash of the boot id and the namespace), so that a file
 *          made on another machine, before a reboot or in another container is
 *          never taken for one of this system's processes
 *   PID    the creating process's id, in decimal
 *   START  that process's start time (clock ticks after boot, in decimal), so a
 *          process id reused by a later process does not keep the file alive
 *   N      a counter, in hexadecimal, that makes the name unique
 *
 * A scratch file is stale, and is removed by a sweep, only when all of this is
 * proven: the name has exactly this form, it is a regular file (not a link) owned
 * by the effective user, HOST is this system's, and the process PID has ended
 * (no such process, or one that started at another time). Anything else is left
 * alone, including every name of another form.
 */
#ifndef W32_SCRATCH_H
#define W32_SCRATCH_H

#include "w32/w32.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Creates a new scratch file exclusively (no link followed) in folder with the
 * given permission bits (less the umask) and returns its open, writable file
 * descriptor, its path in out (size bytes); -1 with errno set on failure
 * (ENAMETOOLONG when the path does not fit). The first creation in a folder by
 * this process sweeps that folder first (W32SweepScratchFiles).
 *   folder: an existing folder, '/' or '\' separated, without a trailing separator
 *   owner: 1 to 8 lower-case letters */
W32_EXPORT int W32CreateScratchFile(LPCSTR folder, LPCSTR owner, unsigned mode, LPSTR out,
                                    DWORD size);
/* Removes the stale scratch files of folder (see above); returns how many. */
W32_EXPORT UINT W32SweepScratchFiles(LPCSTR folder);

#ifdef __cplusplus
}
#endif

#endif /* W32_SCRATCH_H */
