// resource_format.h: the byte layout of a module's compiled resources, written by
// the resource compiler (tools/rc) and read by the stand-in's resource functions.
//
// A module exports W32Resources (w32/module_abi.h): the size and address of one
// blob. Every number is little-endian; every offset counts from the start of the
// blob; a text is 8-bit (code page 1252), NUL-terminated, named by its offset, and
// offset 0 (inside the header) means "no text".
//
// Header, kHeaderSize bytes at offset 0:
//   0  u32 magic        kMagic ("W32R")
//   4  u16 version      kFormatVersion
//   6  u16 headerSize   kHeaderSize
//   8  u32 blobSize     the whole blob
//  12  u32 stringCount  entries of the string table
//  16  u32 strings      offset of the string table
//  20  u32 dialogCount  dialog templates
//  24  u32 dialogs      offset of an array of dialogCount u32 offsets, one per template
//  28  u32 version      offset of the version block (0: the module has none)
//  32  u32 versionSize  its size in bytes
//  36  u32 reserved     0
//
// String table entry, kStringEntrySize bytes, sorted by id, ids unique:
//   0  u16 id
//   2  u16 length       characters, without the NUL
//   4  u32 text
//
// Dialog template, kDialogSize bytes followed by controlCount controls:
//   0  u32 name         text of the template's name; 0: named by id
//   4  u16 id           the template's id when it has no name
//   6  u16 controlCount
//   8  u32 style
//  12  u32 exStyle
//  16  i16 x, y, cx, cy dialog units
//  24  u32 caption      text; 0: no caption
//  28  u32 font         typeface text; 0: no FONT statement
//  32  u16 pointSize
//  34  u16 reserved     0
// Control, kControlSize bytes, in template order:
//   0  u32 className    text: "BUTTON", "EDIT", "STATIC", "COMBOBOX", ... (upper case)
//   4  u32 text         text; 0: none
//   8  u16 id
//  10  u16 reserved     0
//  12  u32 style        WS_CHILD and WS_VISIBLE included unless the script removed them
//  16  u32 exStyle
//  20  i16 x, y, cx, cy dialog units
//  28  u32 reserved     0
//
// Version block: the VS_VERSIONINFO tree in its 8-bit layout, starting at a 4-byte
// aligned offset. Every node is
//   u16 wLength         bytes from the node's start to the end of its last child (or
//                       of its value), without trailing padding
//   u16 wValueLength    bytes of the value; a string value counts its NUL
//   char szKey[]        NUL-terminated, then zero bytes up to a 4-byte boundary
//   value               then zero bytes up to a 4-byte boundary
//   children            each starting at a 4-byte boundary of the block
// The root's key is "VS_VERSION_INFO" and its value the 52-byte VS_FIXEDFILEINFO
// (w32/w32.h). Below it "StringFileInfo" holds one node per language and code
// page ("040904E4") whose children are the string values, and "VarFileInfo" holds
// "Translation", an array of (u16 language, u16 code page) pairs. Numeric values
// are u16 each (u32 for a number the script wrote with an L suffix).
#pragma once

#include <cstddef>
#include <cstdint>

namespace w32::resfmt {

constexpr uint32_t kMagic = 0x52323357u; // "W32R" read as a little-endian u32
constexpr uint16_t kFormatVersion = 1;

constexpr size_t kHeaderSize = 40;
constexpr size_t kStringEntrySize = 8;
constexpr size_t kDialogSize = 36;
constexpr size_t kControlSize = 32;

// Header field offsets.
constexpr size_t kHdrMagic = 0;
constexpr size_t kHdrVersion = 4;
constexpr size_t kHdrHeaderSize = 6;
constexpr size_t kHdrBlobSize = 8;
constexpr size_t kHdrStringCount = 12;
constexpr size_t kHdrStrings = 16;
constexpr size_t kHdrDialogCount = 20;
constexpr size_t kHdrDialogs = 24;
constexpr size_t kHdrVersionBlock = 28;
constexpr size_t kHdrVersionSize = 32;

// Dialog template field offsets.
constexpr size_t kDlgName = 0;
constexpr size_t kDlgId = 4;
constexpr size_t kDlgControlCount = 6;
constexpr size_t kDlgStyle = 8;
constexpr size_t kDlgExStyle = 12;
constexpr size_t kDlgX = 16;
constexpr size_t kDlgCaption = 24;
constexpr size_t kDlgFont = 28;
constexpr size_t kDlgPointSize = 32;

// Control field offsets.
constexpr size_t kCtlClass = 0;
constexpr size_t kCtlText = 4;
constexpr size_t kCtlId = 8;
constexpr size_t kCtlStyle = 12;
constexpr size_t kCtlExStyle = 16;
constexpr size_t kCtlX = 20;

// Limits the compiler enforces and the reader relies on.
constexpr size_t kMaxStringLength = 4096; // characters of one string table entry
constexpr size_t kMaxBlobSize = 16u << 20;
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BDu;
constexpr uint32_t kFixedInfoStrucVersion = 0x00010000u;
constexpr size_t kFixedInfoSize = 52;
constexpr const char* kVersionRootKey = "VS_VERSION_INFO";

} // namespace w32::resfmt
