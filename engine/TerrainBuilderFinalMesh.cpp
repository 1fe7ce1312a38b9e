// The last phase of a build: the insert contours of the Insert list, and the
// land object's triangle mesh written from the builder.
//
// Without contour points the mesh is the generator's, lifted onto the heightfield.
// With them, the generator's vertices and the contours' points and segments go
// through Triangle (J. R. Shewchuk's constrained quality triangulator, reached
// through TriangleAdapter): every face takes the id of the generator triangle
// under its centroid, closed contours set ids or cut holes, the edges of split
// contours and of the convex hull are selected, and the mesh is cut along the
// selected edges. A triangulation that fails leaves the generator's mesh, which
// the first step wrote, as the result.
//
// The searches of this phase (generator triangle under a point, point in contour,
// edge of a vertex pair) go through the indexes of FinalMesh.h, whose answers are
// those of the linear definitions IdAt, PointInPolygon and FindMeshEdge.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "FinalMesh.h"
#include "GeometryHelpers.h"
#include "LandParams.h"
#include "TerrainBuilder.h"
#include "TriangleAdapter.h"
#include "platform/geom/ClassID.h"
#include "platform/geom/Interval.h"
#include "platform/mesh/MNMesh.h"
#include "platform/params/ParamBlock2.h"
#include "platform/scene/INode.h"
#include "platform/scene/Object.h"

namespace {

// Rounding allowance of PointInPolygon's crossing, relative to the largest
// coordinate in play (its true error is below 1e-15 of it).
constexpr double kPadScale = 1e-9;
constexpr double kPadFloor = 1e-30;

// Cell of coordinate v in a grid of g cells from v0 with s cells per unit, clamped
// into the grid. Monotone in v, so a point inside a box lands in one of the box's
// cells. (Truncation is the floor here: below 1 the answer is 0 anyway.)
int MapCell(double v, double v0, double s, int g) {
    const double c = (v - v0) * s;
    if (!(c >= 1.0)) return 0;
    if (c >= static_cast<double>(g - 1)) return g - 1;
    return static_cast<int>(c);
}

// Corners of generator triangle t as a polygon; false when a corner index is not
// a vertex.
bool TriangleCorners(const GenVertex* vertices, int vertexCount, const GenTriangle& t,
                     Point2 c[3]) {
    const int v[3] = {t.v0, t.v1, t.v2};
    for (int k = 0; k < 3; ++k) {
        if (v[k] < 0 || v[k] >= vertexCount) return false;
        c[k] = vertices[v[k]].pos;
    }
    return true;
}

// One edge's term of PointInPolygon, with its very arithmetic: the edge counts when
// p.y lies in its half-open y range (one end at or below p.y, the other above)
// and its crossing, in double, lies strictly right of p.x. Worked out whole and
// combined without branches: where the y test fails the crossing is not used (a
// horizontal edge divides by zero there, harmlessly).
bool CrossesRight(const Point2& p, const Point2& a, const Point2& b) {
    const bool inY = (a.y <= p.y) != (b.y <= p.y);
    const double t = (static_cast<double>(p.y) - a.y) / (static_cast<double>(b.y) - a.y);
    const double x = a.x + (static_cast<double>(b.x) - a.x) * t;
    return inY & (x > p.x);
}

// The generator's counts, held to what its arrays really hold.
int HeldCount(int count, std::size_t held) {
    if (count < 0) return 0;
    return static_cast<std::size_t>(count) > held ? static_cast<int>(held) : count;
}

} // namespace

// --- FindMeshEdge and its index ---------------------------------------------------

int FindMeshEdge(const Mesh& mesh, int a, int b) {
    if (a < 0 || b < 0) return -1;
    const DWORD ua = static_cast<DWORD>(a), ub = static_cast<DWORD>(b);
    for (int f = 0; f < mesh.numFaces; ++f) {
        const DWORD* v = mesh.faces[f].v;
        for (int k = 0; k < 3; ++k) {
            const DWORD p = v[k], q = v[k == 2 ? 0 : k + 1];
            if ((p == ua && q == ub) || (p == ub && q == ua)) return f * 3 + k;
        }
    }
    return -1;
}

std::uint64_t MeshEdgeIndex::Key(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

MeshEdgeIndex::MeshEdgeIndex(const Mesh& mesh, const BitArray* ends) {
    for (int f = 0; f < mesh.numFaces; ++f) {
        const DWORD* v = mesh.faces[f].v;
        for (int k = 0; k < 3; ++k) {
            const DWORD p = v[k], q = v[k == 2 ? 0 : k + 1];
            if (ends && (p > 0x7FFFFFFFu || q > 0x7FFFFFFFu || !(*ends)[static_cast<int>(p)] ||
                         !(*ends)[static_cast<int>(q)]))
                continue;
            entries_.push_back({Key(p, q), f * 3 + k});
        }
    }
    // Face order is edge order, so the first entry of a key is the first edge found.
    std::sort(entries_.begin(), entries_.end(), [](const Entry& x, const Entry& y) {
        return x.key < y.key || (x.key == y.key && x.edge < y.edge);
    });
}

int MeshEdgeIndex::Find(int a, int b) const {
    if (a < 0 || b < 0) return -1;
    const std::uint64_t key = Key(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b));
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                               [](const Entry& e, std::uint64_t k) { return e.key < k; });
    return it != entries_.end() && it->key == key ? it->edge : -1;
}

// --- TriangleGridIndex -----------------------------------------------------------------

TriangleGridIndex::TriangleGridIndex(const GenVertex* vertices, int vertexCount,
                                     const GenTriangle* triangles, int triangleCount) {
    corners_.assign(3 * static_cast<std::size_t>(std::max(triangleCount, 0)), Point2());
    struct Bounded {
        int t;
        double lx, ly, hx, hy;
    };
    std::vector<Bounded> boxes;
    boxes.reserve(static_cast<std::size_t>(std::max(triangleCount, 0)));
    double maxAbs = 0.0;
    for (int t = 0; t < triangleCount; ++t) {
        Point2 c[3];
        if (!TriangleCorners(vertices, vertexCount, triangles[t], c)) continue;
        std::copy(c, c + 3, corners_.begin() + 3 * static_cast<std::ptrdiff_t>(t));
        if (!IsFinite(c[0]) || !IsFinite(c[1]) || !IsFinite(c[2])) {
            unbounded_.push_back(t);
            continue;
        }
        Bounded b{t, c[0].x, c[0].y, c[0].x, c[0].y};
        for (int k = 1; k < 3; ++k) {
            b.lx = std::min<double>(b.lx, c[k].x);
            b.ly = std::min<double>(b.ly, c[k].y);
            b.hx = std::max<double>(b.hx, c[k].x);
            b.hy = std::max<double>(b.hy, c[k].y);
        }
        maxAbs =
            std::max({maxAbs, std::fabs(b.lx), std::fabs(b.ly), std::fabs(b.hx), std::fabs(b.hy)});
        boxes.push_back(b);
    }
    if (boxes.empty()) return;

    const double pad = maxAbs * kPadScale + kPadFloor;
    x0_ = y0_ = std::numeric_limits<double>::max();
    x1_ = y1_ = -std::numeric_limits<double>::max();
    boxes_.assign(static_cast<std::size_t>(triangleCount), Box{0.0, 0.0, -1.0, -1.0});
    for (Bounded& b : boxes) {
        b.lx -= pad, b.ly -= pad, b.hx += pad, b.hy += pad;
        x0_ = std::min(x0_, b.lx), y0_ = std::min(y0_, b.ly);
        x1_ = std::max(x1_, b.hx), y1_ = std::max(y1_, b.hy);
        boxes_[b.t] = Box{b.lx, b.ly, b.hx, b.hy};
    }

    // About two cells per triangle, shaped after the box; coarser while the lists
    // would grow far beyond the triangle count (very large triangles).
    const double w = x1_ - x0_, h = y1_ - y0_;
    const double nb = 2.0 * static_cast<double>(boxes.size());
    int gx = static_cast<int>(std::clamp(std::ceil(std::sqrt(nb * w / h)), 1.0, 2048.0));
    int gy = static_cast<int>(std::clamp(std::ceil(std::sqrt(nb * h / w)), 1.0, 2048.0));
    std::vector<int> counts;
    for (;;) {
        sx_ = gx / w;
        sy_ = gy / h;
        counts.assign(static_cast<std::size_t>(gx) * gy + 1, 0);
        std::size_t total = 0;
        for (const Bounded& b : boxes) {
            const int ix0 = MapCell(b.lx, x0_, sx_, gx), ix1 = MapCell(b.hx, x0_, sx_, gx);
            const int iy0 = MapCell(b.ly, y0_, sy_, gy), iy1 = MapCell(b.hy, y0_, sy_, gy);
            for (int iy = iy0; iy <= iy1; ++iy)
                for (int ix = ix0; ix <= ix1; ++ix)
                    ++counts[static_cast<std::size_t>(iy) * gx + ix];
            total +=
                static_cast<std::size_t>(ix1 - ix0 + 1) * static_cast<std::size_t>(iy1 - iy0 + 1);
        }
        if (total <= 16 * boxes.size() + 4096 || (gx == 1 && gy == 1)) break;
        gx = std::max(1, gx / 2);
        gy = std::max(1, gy / 2);
    }
    gx_ = gx;
    gy_ = gy;
    cellStart_.assign(counts.size(), 0);
    for (std::size_t c = 1; c < counts.size(); ++c)
        cellStart_[c] = cellStart_[c - 1] + counts[c - 1];
    cellItems_.resize(static_cast<std::size_t>(cellStart_.back()));
    std::vector<int> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (const Bounded& b : boxes) { // ascending t, so every cell lists in index order
        const int ix0 = MapCell(b.lx, x0_, sx_, gx_), ix1 = MapCell(b.hx, x0_, sx_, gx_);
        const int iy0 = MapCell(b.ly, y0_, sy_, gy_), iy1 = MapCell(b.hy, y0_, sy_, gy_);
        for (int iy = iy0; iy <= iy1; ++iy)
            for (int ix = ix0; ix <= ix1; ++ix)
                cellItems_[fill[static_cast<std::size_t>(iy) * gx_ + ix]++] = b.t;
    }
}

bool TriangleGridIndex::Holds(int t, const Point2& p) const {
    // PointInPolygon on the three corners, edge by edge.
    const Point2* c = corners_.data() + 3 * static_cast<std::ptrdiff_t>(t);
    return (CrossesRight(p, c[0], c[1]) + CrossesRight(p, c[1], c[2]) +
            CrossesRight(p, c[2], c[0])) %
               2 !=
           0;
}

int TriangleGridIndex::FirstContaining(const Point2& p) const {
    int best = -1;
    const double x = p.x, y = p.y;
    if (x >= x0_ && x <= x1_ && y >= y0_ && y <= y1_) {
        const std::size_t cell =
            static_cast<std::size_t>(MapCell(y, y0_, sy_, gy_)) * gx_ + MapCell(x, x0_, sx_, gx_);
        for (int i = cellStart_[cell]; i < cellStart_[cell + 1]; ++i) {
            const int t = cellItems_[i];
            const Box& b = boxes_[t]; // outside its widened box a triangle holds nothing
            if (x < b.lx || x > b.hx || y < b.ly || y > b.hy || !Holds(t, p)) continue;
            best = t;
            break;
        }
    }
    for (int t : unbounded_) {
        if (best >= 0 && t > best) break;
        if (Holds(t, p)) return t;
    }
    return best;
}

// --- PolygonLocator --------------------------------------------------------------------

PolygonLocator::PolygonLocator(const Point2* pts, int count)
    : pts_(pts), count_(std::max(count, 0)) {
    double maxAbs = 0.0;
    for (int i = 0; i < count_; ++i) {
        if (!IsFinite(pts_[i])) {
            direct_ = unbounded_ = true;
            return;
        }
        maxAbs = std::max({maxAbs, std::fabs(static_cast<double>(pts_[i].x)),
                           std::fabs(static_cast<double>(pts_[i].y))});
    }
    if (count_ == 0) {
        direct_ = true; // and the box stays empty
        return;
    }
    const double pad = maxAbs * kPadScale + kPadFloor;
    x0_ = x1_ = pts_[0].x;
    y0_ = y1_ = pts_[0].y;
    for (int i = 1; i < count_; ++i) {
        x0_ = std::min<double>(x0_, pts_[i].x), x1_ = std::max<double>(x1_, pts_[i].x);
        y0_ = std::min<double>(y0_, pts_[i].y), y1_ = std::max<double>(y1_, pts_[i].y);
    }
    x0_ -= pad, x1_ += pad; // the crossing's rounding is in x only; y tests are exact
    if (count_ <= 8 || !(y1_ > y0_)) return; // the box alone; few edges are cheap

    bands_ = static_cast<int>(std::min(count_, 4096));
    sy_ = bands_ / (y1_ - y0_);
    std::vector<int> counts(static_cast<std::size_t>(bands_) + 1, 0);
    auto span = [&](int i, int& lo, int& hi) {
        const Point2& a = pts_[i];
        const Point2& b = pts_[i + 1 == count_ ? 0 : i + 1];
        lo = Band(std::min(a.y, b.y));
        hi = Band(std::max(a.y, b.y));
    };
    for (int i = 0; i < count_; ++i) {
        int lo, hi;
        span(i, lo, hi);
        for (int k = lo; k <= hi; ++k)
            ++counts[k];
    }
    bandStart_.assign(counts.size(), 0);
    for (std::size_t k = 1; k < counts.size(); ++k)
        bandStart_[k] = bandStart_[k - 1] + counts[k - 1];
    bandEdges_.resize(static_cast<std::size_t>(bandStart_.back()));
    std::vector<int> fill(bandStart_.begin(), bandStart_.end() - 1);
    for (int i = 0; i < count_; ++i) {
        int lo, hi;
        span(i, lo, hi);
        for (int k = lo; k <= hi; ++k)
            bandEdges_[fill[k]++] = i;
    }
}

bool PolygonLocator::Box(double& x0, double& y0, double& x1, double& y1) const {
    x0 = x0_, y0 = y0_, x1 = x1_, y1 = y1_;
    return !unbounded_;
}

int PolygonLocator::Band(double y) const {
    return MapCell(y, y0_, sy_, bands_);
}

int PolygonLocator::Contains(const Point2& p) const {
    if (direct_) return PointInPolygon(p, pts_, count_);
    const double x = p.x, y = p.y;
    if (!(x >= x0_ && x <= x1_ && y >= y0_ && y <= y1_)) return 0;
    if (bands_ == 0) return PointInPolygon(p, pts_, count_);
    const int k = Band(y);
    int crossings = 0;
    for (int e = bandStart_[k]; e < bandStart_[k + 1]; ++e) {
        const int i = bandEdges_[e];
        crossings += CrossesRight(p, pts_[i], pts_[i + 1 == count_ ? 0 : i + 1]);
    }
    return crossings % 2;
}

// --- the contours that rule faces -----------------------------------------------------

namespace {

// The closed contours that set ids or cut holes, searched for a point in their
// order: a grid over their boxes lists, in each cell, the contours whose box meets
// it, in ascending order. A contour without a box is tried for every point.
class RuleGrid {
  public:
    explicit RuleGrid(const std::vector<PolygonLocator>& rules) : rules_(rules) {
        struct Bounded {
            int r;
            double lx, ly, hx, hy;
        };
        std::vector<Bounded> boxes;
        for (int r = 0; r < static_cast<int>(rules.size()); ++r) {
            Bounded b{r, 0, 0, 0, 0};
            if (!rules[r].Box(b.lx, b.ly, b.hx, b.hy))
                unbounded_.push_back(r);
            else if (b.lx <= b.hx && b.ly <= b.hy)
                boxes.push_back(b);
        }
        if (boxes.empty()) return;
        x0_ = y0_ = std::numeric_limits<double>::max();
        x1_ = y1_ = -std::numeric_limits<double>::max();
        for (const Bounded& b : boxes) {
            x0_ = std::min(x0_, b.lx), y0_ = std::min(y0_, b.ly);
            x1_ = std::max(x1_, b.hx), y1_ = std::max(y1_, b.hy);
        }
        g_ = static_cast<int>(
            std::clamp(8.0 * std::sqrt(static_cast<double>(boxes.size())), 1.0, 256.0));
        sx_ = x1_ > x0_ ? g_ / (x1_ - x0_) : 0.0;
        sy_ = y1_ > y0_ ? g_ / (y1_ - y0_) : 0.0;
        cells_.assign(static_cast<std::size_t>(g_) * g_, {});
        for (const Bounded& b : boxes) // ascending r
            for (int iy = MapCell(b.ly, y0_, sy_, g_); iy <= MapCell(b.hy, y0_, sy_, g_); ++iy)
                for (int ix = MapCell(b.lx, x0_, sx_, g_); ix <= MapCell(b.hx, x0_, sx_, g_); ++ix)
                    cells_[static_cast<std::size_t>(iy) * g_ + ix].push_back(b.r);
    }

    // Index of the first contour that holds p; -1 when none does.
    int First(const Point2& p) const {
        static const std::vector<int> kNone;
        const double x = p.x, y = p.y;
        const std::vector<int>& cell =
            g_ > 0 && x >= x0_ && x <= x1_ && y >= y0_ && y <= y1_
                ? cells_[static_cast<std::size_t>(MapCell(y, y0_, sy_, g_)) * g_ +
                         MapCell(x, x0_, sx_, g_)]
                : kNone;
        std::size_t i = 0, j = 0;
        while (i < cell.size() || j < unbounded_.size()) {
            const int r = j == unbounded_.size() || (i < cell.size() && cell[i] < unbounded_[j])
                              ? cell[i++]
                              : unbounded_[j++];
            if (rules_[r].Contains(p)) return r;
        }
        return -1;
    }

  private:
    const std::vector<PolygonLocator>& rules_;
    double x0_ = 0.0, y0_ = 0.0, x1_ = -1.0, y1_ = -1.0;
    double sx_ = 0.0, sy_ = 0.0;
    int g_ = 0;
    std::vector<std::vector<int>> cells_;
    std::vector<int> unbounded_;
};

} // namespace

// --- TerrainBuilder: inserts and final mesh ------------------------------------------

bool TerrainBuilder::CollectInserts(IParamBlock2* pb) {
    contours.clear();
    contourCount = 0;
    if (!pb) return true;
    try {
        for (int i = 0; i < kListSlots; ++i) {
            INode* node = nullptr;
            int mtlId = 0, type = 0, split = 0;
            Interval valid = FOREVER;
            pb->GetValue(kInsertNode, 0, node, valid, i);
            pb->GetValue(kInsertId, 0, mtlId, valid, i);
            pb->GetValue(kInsertType, 0, type, valid, i);
            pb->GetValue(kInsertSplit, 0, split, valid, i);
            if (!node) continue;

            // The node's shape, read as the height lines are read.
            Object* ref = node->GetObjectRef();
            if (!ref) continue;
            Object* obj = ref->Eval(0).obj;
            if (!obj || !obj->CanConvertToType(genericShapeClassID)) continue;
            Object* converted = obj->ConvertToType(0, splineShapeClassID);
            if (!converted) continue;
            PolyShape shape;
            if (auto* so = dynamic_cast<ShapeObject*>(converted))
                so->MakePolyShape(0, shape, -2, FALSE);
            if (converted != obj) converted->DeleteThis();
            const Matrix3 tm = node->GetObjectTM(0);

            for (int l = 0; l < shape.numLines && l < static_cast<int>(shape.lines.size()); ++l) {
                const PolyLine& line = shape.lines[l];
                const int count = HeldCount(line.numPts, line.pts.size());
                InsertContour contour(count, mtlId, line.IsClosed() != 0, type, split != 0);
                for (int k = 0; k < count; ++k)
                    contour.points[k] = MakePoint2(line.pts[k].p * tm);
                contours.push_back(std::move(contour));
                ++contourCount;
            }
        }
    } catch (...) {
        // Out of memory while collecting: the build goes on without inserts.
        contours.clear();
        contourCount = 0;
    }
    return true;
}

void TerrainBuilder::WriteGeneratorMesh(Mesh& mesh, const Matrix3& tm) {
    Matrix3 inv = tm;
    inv.Invert();
    mesh.Init();
    const int vc = HeldCount(vertexCount, vertices.size());
    const int tc = HeldCount(triangleCount, triangles.size());
    mesh.setNumVerts(vc);
    // Retired vertices too: no triangle uses them now, so they stay isolated.
    for (int i = 0; i < vc; ++i)
        mesh.setVert(i, GridPoint(vertices[i].pos) * inv);
    mesh.setNumFaces(tc);
    for (int t = 0; t < tc; ++t) {
        const GenTriangle& g = triangles[t];
        Face& face = mesh.faces[t];
        face.setVerts(static_cast<DWORD>(g.v0), static_cast<DWORD>(g.v1), static_cast<DWORD>(g.v2));
        face.setEdgeVisFlags(1, 1, 1);
        face.setSmGroup(1);
        face.setMatID(static_cast<MtlID>(g.id - 1));
    }
    mesh.buildBoundingBox();
}

int TerrainBuilder::IdAt(const Point2& p) const {
    const int vc = HeldCount(vertexCount, vertices.size());
    const int tc = HeldCount(triangleCount, triangles.size());
    for (int t = 0; t < tc; ++t) {
        Point2 c[3];
        if (TriangleCorners(vertices.data(), vc, triangles[t], c) && PointInPolygon(p, c, 3))
            return triangles[t].id - 1;
    }
    return defaultId - 1;
}

bool InWorkingRange(const Point3& p) {
    // Negated so that NaN is out of range too.
    return !(std::fabs(p.x) > kMostCoordinate) && !(std::fabs(p.y) > kMostCoordinate) &&
           !(std::fabs(p.z) > kMostCoordinate) && std::isfinite(p.x) && std::isfinite(p.y) &&
           std::isfinite(p.z);
}

bool TerrainBuilder::GeneratorMeshInRange(const Matrix3& tm) const {
    Matrix3 inv = tm;
    inv.Invert();
    const int vc = HeldCount(vertexCount, vertices.size());
    for (int i = 0; i < vc; ++i)
        if (!InWorkingRange(GridPoint(vertices[i].pos) * inv)) return false;
    return true;
}

std::vector<char> TerrainBuilder::UsableContours(const Matrix3& itm) {
    std::vector<char> usable(contours.size(), 1);
    for (std::size_t c = 0; c < contours.size(); ++c) {
        const InsertContour& ic = contours[c];
        const int count = HeldCount(ic.count, ic.points.size());
        for (int i = 0; i < count && usable[c]; ++i)
            usable[c] = IsFinite(ic.points[i]) && InWorkingRange(GridPoint(ic.points[i]) * itm);
        if (!usable[c]) ++contoursSkipped;
    }
    return usable;
}

bool TerrainBuilder::FillTriangleInput(TriangleInput& in, const std::vector<char>* usable) const {
    in = TriangleInput();
    const int vc = HeldCount(vertexCount, vertices.size());
    auto skipped = [&](std::size_t c) { return usable && (c >= usable->size() || !(*usable)[c]); };
    std::int64_t pointTotal = 0, segmentTotal = 0;
    for (std::size_t k = 0; k < contours.size(); ++k) {
        if (skipped(k)) continue;
        const InsertContour& c = contours[k];
        const int count = HeldCount(c.count, c.points.size());
        pointTotal += count;
        segmentTotal += c.closed ? count : std::max(count - 1, 0);
    }
    if (pointTotal == 0) return false;
    // Triangle counts in int, and its output holds more points than its input.
    if (vc + pointTotal > std::numeric_limits<int>::max() / 4) return false;

    in.points.reserve(static_cast<std::size_t>(2 * (vc + pointTotal)));
    in.segments.reserve(static_cast<std::size_t>(2 * segmentTotal));
    in.segmentMarkers.reserve(static_cast<std::size_t>(segmentTotal));
    for (int i = 0; i < vc; ++i) {
        in.points.push_back(vertices[i].pos.x);
        in.points.push_back(vertices[i].pos.y);
    }
    int base = vc; // index of the contour's first point
    for (std::size_t k = 0; k < contours.size(); ++k) {
        if (skipped(k)) continue;
        const InsertContour& c = contours[k];
        const int count = HeldCount(c.count, c.points.size());
        for (int i = 0; i < count; ++i) {
            in.points.push_back(c.points[i].x);
            in.points.push_back(c.points[i].y);
        }
        // Consecutive points, and for a closed contour the closing segment too (a
        // closed contour of one point gives a segment to itself, which Triangle
        // ignores).
        for (int i = 0; i < count; ++i) {
            const int j = i + 1 == count ? 0 : i + 1;
            if (j > i || c.closed) {
                in.segments.push_back(base + i);
                in.segments.push_back(base + j);
                in.segmentMarkers.push_back(c.split ? 1 : 0);
            }
        }
        base += count;
    }
    return true;
}

bool TerrainBuilder::RetriangulateInserts(Mesh& mesh, const Matrix3& tm) {
    finalMeshOutcome = FinalMeshOutcome::NoInserts;
    finalMeshNote.clear();
    contoursSkipped = 0;
    WriteGeneratorMesh(mesh, tm);

    const int vc = HeldCount(vertexCount, vertices.size());
    const int tc = HeldCount(triangleCount, triangles.size());
    const Matrix3 itm = Inverse(tm);
    // A contour that cannot be lifted into object space is left out of everything.
    const std::vector<char> usable = UsableContours(itm);
    TriangleInput in;
    if (!FillTriangleInput(in, &usable))
        return false; // no contour point: the generator's mesh is final

    // A failed triangulation, or one without a face or with a vertex beyond float
    // range, leaves the generator's mesh.
    finalMeshOutcome = FinalMeshOutcome::Fallback;
    TriangleOutput out;
    TriangulationFailure why = TriangulationFailure::None;
    if (!TriangulateInserts(in, out, &why)) {
        finalMeshNote = DescribeTriangulationFailure(why);
        return false;
    }
    if (out.TriangleCount() == 0) {
        finalMeshNote = "Triangle returned no triangle";
        return false;
    }

    // Vertices: Triangle's points lifted onto the heightfield, into object space.
    const int np = out.PointCount();
    std::vector<Point3> lifted(static_cast<std::size_t>(np));
    for (int i = 0; i < np; ++i) {
        lifted[i] = GridPoint(Point2(out.points[2 * i], out.points[2 * i + 1])) * itm;
        if (!InWorkingRange(lifted[i])) {
            finalMeshNote =
                "a point of the triangulation lies beyond the working range on the heightfield";
            return false;
        }
    }
    mesh.setNumVerts(np);
    for (int i = 0; i < np; ++i)
        mesh.setVert(i, lifted[i]);

    // Faces: the id under the centroid, then the first closed contour that holds
    // the centroid sets its id (type 1) or removes the face (any other type but 0).
    const int nt = out.TriangleCount();
    mesh.setNumFaces(nt);
    BitArray delfaces(nt);
    const TriangleGridIndex underIndex(vertices.data(), vc, triangles.data(), tc);
    std::vector<PolygonLocator> locators;
    std::vector<int> rules; // contours that rule faces, in order
    locators.reserve(contours.size());
    for (int c = 0; c < static_cast<int>(contours.size()); ++c) {
        const InsertContour& ic = contours[c];
        if (!ic.closed || ic.type == 0 || !usable[c]) continue;
        rules.push_back(c);
        locators.emplace_back(ic.points.data(), HeldCount(ic.count, ic.points.size()));
    }
    const RuleGrid ruleGrid(locators);
    for (int f = 0; f < nt; ++f) {
        const int p = out.triangles[3 * f], q = out.triangles[3 * f + 1],
                  r = out.triangles[3 * f + 2];
        Face& face = mesh.faces[f];
        face.setVerts(static_cast<DWORD>(p), static_cast<DWORD>(q), static_cast<DWORD>(r));
        face.setEdgeVisFlags(1, 1, 1);
        face.setSmGroup(1);
        const Point3 centroid = (mesh.verts[p] + mesh.verts[q] + mesh.verts[r]) / 3.0f;
        const Point2 w = MakePoint2(centroid * tm);
        const int under = underIndex.FirstContaining(w);
        int mtl = under >= 0 ? triangles[under].id - 1 : defaultId - 1;
        const int k = ruleGrid.First(w);
        if (k >= 0) {
            const InsertContour& ic = contours[rules[k]];
            if (ic.type == 1)
                mtl = ic.id - 1;
            else
                delfaces.Set(f);
        }
        face.setMatID(static_cast<MtlID>(mtl));
    }

    // Selection: the points and edges of the marked output segments (split
    // contours and the convex hull). Of the two faces on an interior edge only
    // the first one found carries the bit.
    BitArray selVerts(np);
    BitArray selEdges(3 * nt);
    const int ns = out.SegmentCount();
    for (int s = 0; s < ns; ++s) {
        if (out.segmentMarkers[s] == 0) continue;
        selVerts.Set(out.segments[2 * s]);
        selVerts.Set(out.segments[2 * s + 1]);
    }
    const MeshEdgeIndex edgeIndex(mesh, &selVerts);
    for (int s = 0; s < ns; ++s) {
        if (out.segmentMarkers[s] == 0) continue;
        const int e = edgeIndex.Find(out.segments[2 * s], out.segments[2 * s + 1]);
        if (e != -1) selEdges.Set(e);
    }
    mesh.vertSel = selVerts;
    mesh.edgeSel = selEdges;

    mesh.DeleteFaceSet(delfaces);
    mesh.DeleteIsoVerts(); // also the vertices that only removed faces used
    mesh.InvalidateGeomCache();
    finalMeshOutcome = FinalMeshOutcome::Triangulated;
    return true;
}

void CutAlongSelectedEdges(Mesh& mesh) {
    MNMesh mn;
    mn.Init();
    mn.Clear();
    mn.AddTri(mesh);
    mn.FillInMesh();
    mn.SplitFlaggedEdges(MN_SEL);
    mn.OutToTri(mesh);
    mesh.InvalidateTopologyCache();
    mesh.buildBoundingBox();
}

void TerrainBuilder::BuildFinalMesh(Mesh& mesh, const Matrix3& tm) {
    finalMeshOutcome = FinalMeshOutcome::NotWritten;
    finalMeshNote.clear();
    contoursSkipped = 0;
    // The terrain must reach object space as finite numbers, or nothing is written.
    if (!HasFiniteInverse(tm)) {
        finalMeshNote = "the land object's transform cannot be inverted";
        return;
    }
    if (!GeneratorMeshInRange(tm)) {
        finalMeshNote =
            "the terrain lies beyond the working range (1e30) in the land object's space";
        return;
    }
    try {
        if (RetriangulateInserts(mesh, tm)) CutAlongSelectedEdges(mesh);
    } catch (...) {
        // Out of memory on the way: the generator's mesh, or failing that none.
        finalMeshOutcome = FinalMeshOutcome::Fallback;
        finalMeshNote = "memory ran out";
        try {
            WriteGeneratorMesh(mesh, tm);
        } catch (...) {
            mesh.Init();
        }
    }
}
