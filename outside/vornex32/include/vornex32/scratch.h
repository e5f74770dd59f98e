/* scratch.h: VORNEX32.DLL's scratch files on Windows, the hidden temporary files
 * that a writer fills before it renames them over the file it replaces (the file
 * streams' output, the host's saved profile and standard-input copies), named so
 * that a later run can tell whose they are. On POSIX the stand-in has the same
 * files (w32/scratch.h); these two exist only in the Windows library.
 *
 * Name: FOLDER\.qv-OWNER-HOST-PID-START-N.tmp
 *   OWNER  the writer's kind, 1 to 8 lower-case letters ("out" the file streams,
 *          "save", "copy" and "stdin" the host's)
 *   HOST   8 hexadecimal digits, a hash (FNV-1a) of the computer's name, so that a
 *          file made by another computer in a shared folder is never taken for one
 *          of this computer's processes
 *   PID    the creating process's id, in decimal
 *   START  that process's creation time (the whole FILETIME, in decimal), so that
 *          a process id used again by a later process does not keep the file alive
 *   N      a counter, in hexadecimal, that makes the name unique
 *
 * A sweep removes a file only when all of this holds: the name has exactly this
 * form, it is a plain file (no folder, no reparse point), HOST is this computer's,
 * and the process has ended (OpenProcess finds no such process, or the process
 * with that id has exited or was created at another time). A process that cannot
 * be examined for another reason (access denied) keeps its files; every name of
 * another form is left alone.
 */
#ifndef VORNEX32_SCRATCH_H
#define VORNEX32_SCRATCH_H

#include "vornex32/vornex32.h"

#if defined(_WIN32)

#ifdef __cplusplus
extern "C" {
#endif

/* Creates a new scratch file exclusively in folder and returns it open for
 * writing (share mode none), its path in out (size bytes); INVALID_HANDLE_VALUE
 * with the last error set on failure (ERROR_INVALID_PARAMETER for a bad owner or
 * folder, ERROR_FILENAME_EXCED_RANGE when the path does not fit). The first
 * creation in a folder by this process sweeps that folder first.
 *   folder: an existing folder, '\' or '/' separated, a trailing separator allowed
 *   owner: 1 to 8 lower-case letters */
VX_EXPORT HANDLE VxCreateScratchFile(LPCSTR folder, LPCSTR owner, LPSTR out, DWORD size);
/* Removes the stale scratch files of folder (see above); returns how many. */
VX_EXPORT UINT VxSweepScratchFiles(LPCSTR folder);

#ifdef __cplusplus
}
#endif

#endif /* _WIN32 */

#endif /* VORNEX32_SCRATCH_H */
