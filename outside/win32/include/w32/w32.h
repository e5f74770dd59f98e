/* w32.h: the Win32 subset that qorvu's modules call, as provided by libw32.so.
 *
 * These are our own declarations, written from the documented behaviour of
 * each function. Handles of every kind are 32-bit values, 0 meaning none.
 * Strings are char, paths at most 259 characters plus a NUL (MAX_PATH).
 *
 * Kernel: movable global memory, private profile files, modules, temporary
 * files, file search, the Windows directory.  User: string and version
 * resources, wsprintfA, the active window; dialogs, controls and message boxes:
 * see w32/user.h.  GDI: see w32/gdi.h.
 * Stand-in extensions (debug modes, configuration): see w32/debug.h.
 */
#ifndef W32_W32_H
#define W32_W32_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Calling conventions: callee-cleans on 32-bit x86, empty elsewhere. */
#if defined(__i386__)
#define WINAPI __attribute__((stdcall))
#define CDECL __attribute__((cdecl))
#else
#define WINAPI
#define CDECL
#endif
#define CALLBACK WINAPI

#define W32_EXPORT __attribute__((visibility("default")))

typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t INT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef int32_t HFILE;

/* Handles: 32-bit values of distinct kinds; 0 is none. */
typedef uint32_t HANDLE;
typedef uint32_t HGLOBAL;
typedef uint32_t HMODULE;
typedef uint32_t HINSTANCE;
typedef uint32_t HWND;
typedef uint32_t HDC;
typedef uint32_t HGDIOBJ;
typedef uint32_t HRSRC;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

#define MAX_PATH 260

/* ---- Global memory ---------------------------------------------------- */
#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GMEM_MODIFY 0x0080u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GMEM_LOCKCOUNT 0x00FFu
#define GMEM_DISCARDED 0x4000u
#define GMEM_INVALID_HANDLE 0x8000u

/* Every block, fixed or movable, is a handle; GlobalLock gives its address. A block
 * of 0 bytes is a discarded block (GlobalLock returns null, GMEM_DISCARDED). Fixed
 * blocks have no lock count: GlobalUnlock returns TRUE for them. A block moves only
 * in GlobalReAlloc when it is an unlocked movable block or GMEM_MOVEABLE is passed
 * (and, in the debug move mode of w32/debug.h, on its last GlobalUnlock). Sizes
 * above 4 GiB - 1 fail with ERROR_NOT_ENOUGH_MEMORY. Stale handles fail with
 * ERROR_INVALID_HANDLE. GlobalFree frees locked blocks too. */
W32_EXPORT HGLOBAL WINAPI GlobalAlloc(UINT flags, size_t bytes);
W32_EXPORT HGLOBAL WINAPI GlobalReAlloc(HGLOBAL mem, size_t bytes, UINT flags);
W32_EXPORT HGLOBAL WINAPI GlobalFree(HGLOBAL mem); /* 0 on success, else mem */
W32_EXPORT LPVOID WINAPI GlobalLock(HGLOBAL mem);
W32_EXPORT BOOL WINAPI GlobalUnlock(HGLOBAL mem); /* TRUE while still locked */
W32_EXPORT size_t WINAPI GlobalSize(HGLOBAL mem);
W32_EXPORT HGLOBAL WINAPI GlobalHandle(LPCVOID locked);
W32_EXPORT UINT WINAPI GlobalFlags(HGLOBAL mem); /* lock count in the low byte */

/* ---- Errors ------------------------------------------------------------ */
#define ERROR_SUCCESS 0u
#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_ACCESS_DENIED 5u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_INSUFFICIENT_BUFFER 122u
#define ERROR_MOD_NOT_FOUND 126u
#define ERROR_PROC_NOT_FOUND 127u
#define ERROR_DISK_FULL 112u
#define ERROR_PATH_NOT_FOUND 3u
#define ERROR_FILE_EXISTS 80u
#define ERROR_DISCARDED 157u
#define ERROR_NOT_LOCKED 158u
#define ERROR_BUFFER_OVERFLOW 111u
#define ERROR_FILENAME_EXCED_RANGE 206u
#define ERROR_DIRECTORY 267u
#define ERROR_BAD_EXE_FORMAT 193u
#define ERROR_DLL_INIT_FAILED 1114u
#define ERROR_UNABLE_TO_MOVE_REPLACEMENT 1176u
W32_EXPORT DWORD WINAPI GetLastError(void);
W32_EXPORT void WINAPI SetLastError(DWORD code);

/* ---- Private profile (INI) files ------------------------------------- */
W32_EXPORT DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR deflt,
                                                 LPSTR out, DWORD size, LPCSTR file);
W32_EXPORT UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT deflt, LPCSTR file);
W32_EXPORT BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value,
                                                  LPCSTR file);
W32_EXPORT DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR out, DWORD size, LPCSTR file);
/* WIN.INI in the Windows directory. */
W32_EXPORT DWORD WINAPI GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR deflt, LPSTR out,
                                          DWORD size);
W32_EXPORT UINT WINAPI GetProfileIntA(LPCSTR section, LPCSTR key, INT deflt);
W32_EXPORT BOOL WINAPI WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value);

/* ---- Modules ----------------------------------------------------------- */
#define DLL_PROCESS_DETACH 0u
#define DLL_PROCESS_ATTACH 1u
#define DLL_THREAD_ATTACH 2u
#define DLL_THREAD_DETACH 3u

/* A generic function address: cast it to the real type before calling. void(void) is
 * the type compilers accept in such casts without a -Wcast-function-type warning. */
typedef void(WINAPI* FARPROC)(void);
#define MAKEINTRESOURCEA(i) ((LPCSTR)(uintptr_t)(WORD)(i))
#define IS_INTRESOURCE(p) (((uintptr_t)(p) >> 16) == 0)

W32_EXPORT HMODULE WINAPI LoadLibraryA(LPCSTR path);
W32_EXPORT BOOL WINAPI FreeLibrary(HMODULE module);
/* LoadLibraryA: a name with a folder is resolved case-insensitively; a relative
 * name is looked for in the executable's folder, the current folder, then the
 * Windows directory; ".DLL" is added to a name without extension. Loading a loaded
 * file again returns its handle and counts a reference. */
/* name may be an ordinal made with MAKEINTRESOURCEA (found through the module's
 * W32OrdinalTable); only the module's own symbols are found. */
W32_EXPORT FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name);
/* module 0: the executable. Returns the length copied (truncated to size-1). */
W32_EXPORT DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR out, DWORD size);
/* name 0: the executable's handle; else a loaded module by file name (case-insensitive,
 * with or without folder). */
W32_EXPORT HMODULE WINAPI GetModuleHandleA(LPCSTR name);

/* ---- Resources --------------------------------------------------------- */
W32_EXPORT INT WINAPI LoadStringA(HINSTANCE module, UINT id, LPSTR out, INT size);
W32_EXPORT DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR path, DWORD* handle);
W32_EXPORT BOOL WINAPI GetFileVersionInfoA(LPCSTR path, DWORD handle, DWORD size, LPVOID out);
W32_EXPORT BOOL WINAPI VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* out, UINT* len);

typedef struct VS_FIXEDFILEINFO {
    DWORD dwSignature; /* 0xFEEF04BD */
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;

/* ---- Files ------------------------------------------------------------- */
#define HFILE_ERROR ((HFILE)-1)
#define OF_READ 0x0000u
#define OF_EXIST 0x4000u
/* Our OFSTRUCT carries a full MAX_PATH path, so that long paths are not cut. */
#define OFS_MAXPATHNAME MAX_PATH
typedef struct OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;
    WORD Reserved1;
    WORD Reserved2;
    CHAR szPathName[OFS_MAXPATHNAME];
} OFSTRUCT;

/* OF_EXIST: returns a non-negative value and the found file's full path in szPathName,
 * or HFILE_ERROR (nErrCode and the last error tell why). A bare name is searched in
 * the current folder, the executable's folder, the Windows directory, then PATH;
 * names match case-insensitively. OF_EXIST is the only style supported: others fail
 * with ERROR_INVALID_PARAMETER. cBytes is 255, as sizeof(OFSTRUCT) exceeds a BYTE. */
W32_EXPORT HFILE WINAPI OpenFile(LPCSTR name, OFSTRUCT* info, UINT style);
/* Returns the length (with a trailing separator), or the size needed when too small. */
W32_EXPORT DWORD WINAPI GetTempPathA(DWORD size, LPSTR out);
/* unique 0: creates a new file exclusively (owner-only permissions) and returns its
 * number; out needs MAX_PATH characters. Returns 0 on failure. */
W32_EXPORT UINT WINAPI GetTempFileNameA(LPCSTR dir, LPCSTR prefix, UINT unique, LPSTR out);
W32_EXPORT UINT WINAPI GetWindowsDirectoryA(LPSTR out, UINT size);
W32_EXPORT BOOL WINAPI DeleteFileA(LPCSTR path);
/* Replaces the file replaced with the file replacement in one atomic step: the
 * replacement takes the replaced file's name, permission bits and owner, and is
 * synced before the rename; a symbolic link is replaced at the file it names. Both
 * must be on one file system (ERROR_UNABLE_TO_MOVE_REPLACEMENT); a read-only or
 * missing replaced file fails (ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND). No
 * backup: backup, exclude and reserved must be null; flags are ignored. */
W32_EXPORT BOOL WINAPI ReplaceFileA(LPCSTR replaced, LPCSTR replacement, LPCSTR backup, DWORD flags,
                                    LPVOID exclude, LPVOID reserved);

/* ---- User -------------------------------------------------------------- */
W32_EXPORT HWND WINAPI GetActiveWindow(void);
/* %d %i %u %x %X %lu %ld %lx %s %c %% with flags - 0 and width; output at most 1024
 * characters as in Win32. Returns the length written. */
W32_EXPORT INT CDECL wsprintfA(LPSTR out, LPCSTR format, ...);

#ifdef __cplusplus
}
#endif

#endif /* W32_W32_H */
