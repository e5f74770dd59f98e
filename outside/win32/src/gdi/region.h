// region.h: rectangle-list regions and the clip region of a DC (region.cpp).
#pragma once

#include "gdi/internal.h"

#include <span>

namespace w32::gdi {

constexpr int NULLREGION_ = 1, SIMPLEREGION_ = 2, COMPLEXREGION_ = 3;

// At most this many rectangles in one region; operations that would need more
// keep the region as it was and fail.
constexpr size_t kMaxRegionRects = 1u << 16;

Region RectRegion(Rect r);
bool IntersectRect(Region& g, Rect r);
bool SubtractRect(Region& g, Rect r);
bool UnionRegion(Region& g, const Region& other);
bool IntersectRegion(Region& g, const Region& other);
void OffsetRegion(Region& g, int32_t dx, int32_t dy);
Rect RegionBounds(const Region& g);
int RegionType(const Region& g);
// The whole drawing surface of a DC in device coordinates.
Rect SurfaceRect(const Dc& dc);

// The region record of a metafile (META_CREATEREGION's parameters) and back.
std::vector<uint8_t> EncodeRegion(const Region& g);
bool DecodeRegion(std::span<const uint8_t> p, Region& out);

} // namespace w32::gdi

extern "C" {
W32_EXPORT INT WINAPI SelectClipRgn(HDC dc, HRGN rgn);
}
