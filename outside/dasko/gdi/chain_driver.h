// chain_driver.h: DASKOGDI32.DRV, the chained GDI driver that the import filter
// supplies on the vector path. The vector driver loads nothing itself: the import
// filter loads this module beside itself, names its handle in the DriverOpenRecord
// (chainModule) and frees it after DD_CLOSE. The vector driver then calls the four
// entry points below, forwards DD_OPEN and every DD_COMMAND to dd_entry32 and sends
// DD_CLOSE as (0, -1, null, 0) when it closes the drawing.
//
// Entry points (looked up by name, callee-cleans):
//   CreateSetup(module, 0, 0, 0)     a setup handle (a movable block), 0 = no memory
//   EscapeSetup(setup, code, size, in, out, 0)
//       codes 1, 2, 3, 5, 6: size 4, in = address of a u32 value, stored in the
//         setup (kEscape* below); returns 0, or -1 for a bad setup or argument.
//       code 7: size = capacity in entries (at most 256 are filled), in = null,
//         out = a logical-palette block (u16 version 0x300, u16 count, then four
//         bytes red, green, blue, 0 per entry); fills the palette of the drawing
//         (below) and its count; returns the number of entries filled, 0 when the
//         setup is bad or no drawing was made yet.
//       any other code: nothing; returns -1.
//   dd_entry32(handle, message, parameter, extra)
//       DD_OPEN (0): parameter = the DriverOpenRecord; takes the StatusRecord's
//         drawingDC (a recording metafile) and referenceDC (a display information
//         context) and starts a drawing; 0, or ERR_CHAIN_STATE when the record or
//         either DC is missing, ERR_MEMORY when no state can be had.
//       DD_COMMAND (2): parameter = a CommandRecord; the opcodes below draw on
//         drawingDC; the vector driver's own opcodes (0x0206 extent, 0x0207
//         background colour, 0x0209 units) are accepted and ignored, as is any other
//         opcode. 0, or the command's error.
//       DD_CLOSE (-1): deletes every object the drawing still holds and ends the
//         drawing (the palette stays readable until the setup is destroyed); 0.
//       DD_GETVERSION (-2): stores the u32 version kChainVersion at parameter; 4.
//       any other message, or a command or close with no drawing open: 0.
//   DestroySetup(setup)              frees a setup and any drawing left open; 0 is
//                                    ignored. Returns 0, or -1 for a foreign handle.
//
// Drawing commands (CommandRecord: u32 opcode at 0, u32 length at 4, 8 unread
// bytes, payload from 16; little-endian, unaligned fields read with memcpy):
//
//   0x0C01 kOpChainBegin   begin one metafile source
//     16  u32  objects       size of the source's object table (its header's
//                            object count), 0 .. kMaxChainObjects
//     20  u32  flags         bit 0: record the window below first
//     24  i32  windowLeft    window origin, logical units (-32768 .. 32767)
//     28  i32  windowTop
//     32  i32  windowWidth   window extent, logical units (-32768 .. 32767, not 0)
//     36  i32  windowHeight
//     A second begin ends the first (as kOpChainEnd). Errors: ERR_CHAIN_COMMAND for
//     a count or window out of range, ERR_MEMORY for the table.
//
//   0x0C02 kOpChainRecord  one Windows Metafile record, played on drawingDC
//     4   u32  length        bytes of the record, a whole number of 16-bit words,
//                            at least 6
//     16  ...  the record exactly as the source stores it: u32 size in 16-bit words
//              (this header included; size x 2 must equal length), u16 function,
//              then the parameters
//     The record is played with the source's object table (kOpChainBegin); objects
//     it creates are held there until the source deletes them or the drawing ends.
//     Colours the record names are translated (escape 1) before it is played and
//     join the drawing's palette. End-of-file records are skipped. Errors:
//     ERR_CHAIN_STATE with no source begun, ERR_CHAIN_COMMAND for a size that
//     disagrees with the length or a record that GDI refuses.
//
//   0x0C03 kOpChainEnd     end the metafile source: every object still in its
//                          table is deleted. No payload; 0 also with none begun.
//
//   0x0C04 kOpChainBitmap  one bitmap, stretched over a rectangle of drawingDC
//     16  i32  x, 20 i32 y, 24 i32 width, 28 i32 height
//                            the destination rectangle, logical units; width and
//                            height not 0 (negative mirrors, as StretchDIBits)
//     32  u32  bytes         size of the packed bitmap below
//     40  ptr  dib           address of a packed device-independent bitmap:
//                            BITMAPINFOHEADER (size 40, width 1 .. 32767, height
//                            1 .. 32767 rows bottom-up, planes 1, bits 1, 4, 8 or 24,
//                            compression none, colours used 0 .. 1 << bits), the
//                            colour table (colours used entries, or 1 << bits when 0
//                            and bits < 24; blue, green, red, 0), then the rows,
//                            each padded to 4 bytes
//     The bitmap must stay valid only during the command: it is drawn (and recorded)
//     at once with the source-copy operation. Its colour table, translated, joins the
//     drawing's palette; 24-bit pixels are translated and add nothing to it. Errors:
//     ERR_CHAIN_COMMAND for a header that disagrees with bytes or a zero rectangle,
//     ERR_MEMORY when the translated copy cannot be had.
//
// The drawing's palette (escape 7): white first (the background every picture is
// rendered on), then each colour the drawing names for the first time, after
// translation: pen, brush, text and background colours, logical palette entries,
// colour tables of indexed bitmaps and brush patterns. At most kMaxChainColors;
// colours after the table is full are dropped. Palette-index colours name no colour.
//
// Escape values (all kept in the setup; the defaults are in brackets):
//   1  colour translation [101]: 101 normal, 102 inverse, 103 inverse grays only,
//      104 gray scale, 105 inverse gray scale; any other value is normal. Applied
//      to every colour a command names, bitmap pixels included.
//   2  host kind [110]: 110 the host draws no user interface of its own, 111 it
//      does; kept for the drawing, which shows nothing either way.
//   3  [1], 5 line mode [119], 6 [130]: kept and answered by nothing; the drawing
//      does not depend on them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/driver_protocol.h"

namespace dasko::chain {

inline constexpr uint32_t kOpChainBegin = 0x0C01;
inline constexpr uint32_t kOpChainRecord = 0x0C02;
inline constexpr uint32_t kOpChainEnd = 0x0C03;
inline constexpr uint32_t kOpChainBitmap = 0x0C04;

inline constexpr uint32_t kChainVersion = 0x01000000u;

inline constexpr uint32_t kBeginFlagWindow = 1;
inline constexpr uint32_t kMaxChainObjects = 65535;
inline constexpr uint32_t kMaxChainColors = 256;

// The escape codes are qv::kChainEsc* (platform/driver_protocol.h).

// Colour translations of escape 1.
inline constexpr uint32_t kTranslateNormal = 101;
inline constexpr uint32_t kTranslateInverse = 102;
inline constexpr uint32_t kTranslateInverseGrays = 103;
inline constexpr uint32_t kTranslateGray = 104;
inline constexpr uint32_t kTranslateInverseGray = 105;

// Payload offsets.
inline constexpr size_t kBeginObjects = 16;
inline constexpr size_t kBeginFlags = 20;
inline constexpr size_t kBeginWindow = 24; // four i32: left, top, width, height
inline constexpr size_t kBeginRecordBytes = 40;

inline constexpr size_t kRecordPayload = 16;
inline constexpr size_t kMinMetaRecordBytes = 6;

inline constexpr size_t kBitmapRect = 16; // four i32: x, y, width, height
inline constexpr size_t kBitmapBytes = 32;
inline constexpr size_t kBitmapDib = 40;
inline constexpr size_t kBitmapRecordBytes = kBitmapDib + sizeof(void*);

inline constexpr size_t kEndRecordBytes = 16;

} // namespace dasko::chain
