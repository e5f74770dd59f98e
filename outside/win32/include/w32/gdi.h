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

/* RASTERCAPS bits */
#define RC_BITBLT 0x0001
#define RC_BITMAP64 0x0008
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_STRETCHDIB 0x2000

/* ---- Colours ------------------------------------------------------------ */
typedef DWORD COLORREF;
#define RGB(r, g, b)                                                                               \
    ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define PALETTERGB(r, g, b) (0x02000000u | RGB(r, g, b))
#define PALETTEINDEX(i) ((COLORREF)(0x01000000u | (DWORD)(WORD)(i)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)(((WORD)(c)) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))
#define CLR_INVALID 0xFFFFFFFFu

/* ---- Geometry ------------------------------------------------------------ */
typedef struct POINT {
    LONG x;
    LONG y;
} POINT;
typedef struct SIZE {
    LONG cx;
    LONG cy;
} SIZE;
typedef struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT;

/* ---- Object types and constants ----------------------------------------- */
typedef HGDIOBJ HPEN;
typedef HGDIOBJ HBRUSH;
typedef HGDIOBJ HFONT;
typedef HGDIOBJ HBITMAP;
typedef HGDIOBJ HRGN;
typedef HGDIOBJ HPALETTE;
typedef uint32_t HMETAFILE;

/* stock objects */
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17

/* pen styles */
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_STYLE_MASK 0x0000000F

/* brush styles and hatches */
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_DIBPATTERN 5
#define BS_DIBPATTERNPT 6
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

typedef struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth; /* x is the width */
    COLORREF lopnColor;
} LOGPEN;
typedef struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    uintptr_t lbHatch; /* hatch style; BS_PATTERN: bitmap handle; BS_DIBPATTERN: packed DIB memory
                          handle */
} LOGBRUSH;

#define LF_FACESIZE 32
typedef struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA;
#define FW_NORMAL 400
#define FW_BOLD 700

typedef struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
} PALETTEENTRY;
typedef struct LOGPALETTE {
    WORD palVersion; /* 0x300 */
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
} LOGPALETTE;
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04

/* ---- Device-independent bitmaps ------------------------------------------ */
typedef struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;
typedef struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight; /* positive: rows bottom-up; negative: top-down */
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER;
typedef struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO;
typedef struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP;
#define BI_RGB 0
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
#define CBM_INIT 4

/* ---- Modes ---------------------------------------------------------------- */
#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

#define TRANSPARENT 1
#define OPAQUE 2

#define ALTERNATE 1
#define WINDING 2

#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4

#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

typedef struct DEVMODEA DEVMODEA; /* never read: initialisation data is not supported */

/* driver "DISPLAY" (case-insensitive): the display; otherwise the printer named by
 * device (as in WIN.INI [windows] DEVICE=device,driver,port). Returns 0 when the
 * device is not configured. */
W32_EXPORT HDC WINAPI CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODEA* init);
W32_EXPORT HDC WINAPI CreateICA(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODEA* init);
W32_EXPORT BOOL WINAPI DeleteDC(HDC dc);
W32_EXPORT INT WINAPI GetDeviceCaps(HDC dc, INT index);
/* dc 0: compatible with the display (a 1 x 1 monochrome device when there is none).
 * A memory DC starts with a 1 x 1 monochrome bitmap selected. */
W32_EXPORT HDC WINAPI CreateCompatibleDC(HDC dc);
/* Returns the saved level (1, 2, ...) or 0. */
W32_EXPORT INT WINAPI SaveDC(HDC dc);
/* level > 0: back to that saved level; level < 0: that many levels back. */
W32_EXPORT BOOL WINAPI RestoreDC(HDC dc, INT level);

/* ---- Objects ------------------------------------------------------------ */
W32_EXPORT HGDIOBJ WINAPI GetStockObject(INT index);
W32_EXPORT HPEN WINAPI CreatePen(INT style, INT width, COLORREF color);
W32_EXPORT HPEN WINAPI CreatePenIndirect(const LOGPEN* pen);
W32_EXPORT HBRUSH WINAPI CreateSolidBrush(COLORREF color);
W32_EXPORT HBRUSH WINAPI CreateHatchBrush(INT hatch, COLORREF color);
W32_EXPORT HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmap);
/* packedDib: a BITMAPINFO, its colour table and the bits, in one block. */
W32_EXPORT HBRUSH WINAPI CreateDIBPatternBrushPt(LPCVOID packedDib, UINT usage);
W32_EXPORT HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* brush);
W32_EXPORT HFONT WINAPI CreateFontIndirectA(const LOGFONTA* font);
W32_EXPORT HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette);
/* Returns the previously selected object of that kind (regions: the region type). */
W32_EXPORT HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ obj);
/* FALSE for a bitmap still selected into a DC; stock objects stay. */
W32_EXPORT BOOL WINAPI DeleteObject(HGDIOBJ obj);
/* Fills a BITMAP, LOGPEN, LOGBRUSH, LOGFONTA or (palettes) the entry count as a WORD. */
W32_EXPORT INT WINAPI GetObjectA(HGDIOBJ obj, INT size, LPVOID out);

/* ---- Coordinates ---------------------------------------------------------- */
W32_EXPORT INT WINAPI SetMapMode(HDC dc, INT mode);
W32_EXPORT INT WINAPI GetMapMode(HDC dc);
W32_EXPORT BOOL WINAPI SetWindowOrgEx(HDC dc, INT x, INT y, POINT* old);
W32_EXPORT BOOL WINAPI SetWindowExtEx(HDC dc, INT x, INT y, SIZE* old);
W32_EXPORT BOOL WINAPI SetViewportOrgEx(HDC dc, INT x, INT y, POINT* old);
W32_EXPORT BOOL WINAPI SetViewportExtEx(HDC dc, INT x, INT y, SIZE* old);
W32_EXPORT BOOL WINAPI OffsetWindowOrgEx(HDC dc, INT dx, INT dy, POINT* old);
W32_EXPORT BOOL WINAPI OffsetViewportOrgEx(HDC dc, INT dx, INT dy, POINT* old);
W32_EXPORT BOOL WINAPI ScaleWindowExtEx(HDC dc, INT xNum, INT xDenom, INT yNum, INT yDenom,
                                        SIZE* old);
W32_EXPORT BOOL WINAPI ScaleViewportExtEx(HDC dc, INT xNum, INT xDenom, INT yNum, INT yDenom,
                                          SIZE* old);
W32_EXPORT BOOL WINAPI GetWindowOrgEx(HDC dc, POINT* out);
W32_EXPORT BOOL WINAPI GetWindowExtEx(HDC dc, SIZE* out);
W32_EXPORT BOOL WINAPI GetViewportOrgEx(HDC dc, POINT* out);
W32_EXPORT BOOL WINAPI GetViewportExtEx(HDC dc, SIZE* out);
W32_EXPORT BOOL WINAPI LPtoDP(HDC dc, POINT* points, INT count);
W32_EXPORT BOOL WINAPI DPtoLP(HDC dc, POINT* points, INT count);

/* ---- Attributes and drawing ---------------------------------------------- */
#define GDI_ERROR 0xFFFFFFFFu
W32_EXPORT INT WINAPI SetROP2(HDC dc, INT rop);
W32_EXPORT INT WINAPI GetROP2(HDC dc);
W32_EXPORT INT WINAPI SetBkMode(HDC dc, INT mode);
W32_EXPORT INT WINAPI GetBkMode(HDC dc);
W32_EXPORT COLORREF WINAPI SetBkColor(HDC dc, COLORREF color);
W32_EXPORT COLORREF WINAPI GetBkColor(HDC dc);
W32_EXPORT COLORREF WINAPI SetTextColor(HDC dc, COLORREF color);
W32_EXPORT COLORREF WINAPI GetTextColor(HDC dc);
W32_EXPORT INT WINAPI SetPolyFillMode(HDC dc, INT mode);
W32_EXPORT INT WINAPI GetPolyFillMode(HDC dc);
W32_EXPORT INT WINAPI SetStretchBltMode(HDC dc, INT mode);
W32_EXPORT INT WINAPI GetStretchBltMode(HDC dc);
W32_EXPORT UINT WINAPI SetTextAlign(HDC dc, UINT align);
W32_EXPORT UINT WINAPI GetTextAlign(HDC dc);
W32_EXPORT INT WINAPI SetTextCharacterExtra(HDC dc, INT extra);
W32_EXPORT INT WINAPI GetTextCharacterExtra(HDC dc);
W32_EXPORT BOOL WINAPI MoveToEx(HDC dc, INT x, INT y, POINT* old);
W32_EXPORT BOOL WINAPI GetCurrentPositionEx(HDC dc, POINT* out);

W32_EXPORT BOOL WINAPI LineTo(HDC dc, INT x, INT y);
W32_EXPORT BOOL WINAPI Polyline(HDC dc, const POINT* points, INT count);
W32_EXPORT BOOL WINAPI PolyPolyline(HDC dc, const POINT* points, const DWORD* counts, DWORD polys);
W32_EXPORT BOOL WINAPI Polygon(HDC dc, const POINT* points, INT count);
W32_EXPORT BOOL WINAPI PolyPolygon(HDC dc, const POINT* points, const INT* counts, INT polys);
W32_EXPORT BOOL WINAPI Rectangle(HDC dc, INT left, INT top, INT right, INT bottom);
W32_EXPORT BOOL WINAPI RoundRect(HDC dc, INT left, INT top, INT right, INT bottom, INT width,
                                 INT height);
W32_EXPORT BOOL WINAPI Ellipse(HDC dc, INT left, INT top, INT right, INT bottom);
W32_EXPORT BOOL WINAPI Arc(HDC dc, INT left, INT top, INT right, INT bottom, INT xStart, INT yStart,
                           INT xEnd, INT yEnd);
W32_EXPORT BOOL WINAPI Pie(HDC dc, INT left, INT top, INT right, INT bottom, INT xStart, INT yStart,
                           INT xEnd, INT yEnd);
W32_EXPORT BOOL WINAPI Chord(HDC dc, INT left, INT top, INT right, INT bottom, INT xStart,
                             INT yStart, INT xEnd, INT yEnd);

#define FLOODFILLBORDER 0
#define FLOODFILLSURFACE 1
/* Returns the colour actually set, or CLR_INVALID outside the surface. */
W32_EXPORT COLORREF WINAPI SetPixel(HDC dc, INT x, INT y, COLORREF color);
W32_EXPORT COLORREF WINAPI GetPixel(HDC dc, INT x, INT y);
W32_EXPORT BOOL WINAPI FloodFill(HDC dc, INT x, INT y, COLORREF border);
W32_EXPORT BOOL WINAPI ExtFloodFill(HDC dc, INT x, INT y, COLORREF color, UINT type);
W32_EXPORT BOOL WINAPI FillRgn(HDC dc, HRGN rgn, HBRUSH brush);
W32_EXPORT BOOL WINAPI PaintRgn(HDC dc, HRGN rgn);
W32_EXPORT BOOL WINAPI FrameRgn(HDC dc, HRGN rgn, HBRUSH brush, INT width, INT height);
W32_EXPORT BOOL WINAPI InvertRgn(HDC dc, HRGN rgn);

/* ---- Text ------------------------------------------------------------------ */
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
W32_EXPORT BOOL WINAPI TextOutA(HDC dc, INT x, INT y, LPCSTR text, INT count);
/* dx: the advance of each character in logical units, or 0. */
W32_EXPORT BOOL WINAPI ExtTextOutA(HDC dc, INT x, INT y, UINT options, const RECT* rect,
                                   LPCSTR text, UINT count, const INT* dx);
W32_EXPORT BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, INT count, SIZE* out);
typedef struct TEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICA;
/* The selected font's metrics in logical units: height (ascent + descent), ascent,
 * descent, average and widest character; weight, italic, underline, strike-out and
 * character set as the logical font asks. */
W32_EXPORT BOOL WINAPI GetTextMetricsA(HDC dc, TEXTMETRICA* out);

/* ---- Palettes ------------------------------------------------------------- */
W32_EXPORT HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL background);
W32_EXPORT UINT WINAPI RealizePalette(HDC dc);
W32_EXPORT UINT WINAPI SetPaletteEntries(HPALETTE palette, UINT start, UINT count,
                                         const PALETTEENTRY* entries);
/* entries 0: returns the number of entries. */
W32_EXPORT UINT WINAPI GetPaletteEntries(HPALETTE palette, UINT start, UINT count,
                                         PALETTEENTRY* entries);
W32_EXPORT BOOL WINAPI ResizePalette(HPALETTE palette, UINT count);
W32_EXPORT UINT WINAPI GetNearestPaletteIndex(HPALETTE palette, COLORREF color);

/* ---- Regions and clipping ------------------------------------------------- */
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5
W32_EXPORT HRGN WINAPI CreateRectRgn(INT left, INT top, INT right, INT bottom);
W32_EXPORT HRGN WINAPI CreateRectRgnIndirect(const RECT* rect);
W32_EXPORT BOOL WINAPI SetRectRgn(HRGN rgn, INT left, INT top, INT right, INT bottom);
W32_EXPORT INT WINAPI CombineRgn(HRGN dst, HRGN a, HRGN b, INT mode);
W32_EXPORT INT WINAPI OffsetRgn(HRGN rgn, INT dx, INT dy);
W32_EXPORT INT WINAPI GetRgnBox(HRGN rgn, RECT* out);
W32_EXPORT BOOL WINAPI PtInRegion(HRGN rgn, INT x, INT y);
/* The region is in device units; 0 removes the clip region. */
W32_EXPORT INT WINAPI SelectClipRgn(HDC dc, HRGN rgn);
W32_EXPORT INT WINAPI IntersectClipRect(HDC dc, INT left, INT top, INT right, INT bottom);
W32_EXPORT INT WINAPI ExcludeClipRect(HDC dc, INT left, INT top, INT right, INT bottom);
W32_EXPORT INT WINAPI OffsetClipRgn(HDC dc, INT dx, INT dy);
W32_EXPORT INT WINAPI GetClipBox(HDC dc, RECT* out);

/* ---- Bitmaps and block transfers ----------------------------------------- */
#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

/* bits: rows padded to 16 bits, top row first. */
W32_EXPORT HBITMAP WINAPI CreateBitmap(INT width, INT height, UINT planes, UINT bitsPixel,
                                       LPCVOID bits);
W32_EXPORT HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, INT width, INT height);
/* init CBM_INIT: the pixels come from bits through info. */
W32_EXPORT HBITMAP WINAPI CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init,
                                         LPCVOID bits, const BITMAPINFO* info, UINT usage);
W32_EXPORT INT WINAPI SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPCVOID bits,
                                const BITMAPINFO* info, UINT usage);
/* Fills the colour table of 1, 4 and 8-bit requests; bits 0: header and table only. */
W32_EXPORT INT WINAPI GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits,
                                BITMAPINFO* info, UINT usage);
W32_EXPORT BOOL WINAPI PatBlt(HDC dc, INT x, INT y, INT width, INT height, DWORD rop);
W32_EXPORT BOOL WINAPI BitBlt(HDC dst, INT x, INT y, INT width, INT height, HDC src, INT xSrc,
                              INT ySrc, DWORD rop);
W32_EXPORT BOOL WINAPI StretchBlt(HDC dst, INT x, INT y, INT width, INT height, HDC src, INT xSrc,
                                  INT ySrc, INT widthSrc, INT heightSrc, DWORD rop);
W32_EXPORT INT WINAPI StretchDIBits(HDC dc, INT x, INT y, INT width, INT height, INT xSrc, INT ySrc,
                                    INT widthSrc, INT heightSrc, LPCVOID bits,
                                    const BITMAPINFO* info, UINT usage, DWORD rop);
W32_EXPORT INT WINAPI SetDIBitsToDevice(HDC dc, INT x, INT y, DWORD width, DWORD height, INT xSrc,
                                        INT ySrc, UINT startScan, UINT scanLines, LPCVOID bits,
                                        const BITMAPINFO* info, UINT usage);

/* ---- Metafiles ------------------------------------------------------------ */
/* path 0: a memory metafile; else a disk metafile written to path at close. */
W32_EXPORT HDC WINAPI CreateMetaFileA(LPCSTR path);
W32_EXPORT HMETAFILE WINAPI CloseMetaFile(HDC dc);
/* Reads a .wmf file, with or without the placeable header. */
W32_EXPORT HMETAFILE WINAPI GetMetaFileA(LPCSTR path);
W32_EXPORT HMETAFILE WINAPI CopyMetaFileA(HMETAFILE mf, LPCSTR path);
W32_EXPORT BOOL WINAPI DeleteMetaFile(HMETAFILE mf);
W32_EXPORT UINT WINAPI GetMetaFileBitsEx(HMETAFILE mf, UINT size, LPVOID out);
W32_EXPORT HMETAFILE WINAPI SetMetaFileBitsEx(UINT size, const BYTE* data);

typedef struct HANDLETABLE {
    HGDIOBJ objectHandle[1];
} HANDLETABLE;
typedef struct METARECORD {
    DWORD rdSize; /* in 16-bit words, with this header */
    WORD rdFunction;
    WORD rdParm[1];
} METARECORD;
typedef INT(CALLBACK* MFENUMPROC)(HDC dc, HANDLETABLE* table, METARECORD* record, INT objects,
                                  LPARAM data);
/* Plays every record into dc; unknown records and escapes are skipped. The DC's
 * state is saved before and restored after. */
W32_EXPORT BOOL WINAPI PlayMetaFile(HDC dc, HMETAFILE mf);
/* Calls proc for each record with a table of the header's object count; a zero
 * answer stops the enumeration (FALSE). */
W32_EXPORT BOOL WINAPI EnumMetaFile(HDC dc, HMETAFILE mf, MFENUMPROC proc, LPARAM data);
W32_EXPORT BOOL WINAPI PlayMetaFileRecord(HDC dc, HANDLETABLE* table, const METARECORD* record,
                                          UINT objects);

/* ---- Common dialogs: the print dialog without user interface ------------- */
#define PD_RETURNDC 0x00000100u
#define PD_RETURNIC 0x00000200u
#define PD_RETURNDEFAULT 0x00000400u
#define CDERR_DIALOGFAILURE 0xFFFFu
#define CDERR_STRUCTSIZE 0x0001u
#define CDERR_MEMALLOCFAILURE 0x0009u
#define PDERR_RETDEFFAILURE 0x1009u
#define PDERR_NODEFAULTPRN 0x1008u
#define PDERR_CREATEICFAILURE 0x100Au

typedef struct DEVNAMES {
    WORD wDriverOffset;
    WORD wDeviceOffset;
    WORD wOutputOffset;
    WORD wDefault;
} DEVNAMES;

/* Packed as in the 32-bit layout, where its size is 66 bytes; 64-bit builds
 * grow with the pointer-sized fields. */
#pragma pack(push, 1)
typedef struct PRINTDLGA {
    DWORD lStructSize;
    HWND hwndOwner;
    HGLOBAL hDevMode;
    HGLOBAL hDevNames;
    HDC hDC;
    DWORD Flags;
    WORD nFromPage;
    WORD nToPage;
    WORD nMinPage;
    WORD nMaxPage;
    WORD nCopies;
    HINSTANCE hInstance;
    LPARAM lCustData;
    LPVOID lpfnPrintHook;
    LPVOID lpfnSetupHook;
    LPCSTR lpPrintTemplateName;
    LPCSTR lpSetupTemplateName;
    HGLOBAL hPrintTemplate;
    HGLOBAL hSetupTemplate;
} PRINTDLGA;
#pragma pack(pop)
#if defined(__i386__) && defined(__cplusplus)
static_assert(sizeof(PRINTDLGA) == 66, "PRINTDLGA is 66 bytes on 32-bit builds");
#elif defined(__i386__)
_Static_assert(sizeof(PRINTDLGA) == 66, "PRINTDLGA is 66 bytes on 32-bit builds");
#endif

/* Only PD_RETURNDEFAULT (with PD_RETURNDC or PD_RETURNIC): the default printer.
 * hDevMode and hDevNames must be 0 on entry and are movable blocks on return. */
W32_EXPORT BOOL WINAPI PrintDlgA(PRINTDLGA* pd);
W32_EXPORT DWORD WINAPI CommDlgExtendedError(void);

#ifdef __cplusplus
}
#endif

#endif /* W32_GDI_H */
