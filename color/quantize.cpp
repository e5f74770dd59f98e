// quantize.cpp: median-cut palette of at most N colours for a 24-bit image.
//
// Colours are reduced to 15-bit keys (the top five bits of red, green, blue, red
// highest) and counted in 32768 u16 counters that saturate at 65535. With fewer
// distinct keys than N, the palette is every key in increasing key order. Otherwise
// the colour list (distinct keys in key order) is cut:
// - Which box splits: among the splittable boxes the one with the largest total
//   count; on equal totals the lowest slot. Single-colour boxes never split.
// - Boxes are split until there are N - 1 (a split needs two free slots before the
//   split box frees its own); the palette is then the mean colour of every slot,
//   the freed slot of the last split included.
// - Axis: the component with the widest 5-bit range, ties red before green before
//   blue. The box's entries are heapsorted by it in place; the order among equal
//   components is the one this heapsort gives (between equal children the right
//   one is taken) and decides which colours land on which side.
// - Split position: from the entry where the cumulative count first reaches half
//   the total, scan up over equal components, and down while the entry after the
//   position has the same component as the position itself (past the end of the
//   whole list the two count as different); the split goes to the side whose
//   cumulative count lies closer to the half, compared as signed numbers, down on
//   equality.
// - Totals and mean sums are 64-bit; means are unsigned integer divisions and a
//   5-bit component c enters the palette as 0 for 0, else 8c + 7.
#include "color/quantize.h"

#include <algorithm>
#include <cstring>

#include "color/memory.h"
#include "color/pixel.h"

using qv::color::ColorKey;
using qv::color::kColorKeys;
using qv::color::Locked;
using qv::color::Owned;

namespace {

struct ListEntry {
    uint16_t key;
    uint16_t count;
};

uint32_t Component(uint16_t key, uint32_t axis) {
    return (uint32_t{key} >> (10 - 5 * axis)) & 31u;
}

void InitBox(ColorBox* box, const ListEntry* list, uint32_t first, uint32_t last) {
    box->first = static_cast<uint16_t>(first);
    box->last = static_cast<uint16_t>(last);
    uint64_t total = 0;
    uint64_t sum[3] = {0, 0, 0};
    uint32_t lo[3] = {255, 255, 255};
    uint32_t hi[3] = {0, 0, 0};
    for (uint32_t i = first; i <= last; ++i) {
        total += list[i].count;
        for (uint32_t a = 0; a < 3; ++a) {
            const uint32_t c = Component(list[i].key, a);
            lo[a] = std::min(lo[a], c);
            hi[a] = std::max(hi[a], c);
            sum[a] += uint64_t{c} * list[i].count;
        }
    }
    box->total = total;
    box->rMin = static_cast<uint8_t>(lo[0]);
    box->rMax = static_cast<uint8_t>(hi[0]);
    box->gMin = static_cast<uint8_t>(lo[1]);
    box->gMax = static_cast<uint8_t>(hi[1]);
    box->bMin = static_cast<uint8_t>(lo[2]);
    box->bMax = static_cast<uint8_t>(hi[2]);
    const uint32_t rRange = hi[0] - lo[0];
    const uint32_t gRange = hi[1] - lo[1];
    const uint32_t bRange = hi[2] - lo[2];
    uint8_t axis = 0;
    if (gRange > rRange) {
        axis = 1;
    }
    if (bRange > std::max(rRange, gRange)) {
        axis = 2;
    }
    box->axis = axis;
    box->rMean = static_cast<uint8_t>(total != 0 ? sum[0] / total : 0);
    box->gMean = static_cast<uint8_t>(total != 0 ? sum[1] / total : 0);
    box->bMean = static_cast<uint8_t>(total != 0 ? sum[2] / total : 0);
}

// Heapsort of entries base[0..n-1] by one component, exactly as described above.
void SiftDown(ListEntry* base, uint32_t axis, int64_t i, int64_t end) {
    while (2 * i + 1 <= end) {
        int64_t child = 2 * i + 1;
        if (child != end &&
            !(Component(base[2 * i + 2].key, axis) < Component(base[2 * i + 1].key, axis))) {
            child = 2 * i + 2;
        }
        if (Component(base[i].key, axis) < Component(base[child].key, axis)) {
            std::swap(base[i], base[child]);
            i = child;
        } else {
            return;
        }
    }
}

void HeapSort(ListEntry* base, int64_t n, uint32_t axis) {
    for (int64_t i = (n - 2) / 2; i >= 0; --i) {
        SiftDown(base, axis, i, n - 1);
    }
    for (int64_t i = n - 1; i >= 1; --i) {
        std::swap(base[0], base[i]);
        SiftDown(base, axis, 0, i - 1);
    }
}

uint32_t SplitPosition(const ListEntry* list, uint32_t distinct, uint32_t first, uint32_t last,
                       uint32_t axis) {
    if (last - first < 2) {
        return first;
    }
    uint64_t total = 0;
    for (uint32_t i = first; i <= last; ++i) {
        total += list[i].count;
    }
    const int64_t half = static_cast<int64_t>(total / 2);
    uint32_t m = first;
    int64_t cum = list[first].count;
    while (half > cum) {
        ++m;
        cum += list[m].count;
    }
    uint32_t up = m;
    int64_t cumUp = cum;
    while (up < last && Component(list[up + 1].key, axis) == Component(list[up].key, axis)) {
        ++up;
        cumUp += list[up].count;
    }
    auto nextEqual = [&](uint32_t d) {
        return d + 1 < distinct && Component(list[d + 1].key, axis) == Component(list[d].key, axis);
    };
    uint32_t down = m;
    int64_t cumDown = cum;
    while (first < down && nextEqual(down)) {
        --down;
        cumDown -= list[down].count;
    }
    return half - cumDown > cumUp - half ? up : down;
}

uint32_t FirstFree(const uint16_t* status, uint32_t from, uint32_t n) {
    for (uint32_t i = from; i < n; ++i) {
        if (status[i] == kBoxFree) {
            return i;
        }
    }
    return n; // not reached while boxes < N - 1
}

} // namespace

namespace qv::color {

namespace {

int32_t CutHistogram(QuantizerWork* work, const uint16_t* histogram, uint16_t* colors,
                     uint8_t* palette) {
    const uint32_t n = *colors;
    uint32_t distinct = 0;
    for (uint32_t k = 0; k < kColorKeys; ++k) {
        distinct += histogram[k] != 0 ? 1u : 0u;
    }
    if (n == 0) {
        return 0;
    }
    if (distinct < n) {
        uint32_t out = 0;
        for (uint32_t k = 0; k < kColorKeys; ++k) {
            if (histogram[k] != 0) {
                palette[3 * out] = ExpandComponent5(k >> 10);
                palette[3 * out + 1] = ExpandComponent5((k >> 5) & 31u);
                palette[3 * out + 2] = ExpandComponent5(k & 31u);
                ++out;
            }
        }
        *colors = static_cast<uint16_t>(distinct);
        return 0;
    }
    // distinct >= n >= 1: at most 32768 list entries and n <= 65535 box slots.
    work->distinct = static_cast<uint16_t>(distinct);
    work->list = AllocZeroed(sizeof(ListEntry) * distinct);
    work->boxes = AllocZeroed(sizeof(ColorBox) * n);
    work->status = AllocZeroed(sizeof(uint16_t) * n);
    if (work->list == 0 || work->boxes == 0 || work->status == 0) {
        return -1;
    }
    Locked listBlock(work->list);
    Locked boxBlock(work->boxes);
    Locked statusBlock(work->status);
    ListEntry* list = listBlock.as<ListEntry>();
    ColorBox* boxes = boxBlock.as<ColorBox>();
    uint16_t* status = statusBlock.as<uint16_t>();
    if (list == nullptr || boxes == nullptr || status == nullptr) {
        return -1;
    }
    uint32_t entry = 0;
    for (uint32_t k = 0; k < kColorKeys; ++k) {
        if (histogram[k] != 0) {
            list[entry++] = ListEntry{static_cast<uint16_t>(k), histogram[k]};
        }
    }
    for (uint32_t i = 0; i < n; ++i) {
        status[i] = kBoxFree;
    }
    InitBox(&boxes[0], list, 0, distinct - 1);
    status[0] = 0;
    work->boxCount = 1;
    while (work->boxCount + 1u < n) {
        uint32_t sel = n;
        for (uint32_t i = 0; i < n; ++i) {
            if (status[i] != kBoxFree && status[i] != kBoxSingle &&
                (sel == n || boxes[i].total > boxes[sel].total)) {
                sel = i;
            }
        }
        if (sel == n) {
            break; // no splittable box left (cannot happen with distinct >= n)
        }
        const uint32_t first = boxes[sel].first;
        const uint32_t last = boxes[sel].last;
        const uint32_t axis = boxes[sel].axis;
        HeapSort(list + first, int64_t{last} - first + 1, axis);
        const uint32_t s = SplitPosition(list, distinct, first, last, axis);
        const uint32_t a = FirstFree(status, 0, n);
        const uint32_t b = FirstFree(status, a + 1, n);
        if (b >= n) {
            break;
        }
        if (s == first) {
            InitBox(&boxes[a], list, first, s);
            status[a] = kBoxSingle;
        } else {
            InitBox(&boxes[a], list, first, s == last ? s - 1 : s);
            status[a] = static_cast<uint16_t>(a);
        }
        if (s == last) {
            InitBox(&boxes[b], list, s, last);
            status[b] = kBoxSingle;
        } else if (s + 1 == last) {
            InitBox(&boxes[b], list, s + 1, last);
            status[b] = kBoxSingle;
        } else {
            InitBox(&boxes[b], list, s + 1, last);
            status[b] = static_cast<uint16_t>(b);
        }
        status[sel] = kBoxFree;
        ++work->boxCount;
    }
    for (uint32_t i = 0; i < n; ++i) {
        palette[3 * i] = ExpandComponent5(boxes[i].rMean);
        palette[3 * i + 1] = ExpandComponent5(boxes[i].gMean);
        palette[3 * i + 2] = ExpandComponent5(boxes[i].bMean);
    }
    *colors = static_cast<uint16_t>(n);
    return 0;
}

} // namespace

int32_t MedianCutOver(HistogramFill fill, const void* context, uint16_t* colors, uint8_t* palette) {
    Owned workHandle(AllocZeroed(sizeof(QuantizerWork)));
    Locked workBlock(workHandle.get());
    QuantizerWork* work = workBlock.as<QuantizerWork>();
    if (work == nullptr) {
        return -1;
    }
    int32_t result = -1;
    work->histogram = AllocZeroed(sizeof(uint16_t) * kColorKeys); // 64 KiB
    {
        Locked histogramBlock(work->histogram);
        uint16_t* histogram = histogramBlock.as<uint16_t>();
        if (histogram != nullptr) {
            fill(context, histogram);
            result = CutHistogram(work, histogram, colors, palette);
        }
    }
    FreeBlock(&work->list);
    FreeBlock(&work->boxes);
    FreeBlock(&work->status);
    FreeBlock(&work->histogram);
    return result;
}

} // namespace qv::color

namespace {

void FillRows(const void* context, uint16_t* histogram) {
    const auto* im = static_cast<const qv::color::Image24*>(context);
    for (uint32_t y = 0; y < im->height; ++y) {
        const uint8_t* p = im->image + size_t{y} * im->rowBytes;
        for (uint32_t x = 0; x < im->width; ++x, p += 3) {
            qv::color::CountKey(histogram, ColorKey(p[0], p[1], p[2]));
        }
    }
}

} // namespace

HGLOBAL qv::color::QuantizeWith(HGLOBAL image, uint32_t width, uint32_t height, uint16_t* colors,
                                qv::color::HistogramFill fill) {
    // 3 x N bytes, N <= 65535; one byte for N = 0 so that the handle is a real block.
    HGLOBAL handle = qv::color::AllocZeroed(size_t{*colors} * 3 + (*colors == 0 ? 1 : 0));
    if (handle == 0) {
        return 0;
    }
    Owned palette(handle);
    size_t bytes = 0;
    uint32_t rowBytes = 0;
    if (!ImageBytes(width, height, 24, &bytes) || !ImageRowBytes(width, 24, &rowBytes) ||
        image == 0 || GlobalSize(image) < bytes) {
        return 0; // nothing to read
    }
    int32_t made = -1;
    {
        Locked src(image);
        Locked out(palette.get());
        if (src.get() != nullptr && out.get() != nullptr) {
            const qv::color::Image24 im{src.get(), rowBytes, width, height};
            made = qv::color::MedianCutOver(fill, &im, colors, out.get());
        }
    }
    // A palette left zero would map every pixel to black: no palette instead.
    return made == 0 ? palette.release() : 0;
}

HGLOBAL QuantizePalette(HGLOBAL image, uint32_t width, uint32_t height, uint16_t* colors) {
    return qv::color::QuantizeWith(image, width, height, colors, FillRows);
}
