// chain_state.h: the chained driver's setup record and the functions its entry
// points share: the colour translation and palette of colours_chain.cpp and the
// drawing commands of draw_chain.cpp.
//
// The setup is a movable block holding a ChainSetup; between DD_OPEN and DD_CLOSE
// its handle is the process-wide current drawing (one drawing at a time), locked
// only while a message is handled.
#pragma once

#include <cstddef>
#include <cstdint>

#include "chain_driver.h"
#include "platform/win32.h"

namespace dasko::chain {

inline constexpr uint32_t kSetupMagic = 0x4843534Bu; // "KSCH"

struct ChainSetup {
    uint32_t magic;
    HINSTANCE module;
    uint32_t escape[8]; // escape values by code (1, 2, 3, 5, 6 used)
    // The drawing's palette: red, green, blue.
    uint32_t colorCount;
    uint8_t colors[kMaxChainColors][3];
    // The open drawing.
    uint32_t drawing; // 1 between DD_OPEN and DD_CLOSE
    HDC drawingDC;
    HDC referenceDC;
    uint32_t begun;     // 1 between kOpChainBegin and kOpChainEnd
    uint32_t objects;   // slots of the source's object table
    HGLOBAL tableBlock; // objects (at least 1) HGDIOBJ slots, zero-filled
};

// The colour translation of escape 1 as a mode 0 .. 4 (normal, inverse, inverse
// grays only, gray scale, inverse gray scale).
uint32_t TranslateMode(const ChainSetup& s);

// Translates one colour in place (r, g, b) by mode.
void TranslateRgb(uint8_t& r, uint8_t& g, uint8_t& b, uint32_t mode);

// Adds (r, g, b) to the drawing's palette unless it is there or the palette is full.
void AddColor(ChainSetup& s, uint8_t r, uint8_t g, uint8_t b);

// Translates the colours a metafile record names (the record's bytes, `bytes` of
// them, checked before every read) and adds them to the palette.
void TranslateRecord(ChainSetup& s, uint8_t* record, size_t bytes);

// Translates a packed DIB's colour table (and its pixels when `pixels` and the DIB
// is uncompressed 24-bit), adding table colours to the palette. The DIB's `bytes`
// are checked before every read; a DIB that does not parse is left alone.
void TranslateDib(ChainSetup& s, uint8_t* dib, size_t bytes, bool pixels);
// Adds the popularity palette of an uncompressed 24-bit DIB (header, no colour table,
// pixels) of bytes bytes to the drawing's palette.
void AddDibColors(ChainSetup& s, const uint8_t* dib, size_t bytes);

// The commands; each returns 0 or its error code.
int32_t ChainBegin(ChainSetup& s, const uint8_t* record);
int32_t ChainRecord(ChainSetup& s, const uint8_t* record);
int32_t ChainBitmap(ChainSetup& s, const uint8_t* record);
void ChainEnd(ChainSetup& s);

} // namespace dasko::chain
