// meta_play_objects.cpp: playback of the state records (attributes, mapping,
// clipping, the DC stack) and of the object records (creation, selection,
// deletion, palettes).
#include "gdi/dib.h"
#include "gdi/meta_handlers.h"
#include "gdi/region.h"

#include <cstring>

namespace w32::gdi {

constexpr uint32_t kMaxPlaySlots = 0xFFFF;

namespace {

// A caller's table (PlayMetaFileRecord) is plain memory, so the player remembers,
// for the last table it was given, a slot below which every slot was taken; a create
// record then looks from there, and a table played record by record costs linear
// time in all. The mark is trusted only while the table's first slot and the slot
// below the mark are still taken (a new table, or one emptied by its owner, starts
// from slot 0 again).
struct FixedMark {
    const HGDIOBJ* table = nullptr;
    uint32_t count = 0;
    uint32_t taken = 0; // slots 0 .. taken - 1 were taken
};

FixedMark g_mark;

uint32_t FirstToTry(const HGDIOBJ* fixed, uint32_t count) {
    const FixedMark& m = g_mark;
    if (m.table != fixed || m.count != count || m.taken == 0 || m.taken > count)
        return 0;
    return fixed[0] != 0 && fixed[m.taken - 1] != 0 ? m.taken : 0;
}

} // namespace

HGDIOBJ MetaPlay::At(uint32_t i) const {
    if (fixed)
        return i < fixedCount ? fixed[i] : 0;
    return table && i < table->size() ? (*table)[i] : 0;
}

void MetaPlay::Add(HGDIOBJ h) {
    if (!h)
        return;
    if (fixed) {
        uint32_t i = FirstToTry(fixed, fixedCount);
        while (i < fixedCount && fixed[i])
            ++i;
        g_mark = {fixed, fixedCount, i < fixedCount ? i + 1 : fixedCount};
        if (i < fixedCount)
            fixed[i] = h;
        else
            DeleteObject(h);
        return;
    }
    if (!freeSlots.empty()) {
        (*table)[freeSlots.top()] = h;
        freeSlots.pop();
        return;
    }
    if (table->size() >= kMaxPlaySlots) {
        DeleteObject(h);
        return;
    }
    table->push_back(h);
}

void MetaPlay::Clear(uint32_t i) {
    if (fixed) {
        if (i < fixedCount)
            fixed[i] = 0;
        if (g_mark.table == fixed && i < g_mark.taken)
            g_mark.taken = i;
    } else if (table && i < table->size() && (*table)[i]) {
        (*table)[i] = 0;
        freeSlots.push(i);
    }
}

void PlaySkip(MetaPlay&, const MetaRec&) {}

void PlayAttribute(MetaPlay& m, const MetaRec& r) {
    switch (r.fn) {
    case META_SETBKCOLOR:
        SetBkColor(m.dc, r.D(0));
        break;
    case META_SETTEXTCOLOR:
        SetTextColor(m.dc, r.D(0));
        break;
    case META_SETBKMODE:
        SetBkMode(m.dc, r.S(0));
        break;
    case META_SETROP2:
        SetROP2(m.dc, r.S(0));
        break;
    case META_SETPOLYFILLMODE:
        SetPolyFillMode(m.dc, r.S(0));
        break;
    case META_SETSTRETCHBLTMODE:
        SetStretchBltMode(m.dc, r.S(0));
        break;
    case META_SETTEXTCHAREXTRA:
        SetTextCharacterExtra(m.dc, r.S(0));
        break;
    case META_SETTEXTALIGN:
        SetTextAlign(m.dc, r.U(0));
        break;
    default:
        break;
    }
}

void PlayMapping(MetaPlay& m, const MetaRec& r) {
    switch (r.fn) {
    case META_SETMAPMODE:
        SetMapMode(m.dc, r.S(0));
        break;
    case META_SETWINDOWORG:
        SetWindowOrgEx(m.dc, r.S(1), r.S(0), nullptr);
        break;
    case META_SETWINDOWEXT:
        SetWindowExtEx(m.dc, r.S(1), r.S(0), nullptr);
        break;
    case META_SETVIEWPORTORG:
        SetViewportOrgEx(m.dc, r.S(1), r.S(0), nullptr);
        break;
    case META_SETVIEWPORTEXT:
        SetViewportExtEx(m.dc, r.S(1), r.S(0), nullptr);
        break;
    case META_OFFSETWINDOWORG:
        OffsetWindowOrgEx(m.dc, r.S(1), r.S(0), nullptr);
        break;
    case META_OFFSETVIEWPORTORG:
        OffsetViewportOrgEx(m.dc, r.S(1), r.S(0), nullptr);
        break;
    case META_SCALEWINDOWEXT:
        ScaleWindowExtEx(m.dc, r.S(3), r.S(2), r.S(1), r.S(0), nullptr);
        break;
    case META_SCALEVIEWPORTEXT:
        ScaleViewportExtEx(m.dc, r.S(3), r.S(2), r.S(1), r.S(0), nullptr);
        break;
    default:
        break;
    }
}

void PlayClip(MetaPlay& m, const MetaRec& r) {
    switch (r.fn) {
    case META_EXCLUDECLIPRECT:
        ExcludeClipRect(m.dc, r.S(3), r.S(2), r.S(1), r.S(0));
        break;
    case META_INTERSECTCLIPRECT:
        IntersectClipRect(m.dc, r.S(3), r.S(2), r.S(1), r.S(0));
        break;
    case META_OFFSETCLIPRGN:
        OffsetClipRgn(m.dc, r.S(1), r.S(0));
        break;
    case META_SELECTCLIPREGION: {
        const HGDIOBJ h = m.At(r.U(0));
        SelectClipRgn(m.dc, KindOf(h) == Kind::Region ? h : 0);
        break;
    }
    default:
        break;
    }
}

// The metafile's levels count from the playback's start: a positive level is the
// metafile's own n-th save, and no restore goes below the state the playback
// started from (the caller's saved states stay the caller's).
void PlayDcStack(MetaPlay& m, const MetaRec& r) {
    const Dc* dc = Get<Dc>(m.dc);
    if (!dc)
        return;
    if (r.fn == META_SAVEDC) {
        SaveDC(m.dc);
        return;
    }
    if (dc->rec) {
        // Played into a recording: the level is recorded as it is.
        RestoreDC(m.dc, r.S(0) == 0 ? -1 : r.S(0));
        return;
    }
    const int64_t depth = static_cast<int64_t>(dc->saved.size());
    const int64_t n = r.S(0) == 0 ? -1 : r.S(0);
    int64_t target = n < 0 ? depth + n : int64_t{m.baseDepth} + n - 1; // depth after restoring
    target = std::max<int64_t>(target, m.baseDepth);
    if (target < depth)
        RestoreDC(m.dc, static_cast<INT>(target + 1));
}

void PlayCreatePen(MetaPlay& m, const MetaRec& r) {
    LOGPEN lp{r.U(0), {r.S(1), r.S(2)}, r.D(3)};
    m.Add(CreatePenIndirect(&lp));
}

void PlayCreateBrush(MetaPlay& m, const MetaRec& r) {
    const uint32_t style = r.U(0);
    HBRUSH h = 0;
    if (style == BS_NULL) {
        Brush b;
        b.style = BS_NULL;
        h = Insert(std::move(b)); // its own object, so that DeleteObject can free the slot
    } else if (style == BS_HATCHED) {
        h = CreateHatchBrush(static_cast<INT>(std::min<uint32_t>(r.U(3), HS_DIAGCROSS)), r.D(1));
    } else {
        // Pattern styles cannot come from this record; they draw solid.
        h = CreateSolidBrush(r.D(1));
    }
    m.Add(h);
}

void PlayCreateFont(MetaPlay& m, const MetaRec& r) {
    LOGFONTA lf{};
    lf.lfHeight = r.S(0);
    lf.lfWidth = r.S(1);
    lf.lfEscapement = r.S(2);
    lf.lfOrientation = r.S(3);
    lf.lfWeight = r.S(4);
    const auto bytes = r.From(10);
    BYTE* fields[] = {&lf.lfItalic,  &lf.lfUnderline,     &lf.lfStrikeOut,
                      &lf.lfCharSet, &lf.lfOutPrecision,  &lf.lfClipPrecision,
                      &lf.lfQuality, &lf.lfPitchAndFamily};
    for (size_t i = 0; i < 8 && i < bytes.size(); ++i)
        *fields[i] = bytes[i];
    const auto face = r.From(18);
    const size_t n = std::min<size_t>(face.size(), LF_FACESIZE - 1);
    if (n)
        std::memcpy(lf.lfFaceName, face.data(), n);
    lf.lfFaceName[strnlen(lf.lfFaceName, LF_FACESIZE - 1)] = '\0';
    m.Add(CreateFontIndirectA(&lf));
}

void PlayCreatePalette(MetaPlay& m, const MetaRec& r) {
    const uint32_t count = r.U(1);
    const auto entries = r.From(4);
    if (count == 0 || count > 1024 || entries.size() < size_t{count} * 4) {
        m.Add(Insert(Palette{std::vector<PALETTEENTRY>(1, PALETTEENTRY{0, 0, 0, 0})}));
        return;
    }
    Palette p;
    p.entries.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        p.entries[i] = {entries[4 * i], entries[4 * i + 1], entries[4 * i + 2], entries[4 * i + 3]};
    m.Add(Insert(std::move(p)));
}

void PlayCreatePattern(MetaPlay& m, const MetaRec& r) {
    DibImage img;
    bool ok = false;
    if (r.fn == META_DIBCREATEPATTERNBRUSH) {
        const auto dib = r.From(4);
        const Dc* dc = Get<Dc>(m.dc);
        ok = DecodePackedDib(dib.data(), dib.size(),
                             r.U(1) == DIB_PAL_COLORS ? DIB_PAL_COLORS : DIB_RGB_COLORS, dc, img);
    } else {
        // A 16-bit bitmap: type, width, height, bytes per row, planes, bits per
        // pixel, a 4-byte pointer, 18 reserved bytes, then the rows.
        const int32_t w = r.S(1), h = r.S(2), rowBytes = r.S(3);
        const auto bytes = r.From(8);
        const auto bits = r.From(32);
        if (bytes.size() >= 2 && bytes[0] == 1 && bytes[1] == 1 && w > 0 && h > 0 && w <= 256 &&
            h <= 256 && rowBytes >= (w + 7) / 8 && bits.size() >= size_t(rowBytes) * size_t(h)) {
            img.width = w;
            img.height = h;
            img.mono = true;
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    img.index.push_back((bits[size_t(y * rowBytes + x / 8)] >> (7 - x % 8)) & 1u);
            ok = true;
        }
    }
    if (!ok) {
        m.Add(CreateSolidBrush(0));
        return;
    }
    Brush b;
    b.style = BS_PATTERN;
    b.patWidth = img.width;
    b.patHeight = img.height;
    b.patMono = img.mono;
    b.pattern = img.mono ? img.index : img.rgb;
    m.Add(Insert(std::move(b)));
}

void PlayCreateRegion(MetaPlay& m, const MetaRec& r) {
    Region g;
    if (!DecodeRegion(r.p, g))
        g = Region{};
    m.Add(Insert(std::move(g)));
}

void PlaySelect(MetaPlay& m, const MetaRec& r) {
    const HGDIOBJ h = m.At(r.U(0));
    if (!h)
        return;
    if (KindOf(h) == Kind::Palette)
        SelectPalette(m.dc, h, FALSE);
    else
        SelectObject(m.dc, h);
}

void PlayDelete(MetaPlay& m, const MetaRec& r) {
    const HGDIOBJ h = m.At(r.U(0));
    if (!h)
        return;
    m.Clear(r.U(0));
    const Dc* dc = Get<Dc>(m.dc);
    const bool selected =
        dc && (dc->a.pen == h || dc->a.brush == h || dc->a.font == h || dc->a.palette == h);
    if (selected)
        m.deferred.push_back(h);
    else
        DeleteObject(h);
}

void PlayPalette(MetaPlay& m, const MetaRec& r) {
    const Dc* dc = Get<Dc>(m.dc);
    const HPALETTE pal = dc ? dc->a.palette : 0;
    switch (r.fn) {
    case META_REALIZEPALETTE:
        RealizePalette(m.dc);
        break;
    case META_SETPALENTRIES:
    case META_ANIMATEPALETTE: {
        const uint32_t start = r.U(0), count = r.U(1);
        const auto e = r.From(4);
        if (count == 0 || count > 1024 || e.size() < size_t{count} * 4)
            break;
        std::vector<PALETTEENTRY> v(count);
        std::memcpy(v.data(), e.data(), v.size() * 4);
        SetPaletteEntries(pal, start, count, v.data());
        break;
    }
    case META_RESIZEPALETTE:
        ResizePalette(pal, std::min<uint32_t>(r.U(0), 1024));
        break;
    default:
        break;
    }
}

} // namespace w32::gdi
