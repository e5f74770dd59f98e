// raster_sweep.cpp: polygon scan conversion for polygons whose rows cross many
// edges (a zigzag or a scribble of thousands of points).
//
// Pixel p of a row is inside when c(p), the number of the row's crossings whose
// column (the first pixel at or right of the crossing, clamped to the limit) is at
// most p, is odd (ALTERNATE), or when the signed sum of those crossings is not 0
// (WINDING); in both modes c(p) must be below the row's number of crossings, since
// the last crossing opens nothing. That is exactly what pairing the sorted
// crossings gives (raster_fill.cpp), so only the columns matter, not the order.
// An edge's column changes monotonically from row to row (every step of EdgeX is a
// rounded monotone operation), so each edge becomes a few runs of rows with one
// column each, found from the slope and checked against EdgeX (a galloping search
// where the check fails); the runs enter and leave per-column
// counters as the sweep goes down, and each row reads its spans from the counters
// in one pass over its pixels. The cost is the edges' runs plus the rows times the
// width, independent of how many edges a row crosses.
#include "gdi/raster_edges.h"

#include "w32/debug.h"

#include <type_traits>

namespace w32::gdi {
namespace {

uint32_t g_fillChoice = 0; // W32SetPolygonFill: 0 the cheaper, 1 plain, 2 sweep

struct Event {
    int32_t row;
    int32_t column; // offset from limit.left, 0 .. width
    int32_t count;  // +1 when the run starts, -1 after it ends
    int32_t dir;    // the edge's direction times count
};

// What one sweep needs besides its output, kept for the next one.
struct Scratch {
    std::vector<Event> events, sorted;
    std::vector<uint32_t> at, fill;
    std::vector<int32_t> count, wind;

    // Lets go of buffers above 16 MiB (a polygon of millions of runs, or a
    // surface of millions of pixels across).
    void Trim() {
        constexpr size_t kKeep = size_t{16} << 20;
        auto trim = [](auto& v) {
            if (v.capacity() * sizeof(v[0]) > kKeep)
                std::decay_t<decltype(v)>().swap(v);
        };
        trim(events);
        trim(sorted);
        trim(at);
        trim(fill);
        trim(count);
        trim(wind);
    }
};

int32_t ColumnAt(const Edge& e, int32_t y, const Rect& limit) {
    return Column(EdgeX(e, y), limit);
}

// The last row from lo on (up to e.last) at which the edge is still in column c, its
// column at lo, by galloping and then halving.
int32_t SearchRunEnd(const Edge& e, int32_t lo, int32_t c, const Rect& limit) {
    int64_t step = 1;
    int32_t hi = e.last + 1; // first row known to be elsewhere, or past the edge
    while (true) {
        const int64_t probe = int64_t{lo} + step;
        if (probe > e.last)
            break;
        if (ColumnAt(e, static_cast<int32_t>(probe), limit) != c) {
            hi = static_cast<int32_t>(probe);
            break;
        }
        lo = static_cast<int32_t>(probe);
        step *= 2;
    }
    while (hi - lo > 1) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (ColumnAt(e, mid, limit) == c)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// Where the line leaves column c, worked out from its slope: a guess for the last
// row of the run from y, within y .. e.last (only a guess, since EdgeX rounds).
int32_t GuessRunEnd(const Edge& e, int32_t y, int32_t c, const Rect& limit) {
    const double dx = e.x1 - e.x0;
    if (dx == 0 || (dx > 0 && c >= limit.right) || (dx < 0 && c <= limit.left))
        return e.last;
    // Increasing x stays in c while x <= c; decreasing x while x > c - 1.
    const double bound = dx > 0 ? c : c - 1.0;
    const double at = e.y0 + (bound - e.x0) * (e.y1 - e.y0) / dx;
    const double row = dx > 0 ? std::floor(at) : std::ceil(at) - 1;
    if (!(row < double(e.last)))
        return e.last;
    return row > double(y) ? static_cast<int32_t>(row) : y;
}

// The last row from y on (up to e.last) at which the edge is still in column c, its
// column at y: the guess, checked against EdgeX itself on both sides.
int32_t RunEnd(const Edge& e, int32_t y, int32_t c, const Rect& limit) {
    const int32_t guess = GuessRunEnd(e, y, c, limit);
    if (guess == y || ColumnAt(e, guess, limit) == c) {
        if (guess == e.last || ColumnAt(e, guess + 1, limit) != c)
            return guess;
        return SearchRunEnd(e, guess + 1, c, limit);
    }
    // The guess lies past the run, which ends between y and guess - 1.
    if (ColumnAt(e, guess - 1, limit) == c)
        return guess - 1;
    Edge shorter = e;
    shorter.last = guess - 1;
    return SearchRunEnd(shorter, y, c, limit);
}

} // namespace

uint32_t FillChoice() {
    return g_fillChoice;
}

void PolygonSpansSweep(const std::vector<Edge>& edges, bool winding, const Rect& limit,
                       Spans& out) {
    if (edges.empty())
        return;
    int32_t top = edges[0].first, bottom = edges[0].last;
    for (const Edge& e : edges) {
        top = std::min(top, e.first);
        bottom = std::max(bottom, e.last);
    }
    // The buffers live on from one polygon to the next (a metafile draws thousands),
    // unless a polygon made them larger than is worth keeping.
    static thread_local Scratch scratch;
    Scratch& m = scratch;
    std::vector<Event>& events = m.events;
    events.clear();
    for (const Edge& e : edges) {
        for (int32_t y = e.first; y <= e.last;) {
            const int32_t c = ColumnAt(e, y, limit);
            const int32_t end = RunEnd(e, y, c, limit);
            const int32_t col = c - limit.left;
            events.push_back({y, col, 1, e.dir});
            events.push_back({end + 1, col, -1, -e.dir});
            y = end + 1;
        }
    }
    // Events by row (a counting sort: rows top .. bottom + 1).
    const auto rows = static_cast<size_t>(int64_t{bottom} - top + 2);
    std::vector<uint32_t>& at = m.at;
    at.assign(rows + 1, 0);
    for (const Event& ev : events)
        ++at[static_cast<size_t>(ev.row - top) + 1];
    for (size_t i = 1; i <= rows; ++i)
        at[i] += at[i - 1];
    std::vector<Event>& sorted = m.sorted;
    sorted.resize(events.size());
    m.fill.assign(at.begin(), at.end() - 1);
    for (const Event& ev : events)
        sorted[m.fill[static_cast<size_t>(ev.row - top)]++] = ev;
    const auto width = static_cast<size_t>(int64_t{limit.right} - limit.left);
    std::vector<int32_t>& count = m.count;
    std::vector<int32_t>& wind = m.wind;
    count.assign(width + 1, 0);
    wind.assign(width + 1, 0);
    int64_t crossings = 0;
    for (int32_t y = top; y <= bottom; ++y) {
        const auto r = static_cast<size_t>(y - top);
        for (uint32_t k = at[r]; k < at[r + 1]; ++k) {
            const Event& ev = sorted[k];
            count[static_cast<size_t>(ev.column)] += ev.count;
            wind[static_cast<size_t>(ev.column)] += ev.dir;
            crossings += ev.count;
        }
        if (crossings < 2)
            continue;
        int64_t c = 0;
        int32_t w = 0, open = -1;
        for (size_t p = 0; p < width; ++p) {
            c += count[p];
            w += wind[p];
            const bool inside = c < crossings && (winding ? w != 0 : (c & 1) != 0);
            if (inside && open < 0) {
                open = static_cast<int32_t>(p);
            } else if (!inside && open >= 0) {
                out.Add(y, limit.left + open, limit.left + static_cast<int32_t>(p));
                open = -1;
            }
        }
        if (open >= 0)
            out.Add(y, limit.left + open, limit.right);
    }
    m.Trim();
}

} // namespace w32::gdi

extern "C" {

W32_EXPORT uint32_t W32SetPolygonFill(uint32_t choice) {
    const uint32_t was = w32::gdi::g_fillChoice;
    w32::gdi::g_fillChoice = choice <= 2 ? choice : 0;
    return was;
}

} // extern "C"
