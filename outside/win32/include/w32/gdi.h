/* gdi.h: the GDI and common-dialog subset of libw32.so.
 *
 * Device contexts for the display ("DISPLAY"), the default printer, information
 * contexts, memory contexts and metafiles; device capabilities from the configured
 * devices (see w32/debug.h for the configuration).
 */
#ifndef W32_GDI_H
#define W32_GDI_H

#include "w32/w32.h"

#ifdef __cplusplus
extern "C" {
#endif

/* GetDeviceCaps indices */
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define RASTERCAPS 38
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113

#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define DT_METAFILE 5

typedef struct DEVMODEA DEVMODEA; /* never read: initialisation data is not supported */

/* driver "DISPLAY" (case-insensitive): the display; otherwise the printer named by
 * device (as in WIN.INI [windows] DEVICE=device,driver,port). Returns 0 when the
 * device is not configured. */
W32_EXPORT HDC WINAPI CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODEA* init);
W32_EXPORT HDC WINAPI CreateICA(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODEA* init);
W32_EXPORT BOOL WINAPI DeleteDC(HDC dc);
W32_EXPORT INT WINAPI GetDeviceCaps(HDC dc, INT index);

#ifdef __cplusplus
}
#endif

#endif /* W32_GDI_H */
