// meta_handlers.h: the record handlers of metafile playback
// (meta_play_objects.cpp: state and objects; meta_play_draw.cpp: drawing).
#pragma once

#include "gdi/meta.h"

#include <array>

namespace w32::gdi {

// The playback of one metafile (or of single records through PlayMetaFileRecord).
struct MetaPlay {
    HDC dc = 0;
    std::vector<HGDIOBJ> own; // the table when the player owns it
    std::vector<HGDIOBJ>* table = nullptr;
    HGDIOBJ* fixed = nullptr; // a caller's table (PlayMetaFileRecord)
    uint32_t fixedCount = 0;
    std::vector<HGDIOBJ> deferred; // deletions of selected objects
    // The free slots of the own table below its size, lowest first.
    std::priority_queue<uint32_t, std::vector<uint32_t>, std::greater<>> freeSlots;
    uint32_t baseDepth = 0; // the DC's saved states when the playback began

    HGDIOBJ At(uint32_t i) const;
    // Puts a new object into the lowest free slot; deletes it when there is none.
    void Add(HGDIOBJ h);
    void Clear(uint32_t i);
};

// A record's parameters with bounded reads: a word beyond the record is 0.
struct MetaRec {
    uint16_t fn = 0;
    std::span<const uint8_t> p;
    size_t Words() const { return p.size() / 2; }
    int32_t S(size_t i) const {
        return i < Words() ? static_cast<int16_t>(p[2 * i] | p[2 * i + 1] << 8) : 0;
    }
    uint32_t U(size_t i) const {
        return i < Words() ? static_cast<uint32_t>(p[2 * i] | p[2 * i + 1] << 8) : 0;
    }
    uint32_t D(size_t i) const { return U(i) | U(i + 1) << 16; }
    // Bytes from byte offset off to the end of the record (empty when beyond it).
    std::span<const uint8_t> From(size_t off) const {
        return off <= p.size() ? p.subspan(off) : std::span<const uint8_t>{};
    }
};

using MetaHandler = void (*)(MetaPlay&, const MetaRec&);
struct MetaHandlerRow {
    uint16_t fn;
    MetaHandler handler;
};

void PlayRecord(MetaPlay& play, const uint8_t* rec, size_t bytes);

void PlaySkip(MetaPlay&, const MetaRec&);
// state and objects
void PlayAttribute(MetaPlay&, const MetaRec&);
void PlayMapping(MetaPlay&, const MetaRec&);
void PlayClip(MetaPlay&, const MetaRec&);
void PlayDcStack(MetaPlay&, const MetaRec&);
void PlayCreatePen(MetaPlay&, const MetaRec&);
void PlayCreateBrush(MetaPlay&, const MetaRec&);
void PlayCreateFont(MetaPlay&, const MetaRec&);
void PlayCreatePalette(MetaPlay&, const MetaRec&);
void PlayCreatePattern(MetaPlay&, const MetaRec&);
void PlayCreateRegion(MetaPlay&, const MetaRec&);
void PlaySelect(MetaPlay&, const MetaRec&);
void PlayDelete(MetaPlay&, const MetaRec&);
void PlayPalette(MetaPlay&, const MetaRec&);
// drawing
void PlayLine(MetaPlay&, const MetaRec&);
void PlayPoly(MetaPlay&, const MetaRec&);
void PlayBox(MetaPlay&, const MetaRec&);
void PlayArc(MetaPlay&, const MetaRec&);
void PlayPixel(MetaPlay&, const MetaRec&);
void PlayRegionPaint(MetaPlay&, const MetaRec&);
void PlayText(MetaPlay&, const MetaRec&);
void PlayBitmap(MetaPlay&, const MetaRec&);

inline constexpr MetaHandlerRow kMetaHandlers[] = {
    {META_SETBKCOLOR, PlayAttribute},
    {META_SETBKMODE, PlayAttribute},
    {META_SETROP2, PlayAttribute},
    {META_SETPOLYFILLMODE, PlayAttribute},
    {META_SETSTRETCHBLTMODE, PlayAttribute},
    {META_SETTEXTCHAREXTRA, PlayAttribute},
    {META_SETTEXTCOLOR, PlayAttribute},
    {META_SETTEXTALIGN, PlayAttribute},
    {META_SETRELABS, PlaySkip},
    {META_SETMAPPERFLAGS, PlaySkip},
    {META_SETLAYOUT, PlaySkip},
    {META_SETTEXTJUSTIFICATION, PlaySkip},
    {META_ESCAPE, PlaySkip},
    {META_SETMAPMODE, PlayMapping},
    {META_SETWINDOWORG, PlayMapping},
    {META_SETWINDOWEXT, PlayMapping},
    {META_SETVIEWPORTORG, PlayMapping},
    {META_SETVIEWPORTEXT, PlayMapping},
    {META_OFFSETWINDOWORG, PlayMapping},
    {META_OFFSETVIEWPORTORG, PlayMapping},
    {META_SCALEWINDOWEXT, PlayMapping},
    {META_SCALEVIEWPORTEXT, PlayMapping},
    {META_EXCLUDECLIPRECT, PlayClip},
    {META_INTERSECTCLIPRECT, PlayClip},
    {META_OFFSETCLIPRGN, PlayClip},
    {META_SELECTCLIPREGION, PlayClip},
    {META_SAVEDC, PlayDcStack},
    {META_RESTOREDC, PlayDcStack},
    {META_CREATEPENINDIRECT, PlayCreatePen},
    {META_CREATEBRUSHINDIRECT, PlayCreateBrush},
    {META_CREATEFONTINDIRECT, PlayCreateFont},
    {META_CREATEPALETTE, PlayCreatePalette},
    {META_CREATEPATTERNBRUSH, PlayCreatePattern},
    {META_DIBCREATEPATTERNBRUSH, PlayCreatePattern},
    {META_CREATEREGION, PlayCreateRegion},
    {META_SELECTOBJECT, PlaySelect},
    {META_SELECTPALETTE, PlaySelect},
    {META_DELETEOBJECT, PlayDelete},
    {META_REALIZEPALETTE, PlayPalette},
    {META_SETPALENTRIES, PlayPalette},
    {META_RESIZEPALETTE, PlayPalette},
    {META_ANIMATEPALETTE, PlayPalette},
    {META_LINETO, PlayLine},
    {META_MOVETO, PlayLine},
    {META_POLYLINE, PlayPoly},
    {META_POLYGON, PlayPoly},
    {META_POLYPOLYGON, PlayPoly},
    {META_RECTANGLE, PlayBox},
    {META_ELLIPSE, PlayBox},
    {META_ROUNDRECT, PlayBox},
    {META_ARC, PlayArc},
    {META_PIE, PlayArc},
    {META_CHORD, PlayArc},
    {META_SETPIXEL, PlayPixel},
    {META_FLOODFILL, PlayPixel},
    {META_EXTFLOODFILL, PlayPixel},
    {META_PATBLT, PlayBitmap},
    {META_FILLREGION, PlayRegionPaint},
    {META_FRAMEREGION, PlayRegionPaint},
    {META_PAINTREGION, PlayRegionPaint},
    {META_INVERTREGION, PlayRegionPaint},
    {META_TEXTOUT, PlayText},
    {META_EXTTEXTOUT, PlayText},
    {META_BITBLT, PlayBitmap},
    {META_STRETCHBLT, PlayBitmap},
    {META_DIBBITBLT, PlayBitmap},
    {META_DIBSTRETCHBLT, PlayBitmap},
    {META_STRETCHDIB, PlayBitmap},
    {META_SETDIBTODEV, PlayBitmap},
};

} // namespace w32::gdi
