// raster_fill.cpp: span sets and polygon scan conversion.
//
// Scan conversion samples each row y at the pixel row itself: an edge from y0 to
// y1 (y0 < y1) crosses rows y0 <= y < y1 (its lower end belongs to the next
// edge), and a crossing at x covers pixels from ceil(x) on; a span [xa, xb)
// therefore holds pixels ceil(xa) .. ceil(xb) - 1. ALTERNATE pairs the sorted
// crossings; WINDING keeps the runs where the signed crossing count is not zero.
// Edges are sorted once by their top row and kept in an active list, so a
// polygon costs its edges plus its crossings, and only rows inside the limit
// (the clip bounds) are visited whatever the coordinates. That plain fill sorts
// every row's crossings; a polygon whose rows cross thousands of edges goes to the
// column sweep of raster_sweep.cpp instead, which gives the same spans' pixels.
#include "gdi/raster.h"
#include "gdi/raster_edges.h"

#include <algorithm>
#include <cmath>

namespace w32::gdi {

void Spans::Add(int32_t y, int32_t x0, int32_t x1) {
    if (x0 >= x1 || y < top || y >= top + static_cast<int32_t>(rows.size()))
        return;
    rows[static_cast<size_t>(y - top)].push_back({x0, x1});
}

void Spans::Normalise() {
    for (auto& r : rows) {
        if (r.size() < 2)
            continue;
        std::sort(r.begin(), r.end());
        size_t k = 0;
        for (size_t i = 1; i < r.size(); ++i) {
            if (r[i].first <= r[k].second)
                r[k].second = std::max(r[k].second, r[i].second);
            else
                r[++k] = r[i];
        }
        r.resize(k + 1);
    }
}

void Spans::Merge(const Spans& o) {
    for (size_t i = 0; i < o.rows.size(); ++i)
        for (const auto& s : o.rows[i])
            Add(o.top + static_cast<int32_t>(i), s.first, s.second);
    Normalise();
}

void Spans::Subtract(const Spans& o) {
    for (size_t i = 0; i < rows.size(); ++i) {
        const int32_t y = top + static_cast<int32_t>(i);
        const int64_t j = int64_t{y} - o.top;
        if (j < 0 || j >= static_cast<int64_t>(o.rows.size()))
            continue;
        const auto& cut = o.rows[static_cast<size_t>(j)];
        if (cut.empty())
            continue;
        std::vector<std::pair<int32_t, int32_t>> out;
        for (auto s : rows[i]) {
            for (const auto& c : cut) {
                if (c.second <= s.first || c.first >= s.second)
                    continue;
                if (c.first > s.first)
                    out.push_back({s.first, c.first});
                s.first = std::max(s.first, c.second);
                if (s.first >= s.second)
                    break;
            }
            if (s.first < s.second)
                out.push_back(s);
        }
        rows[i] = std::move(out);
    }
}

Spans NewSpans(const Rect& limit) {
    Spans s;
    s.top = limit.top;
    s.rows.resize(static_cast<size_t>(std::max(0, limit.bottom - limit.top)));
    return s;
}

Rect RowsOf(const std::vector<std::vector<PointD>>& contours, const Rect& limit, double margin) {
    double top = 1e300, bottom = -1e300;
    for (const auto& c : contours)
        for (const PointD& p : c) {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
    Rect r = limit;
    if (top > bottom)
        return {limit.left, limit.top, limit.right, limit.top};
    r.top = static_cast<int32_t>(
        std::clamp(std::floor(top - margin), double(limit.top), double(limit.bottom)));
    r.bottom = static_cast<int32_t>(
        std::clamp(std::ceil(bottom + margin), double(limit.top), double(limit.bottom)));
    return r;
}

Rect Limit(const Target& t) {
    if (t.clip.empty())
        return {};
    Rect b = t.clip[0];
    for (const Rect& c : t.clip)
        b = {std::min(b.left, c.left), std::min(b.top, c.top), std::max(b.right, c.right),
             std::max(b.bottom, c.bottom)};
    return b;
}

namespace {

int32_t CeilRow(double v) {
    const double c = std::ceil(v);
    if (c < -2e9)
        return -2000000000;
    if (c > 2e9)
        return 2000000000;
    return static_cast<int32_t>(c);
}

// Whether the sweep costs less than sorting every row's crossings: the sweep pays
// for each run of rows in which an edge stays in one column, and for every pixel
// of every row it visits; sorting pays for every crossing, a few times over.
bool SweepIsCheaper(const std::vector<Edge>& edges, const Rect& limit) {
    int32_t top = edges[0].first, bottom = edges[0].last;
    double crossings = 0, runs = 0;
    for (const Edge& e : edges) {
        top = std::min(top, e.first);
        bottom = std::max(bottom, e.last);
        const double rows = double(e.last) - e.first + 1;
        const double columns =
            std::fabs(double(Column(EdgeX(e, e.last), limit)) - Column(EdgeX(e, e.first), limit));
        crossings += rows;
        runs += std::min(rows, columns + 1);
    }
    const double width = double(limit.right) - limit.left + 1;
    const double rows = double(bottom) - top + 1;
    const double perRow = std::max(1.0, crossings / rows);
    return runs * 16 + rows * width < crossings * (2 + std::log2(perRow));
}

} // namespace

void CollectEdges(const std::vector<std::vector<PointD>>& contours, const Rect& limit,
                  std::vector<Edge>& edges) {
    edges.clear();
    for (const auto& c : contours) {
        const size_t n = c.size();
        if (n < 2)
            continue;
        for (size_t i = 0; i < n; ++i) {
            PointD a = c[i], b = c[(i + 1) % n];
            if (a.y == b.y || !std::isfinite(a.x + a.y + b.x + b.y))
                continue;
            int dir = 1;
            if (a.y > b.y) {
                std::swap(a, b);
                dir = -1;
            }
            const int32_t first = std::max(CeilRow(a.y), limit.top);
            const int32_t last = std::min(CeilRow(b.y) - 1, limit.bottom - 1);
            if (first > last)
                continue;
            edges.push_back({a.x, a.y, b.x, b.y, dir, first, last});
        }
    }
}

void PolygonSpansPlain(std::vector<Edge>& edges, bool winding, const Rect& limit, Spans& out) {
    if (edges.empty())
        return;
    std::sort(edges.begin(), edges.end(),
              [](const Edge& l, const Edge& r) { return l.first < r.first; });
    std::vector<size_t> active;
    std::vector<std::pair<double, int>> xs;
    size_t next = 0;
    int32_t y = edges[0].first;
    while (next < edges.size() || !active.empty()) {
        if (active.empty() && next < edges.size())
            y = std::max(y, edges[next].first);
        while (next < edges.size() && edges[next].first <= y)
            active.push_back(next++);
        xs.clear();
        for (size_t k = 0; k < active.size();) {
            const Edge& e = edges[active[k]];
            if (e.last < y) {
                active[k] = active.back();
                active.pop_back();
                continue;
            }
            xs.push_back({EdgeX(e, y), e.dir});
            ++k;
        }
        std::sort(xs.begin(), xs.end());
        auto emit = [&](double a, double b) { out.Add(y, Column(a, limit), Column(b, limit)); };
        if (!winding) {
            for (size_t k = 0; k + 1 < xs.size(); k += 2)
                emit(xs[k].first, xs[k + 1].first);
        } else {
            int count = 0;
            for (size_t k = 0; k + 1 < xs.size(); ++k) {
                count += xs[k].second;
                if (count != 0)
                    emit(xs[k].first, xs[k + 1].first);
            }
        }
        ++y;
        if (y >= limit.bottom)
            break;
    }
}

void PolygonSpans(const std::vector<std::vector<PointD>>& contours, bool winding, const Rect& limit,
                  Spans& out) {
    // The edges live on from one polygon to the next, as the sweep's buffers do.
    static thread_local std::vector<Edge> kept;
    std::vector<Edge>& edges = kept;
    CollectEdges(contours, limit, edges);
    if (edges.empty())
        return;
    const uint32_t choice = FillChoice();
    if (choice == 2 || (choice == 0 && SweepIsCheaper(edges, limit)))
        PolygonSpansSweep(edges, winding, limit, out);
    else
        PolygonSpansPlain(edges, winding, limit, out);
    if (edges.capacity() * sizeof(Edge) > (size_t{16} << 20))
        std::vector<Edge>().swap(edges);
}

std::vector<PointD> EllipseContour(double cx, double cy, double rx, double ry) {
    const double r = std::max(std::fabs(rx), std::fabs(ry));
    // Enough points that the chords stay within a tenth of a pixel of the curve.
    const int n = std::clamp(
        static_cast<int>(std::ceil(M_PI / std::acos(std::max(0.0, 1.0 - 0.1 / std::max(r, 0.1))))),
        8, 4096);
    std::vector<PointD> pts(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = 2 * M_PI * i / n;
        pts[static_cast<size_t>(i)] = {cx + rx * std::cos(t), cy + ry * std::sin(t)};
    }
    return pts;
}

void PaintSpans(Target& t, const Spans& s, const Paint& p) {
    if (!t.bm || p.none)
        return;
    for (size_t i = 0; i < s.rows.size(); ++i)
        for (const auto& [x0, x1] : s.rows[i])
            FillSpan(t, s.top + static_cast<int32_t>(i), x0, x1, p);
}

} // namespace w32::gdi
