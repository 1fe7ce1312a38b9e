// Edge-cache entries: edge qualification on triangle and polygon meshes, the
// padded and capped grid, its sub-cell lists, and the nearest-edge query.
//
// The sub-cell lists are a pruned form of the cell's scan: a sub-cell keeps the
// cell's segments whose distance lower bound (the x-y distance from the sub-cell's
// box to the segment, less a rounding margin) is at most the list radius, in bound
// order. The query walks that list while the bound is not above the best distance
// found; what it skips lies farther than the best, so the answer is the scan's.
#include "EdgeCacheEntry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/GeometryHelpers.h"
#include "platform/core/Interface.h"
#include "platform/mesh/AdjEList.h"
#include "platform/mesh/MNMesh.h"
#include "platform/mesh/Mesh.h"
#include "platform/scene/INode.h"
#include "platform/scene/Object.h"

namespace {

// BuildGrid gives up below this size and cellIndex repeats the test, so such an entry answers
// queries with kNoEdgeDistance.
constexpr float kMinCellSize = 0.001f;
constexpr std::int64_t kMaxCells = std::int64_t(1) << 22;
// This cap (33,554,432) and kMaxCells both fit in an int, which is why cellStart_ and cellIds_ can
// hold plain int offsets even though the sizes are first worked out in 64 bits.
constexpr std::int64_t kMaxIds = std::int64_t(1) << 25;
// Cells listing more segments than this get sub-cell lists.
constexpr int kScanLimit = 16;
// Per axis, so a subdivided cell has at most 16 x 16 = 256 sub-cells.
constexpr int kMaxSubdivisions = 16;

// Candidate order of the scan: the smaller distance, then the earlier segment,
// then foot (0) before first end (1) before second end (2).
struct Best {
    // Until a candidate is taken, id is -1 and distance is the "no edge" value, so a first
    // candidate must be strictly nearer than 1e9. The tie branch tests id >= 0 for the same
    // reason.
    float distance = kNoEdgeDistance;
    int id = -1;
    int kind = 0;
    // A NaN distance fails both comparisons and is never taken. Because ties are settled by id and
    // kind and not by arrival, the result does not depend on the order in which candidates are
    // offered.
    void Offer(float d, int i, int k, const Point3& q, Point3& nearest) {
        if (d < distance || (d == distance && id >= 0 && (i < id || (i == id && k < kind)))) {
            distance = d;
            id = i;
            kind = k;
            nearest = q;
        }
    }
};

// Both ends are offered even when there is no foot, so a zero-length segment still counts as a
// point.
void OfferSegment(const Point3& p, const EdgeSegment& s, int id, Best& best, Point3& nearest) {
    float d;
    Point3 foot;
    if (PointSegmentDistance(p, s.a, s.b, d, foot)) best.Offer(d, id, 0, foot, nearest);
    best.Offer((s.a - p).Length(), id, 1, s.a, nearest);
    best.Offer((s.b - p).Length(), id, 2, s.b, nearest);
}

// The fast query's candidate order is the scan's; it differs only in skipping
// what cannot win: a candidate whose squared distance s exceeds the best's by more
// than kPrune would round to a distance above the best (sqrt is monotone and
// correctly rounded), so it is neither taken nor a tie, and its sqrt is not
// worked out. A segment whose box (widened by the rounding slack of a foot)
// already lies that far is skipped whole.
constexpr float kPrune = 1.000001f;

// Keeps the squared distance for cheap rejection beside the rounded distance that decides the
// winner. The two must be updated together, since Worth reads one and the comparison in Offer
// reads the other.
struct PrunedBest {
    float distance = kNoEdgeDistance;
    float squared = 0.0f; // of the best candidate
    int id = -1;
    int kind = 0;
    // With nothing found yet, any candidate gets through. Afterwards, a best of squared distance 4
    // lets through values up to about 4.000004; the small excess keeps candidates whose square
    // root might round to exactly the same distance.
    bool Worth(float s) const { return id < 0 || s <= squared * kPrune; }
    void Offer(float s, int i, int k, const Point3& q, Point3& nearest) {
        if (!Worth(s)) return;
        const float d = std::sqrt(s);
        // The comparison is on the rounded root, not on s: two different squares can round to one
        // distance, and then the lower segment index has to win, as it does in Best.
        if (d < distance || (d == distance && id >= 0 && (i < id || (i == id && k < kind)))) {
            distance = d;
            squared = s;
            id = i;
            kind = k;
            nearest = q;
        }
    }
};

void OfferCandidates(const Point3& p, const EdgeSegment& s, int id, PrunedBest& best,
                     Point3& nearest) {
    const Point3 w = s.b - s.a;
    // For a zero-length segment this is 0 / 0, and the NaN fails both range comparisons below,
    // which leaves just the two ends.
    const float u = ((p - s.a) % w) / (w % w);
    if (u >= 0.0f && u <= 1.0f) {
        const Point3 foot = s.a + w * u;
        best.Offer((p - foot).LengthSquared(), id, 0, foot, nearest);
    }
    best.Offer((s.a - p).LengthSquared(), id, 1, s.a, nearest);
    best.Offer((s.b - p).LengthSquared(), id, 2, s.b, nearest);
}

// Four segments at once: each lane does OfferCandidates' float operations in the
// same order (no contraction), so its values are the scalar ones; the candidates
// are then offered lane by lane.
typedef float Lanes4 __attribute__((vector_size(16)));

// memcpy reads the four floats without casting a float pointer to the vector type, so no aliasing
// rule is broken.
Lanes4 Load4(const float* v) {
    Lanes4 r;
    std::memcpy(&r, v, sizeof r);
    return r;
}

void OfferBlock(const Point3& p, const EdgeCacheEntry::SubBlock& b, PrunedBest& best,
                Point3& nearest) {
    const Lanes4 ax = Load4(b.ax), ay = Load4(b.ay), az = Load4(b.az);
    const Lanes4 wx = Load4(b.bx) - ax, wy = Load4(b.by) - ay, wz = Load4(b.bz) - az;
    // A scalar minus a vector applies the scalar to all four lanes. The operand order follows the
    // scalar code: p - a here, but end - p for the end distances below.
    const Lanes4 qx = p.x - ax, qy = p.y - ay, qz = p.z - az; // p - a
    const Lanes4 u = (qx * wx + qy * wy + qz * wz) / (wx * wx + wy * wy + wz * wz);
    const Lanes4 fx = ax + wx * u, fy = ay + wy * u, fz = az + wz * u;
    const Lanes4 dfx = p.x - fx, dfy = p.y - fy, dfz = p.z - fz;
    const Lanes4 sf = dfx * dfx + dfy * dfy + dfz * dfz;
    const Lanes4 dax = ax - p.x, day = ay - p.y, daz = az - p.z;
    const Lanes4 sa = dax * dax + day * day + daz * daz;
    const Lanes4 dbx = Load4(b.bx) - p.x, dby = Load4(b.by) - p.y, dbz = Load4(b.bz) - p.z;
    const Lanes4 sb = dbx * dbx + dby * dby + dbz * dbz;
    for (int l = 0; l < 4; ++l) {
        const int id = b.id[l];
        // Unused lanes hold zero ends, so the arithmetic above gives them a NaN u and meaningless
        // end distances. They must not be offered, and since lanes are filled from 0 upward the
        // first negative id ends the block.
        if (id < 0) break; // padding ends the block
        // A lane whose least candidate is not worth a look has nothing to offer.
        const bool onSegment = u[l] >= 0.0f && u[l] <= 1.0f;
        // When the foot is off the segment, sf belongs to a point on the extended line and could
        // be smaller than the true distance, so sa stands in for it.
        const float least = std::min(onSegment ? sf[l] : sa[l], std::min(sa[l], sb[l]));
        if (!best.Worth(least)) continue;
        if (onSegment) best.Offer(sf[l], id, 0, Point3(fx[l], fy[l], fz[l]), nearest);
        best.Offer(sa[l], id, 1, Point3(b.ax[l], b.ay[l], b.az[l]), nearest);
        best.Offer(sb[l], id, 2, Point3(b.bx[l], b.by[l], b.bz[l]), nearest);
    }
}

void OfferPruned(const Point3& p, const EdgeSegment& s, const float* box, int id, PrunedBest& best,
                 Point3& nearest) {
    if (best.id >= 0) {
        // Gap between p and the box along one axis, zero when p lies between the two faces. With a
        // box from 2 to 5 in x, p.x = 0 gives 2, p.x = 3 gives 0 and p.x = 6 gives 1. The three
        // gaps combined are a lower bound on the distance to anything inside the box.
        const float gx = std::max(std::max(box[0] - p.x, p.x - box[3]), 0.0f);
        const float gy = std::max(std::max(box[1] - p.y, p.y - box[4]), 0.0f);
        const float gz = std::max(std::max(box[2] - p.z, p.z - box[5]), 0.0f);
        if (!best.Worth(gx * gx + gy * gy + gz * gz)) return;
    }
    OfferCandidates(p, s, id, best, nearest);
}

// Floor of (x - origin) / size in float, as a cell coordinate.
float CellCoord(float x, float origin, float size) {
    return std::floor((x - origin) / size);
}

// 2D geometry in double for the sub-cell bounds.
struct Box2d {
    double x0, y0, x1, y1;
};

// Zero inside the box. For a box from (0, 0) to (1, 1) and the point (4, 5), dx = 3 and dy = 4,
// giving 5.
double PointBoxDistance(double x, double y, const Box2d& b) {
    const double dx = std::max({b.x0 - x, 0.0, x - b.x1});
    const double dy = std::max({b.y0 - y, 0.0, y - b.y1});
    return std::sqrt(dx * dx + dy * dy);
}

double PointSegmentDistance2d(double px, double py, double ax, double ay, double bx, double by) {
    const double wx = bx - ax, wy = by - ay;
    const double len2 = wx * wx + wy * wy;
    // A segment without length in x and y, such as a vertical edge, is measured as the point a
    // instead of dividing by zero.
    double u = len2 > 0.0 ? ((px - ax) * wx + (py - ay) * wy) / len2 : 0.0;
    u = std::clamp(u, 0.0, 1.0);
    const double dx = px - (ax + wx * u), dy = py - (ay + wy * u);
    return std::sqrt(dx * dx + dy * dy);
}

// Does segment a-b cross the box (Liang-Barsky clipping)?
bool SegmentHitsBox(double ax, double ay, double bx, double by, const Box2d& b) {
    double t0 = 0.0, t1 = 1.0;
    const double dx = bx - ax, dy = by - ay;
    // One entry per side of the box. The segment meets the side at parameter q / p; a negative p
    // means it is entering there, which raises t0, and a positive p means it is leaving, which
    // lowers t1. With ax = -1, bx = 3 and a box from 0 to 1 in x, the two sides give 0.25 and 0.5,
    // so the segment is between them for t in [0.25, 0.5].
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - b.x0, b.x1 - ax, ay - b.y0, b.y1 - ay};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side: either the whole segment is outside it, or the side sets no
        // limit. Handling it here also avoids a division by zero.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 > t1) return false;
    }
    return true;
}

// Works in x and y alone, so the result never exceeds the 3D distance from a point over the box.
// When the two shapes do not touch, the minimum is reached at an end of the segment or at a corner
// of the box, so two end distances and four corner distances are enough.
double SegmentBoxDistance(const EdgeSegment& s, const Box2d& b) {
    const double ax = s.a.x, ay = s.a.y, bx = s.b.x, by = s.b.y;
    if (SegmentHitsBox(ax, ay, bx, by, b)) return 0.0;
    double d = std::min(PointBoxDistance(ax, ay, b), PointBoxDistance(bx, by, b));
    const double cx[4] = {b.x0, b.x1, b.x0, b.x1}, cy[4] = {b.y0, b.y0, b.y1, b.y1};
    for (int k = 0; k < 4; ++k)
        d = std::min(d, PointSegmentDistance2d(cx[k], cy[k], ax, ay, bx, by));
    return d;
}

// The qualification of one candidate edge; the face tests are called only when
// their switch is on and the edge is not open.
template <class Coplanar, class Smooth, class Material>
bool Qualifies(const EdgeParams& p, bool selected, bool open, Coplanar coplanar, Smooth smooth,
               Material material) {
    if (!p.selectionOnly && !p.complanarOn && !p.smoothOn && !p.openEdges && !p.matIdOn)
        return true;
    const bool sel = p.selectionOnly && selected;
    const bool opn = p.openEdges && open;
    // The !open test must stay in front of the call. For an open edge one of the face indices the
    // callbacks use may name no face, and short-circuiting keeps them from reading it.
    const bool cop = p.complanarOn && !open && coplanar();
    const bool smo = p.smoothOn && !open && smooth();
    const bool mat = p.matIdOn && !open && material();
    // And mode. Having the open switch on together with coplanar, smoothing or material qualifies
    // nothing, since an open edge fails those three and a shared edge fails the open test.
    if (p.combineMode == 0)
        return (!p.selectionOnly || sel) && (!p.openEdges || opn) && (!p.complanarOn || cop) &&
               (!p.smoothOn || smo) && (!p.matIdOn || mat);
    if (p.combineMode == 1) return sel || opn || cop || smo || mat;
    // An unknown combine mode selects no edge, unless no switch is on, in which case the early
    // return has already accepted it.
    return false;
}

bool Coplanar(const Point3& n0, const Point3& n1, float angleRad) {
    const double dot = std::clamp(static_cast<double>(n0 % n1), -1.0, 1.0);
    // Strictly less, so an angle of 0 rejects even exactly coplanar faces: acos(1) = 0 is not
    // below 0.
    return std::acos(dot) < angleRad;
}

} // namespace

bool PointSegmentDistance(const Point3& p, const Point3& a, const Point3& b, float& distance,
                          Point3& foot) {
    const Point3 w = b - a;
    const float u = ((p - a) % w) / (w % w);
    if (!(u >= 0.0f && u <= 1.0f)) return false; // also a zero-length segment (NaN)
    foot = a + w * u;
    distance = (p - foot).Length();
    return true;
}

Point3 MeshFaceNormal(const Mesh& mesh, int face) {
    const Face& f = mesh.faces[face];
    const Point3 p0 = mesh.verts[f.v[0]], p1 = mesh.verts[f.v[1]], p2 = mesh.verts[f.v[2]];
    // The length is twice the triangle's area and the direction follows the vertex order, so
    // callers that compare angles have to normalise it first.
    return (p1 - p0) ^ (p2 - p0);
}

static bool SmoothTest(DWORD g0, DWORD g1, int mode) {
    // Groups 0b011 and 0b110 share 0b010, so mode 0 accepts the pair and mode 1 rejects it. Two
    // faces with no group at all share nothing and therefore pass mode 1.
    const DWORD shared = g0 & g1;
    if (mode == 0) return shared != 0;
    if (mode == 1) return shared == 0;
    return false;
}

bool MeshSmoothTest(const Face& f0, const Face& f1, int mode) {
    return SmoothTest(f0.smGroup, f1.smGroup, mode);
}
bool PolySmoothTest(const MNFace& f0, const MNFace& f1, int mode) {
    return SmoothTest(f0.smGroup, f1.smGroup, mode);
}

bool MaterialTest(MtlID m0, MtlID m1, const EdgeParams& p) {
    const int a = m0, b = m1;
    if (!p.matIdRangeOn) {
        if (p.matIdEq == 0) return a == b;
        if (p.matIdEq == 1) return a != b;
        return false;
    }
    // With a range, the pair matches in either order, because which of the two faces comes first
    // along an edge has no meaning here. Ids 3 and 7 accept (3, 7) and (7, 3) but not (3, 3).
    if (p.matIdEq == 0)
        return (a == p.rangeId1 && b == p.rangeId2) || (a == p.rangeId2 && b == p.rangeId1);
    if (p.matIdEq == 1)
        return (a != p.rangeId1 && b != p.rangeId2) || (a != p.rangeId2 && b != p.rangeId1);
    return false;
}

bool MeshMaterialTest(const Mesh& mesh, int f0, int f1, const EdgeParams& p) {
    return MaterialTest(mesh.getFaceMtlIndex(f0), mesh.getFaceMtlIndex(f1), p);
}

bool PolyMaterialTest(const MNFace& f0, const MNFace& f1, const EdgeParams& p) {
    return MaterialTest(f0.material, f1.material, p);
}

void ExpandMin(const Point3& p, Point3& c) {
    c.x = std::min(c.x, p.x);
    c.y = std::min(c.y, p.y);
    c.z = std::min(c.z, p.z);
}

void ExpandMax(const Point3& p, Point3& c) {
    c.x = std::max(c.x, p.x);
    c.y = std::max(c.y, p.y);
    c.z = std::max(c.z, p.z);
}

std::mutex& SceneEvaluationLock() {
    // Constant-initialised and trivially destroyed, so render threads may use it at
    // any time; an object on the heap would be lost when the module unloads.
    static std::mutex m;
    return m;
}

EdgeCacheEntry::EdgeCacheEntry(ULONG handle, const EdgeParams& p) : nodeHandle(handle), params(p) {
    // The multiplier scales the cell size, so zero or less would leave no usable grid. At least 1
    // also guarantees that the widening in BuildGrid gives a cell no narrower than the distance.
    // Only the entry's own copy is changed.
    if (params.cellMult < 1) params.cellMult = 1;
}

std::shared_ptr<EdgeCacheEntry> EdgeCacheEntry::Build(ULONG handle, TimeValue t,
                                                      const EdgeParams& params) {
    std::shared_ptr<EdgeCacheEntry> e;
    {
        // The lock covers the lookup, the evaluation and the reading of the mesh. It is released
        // before the grid is built, which works on the copied segments alone, so other builders do
        // not wait for that part.
        std::lock_guard<std::mutex> lock(SceneEvaluationLock());
        INode* node = GetCOREInterface()->GetINodeByHandle(handle);
        if (!node) return nullptr;
        Object* obj = node->EvalWorldState(t, TRUE).obj;
        if (!obj) return nullptr;
        e = std::make_shared<EdgeCacheEntry>(handle, params);
        e->object = obj;
        e->beginCollection();
        // An object that already is a polygon or triangle object is read directly; conversion is
        // tried just for the remaining kinds.
        if (obj->IsSubClassOf(polyObjectClassID)) {
            if (auto* poly = dynamic_cast<PolyObject*>(obj)) e->collectPoly(poly->mm);
        } else if (obj->IsSubClassOf(triObjectClassID)) {
            if (auto* tri = dynamic_cast<TriObject*>(obj)) e->collectMesh(tri->mesh);
        } else if (obj->CanConvertToType(polyObjectClassID)) {
            if (Object* converted = obj->ConvertToType(t, polyObjectClassID)) {
                if (auto* poly = dynamic_cast<PolyObject*>(converted)) e->collectPoly(poly->mm);
                // A conversion may hand back the object itself, which belongs to the scene and
                // must not be deleted. A distinct result is ours to delete, and can go at once
                // because addSegment has copied the end points.
                if (converted != obj) converted->DeleteThis();
            }
        }
    }
    e->endCollection(); // the grid needs no host data
    e->BuildGrid();
    return e;
}

// Clears the collection but not the grid arrays, which still describe the old segments. Collection
// therefore has to be followed by endCollection and then BuildGrid before the entry is queried.
void EdgeCacheEntry::beginCollection() {
    segments.clear();
    totalLength_ = 0.0;
    boxMin = boxMax = Point3(0.0f, 0.0f, 0.0f);
    cellSize = 0.0f;
}

void EdgeCacheEntry::addSegment(const Point3& a, const Point3& b) {
    // One infinite or NaN coordinate would spoil the box, the total length and with them the cell
    // size of the whole grid.
    if (!IsFinite(a) || !IsFinite(b)) return;
    if (segments.empty()) {
        // The first segment replaces the zero box set by beginCollection; otherwise the box would
        // always stretch to the origin, even for a mesh far away from it.
        boxMin = boxMax = a;
    }
    ExpandMin(a, boxMin);
    ExpandMin(b, boxMin);
    ExpandMax(a, boxMax);
    ExpandMax(b, boxMax);
    totalLength_ += (a - b).Length();
    segments.push_back({a, b});
}

void EdgeCacheEntry::endCollection() {
    // Lengths 1 and 3 with cellMult 2 give a mean of 2 and a cell size of 4. Segments that are all
    // of zero length give 0, which BuildGrid may still widen from the distance setting.
    cellSize = segments.empty()
                   ? 0.0f
                   : static_cast<float>(totalLength_ / static_cast<double>(segments.size()) *
                                        params.cellMult);
}

void EdgeCacheEntry::CollectMeshEdges(const Mesh& mesh) {
    beginCollection();
    collectMesh(mesh);
    endCollection();
    BuildGrid();
}

void EdgeCacheEntry::CollectPolyEdges(const MNMesh& mesh) {
    beginCollection();
    collectPoly(mesh);
    endCollection();
    BuildGrid();
}

void EdgeCacheEntry::CollectSegments(std::span<const EdgeSegment> given) {
    beginCollection();
    for (const EdgeSegment& s : given)
        addSegment(s.a, s.b);
    endCollection();
    BuildGrid();
}

int EdgeCacheEntry::SubdividedCellCount() const {
    return static_cast<int>(
        std::count_if(subBase_.begin(), subBase_.end(), [](int b) { return b >= 0; }));
}

void EdgeCacheEntry::collectMesh(const Mesh& mesh) {
    const AdjEList edges(mesh);
    const Face* faces = mesh.faces.data();
    for (const MEdge& e : edges.edges) {
        // Hidden edges are dropped before qualification, so they stay out even when no switch is
        // on.
        if (!e.Visible(faces)) continue;
        const bool open = e.f[0] == UNDEFINED || e.f[1] == UNDEFINED;
        // For an open edge one of these is the converted UNDEFINED value and no valid index.
        // Qualifies does not call the lambdas that use them in that case.
        const int f0 = static_cast<int>(e.f[0]), f1 = static_cast<int>(e.f[1]);
        const bool ok = Qualifies(
            params, e.Selected(faces, mesh.edgeSel) != 0, open,
            [&] {
                return Coplanar(Normalize(MeshFaceNormal(mesh, f0)),
                                Normalize(MeshFaceNormal(mesh, f1)), params.angleRad);
            },
            [&] { return MeshSmoothTest(faces[f0], faces[f1], params.smoothEq); },
            [&] { return MeshMaterialTest(mesh, f0, f1, params); });
        if (ok) addSegment(mesh.verts[e.v[0]], mesh.verts[e.v[1]]);
    }
}

void EdgeCacheEntry::collectPoly(const MNMesh& mesh) {
    // The stated counts are limited to the real array sizes, so a count larger than its array
    // cannot lead to reads past the end.
    const int numv = std::min(mesh.numv, static_cast<int>(mesh.v.size()));
    const int numf = std::min(mesh.numf, static_cast<int>(mesh.f.size()));
    const int nume = std::min(mesh.nume, static_cast<int>(mesh.e.size()));
    // The range checks come before the flag is read, so a missing vertex (negative or too large an
    // index) is handled like a dead one.
    auto liveVert = [&](int v) { return v >= 0 && v < numv && !mesh.v[v].GetFlag(MN_DEAD); };
    auto liveFace = [&](int f) { return f >= 0 && f < numf && !mesh.f[f].GetFlag(MN_DEAD); };
    for (int i = 0; i < nume; ++i) {
        const MNEdge& e = mesh.e[i];
        if (e.GetFlag(MN_DEAD) || !liveVert(e.v1) || !liveVert(e.v2)) continue;
        const bool live1 = liveFace(e.f1), live2 = liveFace(e.f2);
        if (!live1 && !live2) continue;
        // One live face is left on such an edge. Both e.f1 and e.f2 are valid indices exactly when
        // this is false, which is what the face lambdas below depend on.
        const bool open = !live1 || !live2;
        const bool ok = Qualifies(
            params, e.GetFlag(MN_SEL), open,
            [&] {
                return Coplanar(mesh.GetFaceNormal(e.f1, true), mesh.GetFaceNormal(e.f2, true),
                                params.angleRad);
            },
            [&] { return PolySmoothTest(mesh.f[e.f1], mesh.f[e.f2], params.smoothEq); },
            [&] { return PolyMaterialTest(mesh.f[e.f1], mesh.f[e.f2], params); });
        if (ok) addSegment(mesh.v[e.v1].p, mesh.v[e.v2].p);
    }
}

void EdgeCacheEntry::BuildGrid() {
    // Everything is emptied first because the function can return early; a zero width then makes
    // cellIndex report no cell.
    gridWidth = gridHeight = 0;
    gridOrigin = boxMin;
    cellStart_.clear();
    cellIds_.clear();
    subBase_.clear();
    subStart_.clear();
    subBlocks_.clear();
    segmentBoxes_.clear();
    subdivisions_ = 0;
    if (segments.empty()) return;
    // A mean length of 1 with cellMult 2 gives cell 2; if the distance is 5, the cell becomes 10.
    // Cells at least as wide as the distance are what make the one-cell widening of each segment's
    // block sufficient.
    if (cellSize < params.distance)
        cellSize = static_cast<float>(params.cellMult) * params.distance;

    const std::int64_t n = static_cast<std::int64_t>(segments.size());
    // For 100 segments the floor applies: 4096 cells and 1,048,576 ids. For 2,000,000 segments the
    // ceilings apply: 4,194,304 cells and 33,554,432 ids.
    const std::int64_t cellCap = std::min(std::max(4 * n, std::int64_t(4096)), kMaxCells);
    const std::int64_t idCap = std::min(std::max(64 * n, std::int64_t(1) << 20), kMaxIds);
    const Point3 extent = boxMax - boxMin;
    std::vector<int> block; // per segment: column0, column1, row0, row1
    // Tries a cell size, counts what it would need, and repeats with a larger cell until both caps
    // hold. The size grows by at least a quarter per pass, so the loop ends either with a grid or
    // with the size test below failing.
    for (;;) {
        // Written as a negation so that a NaN size is refused too.
        if (!(cellSize >= kMinCellSize) || !std::isfinite(cellSize)) return; // no grid
        const float qx = std::fabs(extent.x / cellSize), qy = std::fabs(extent.y / cellSize);
        double growth = 1.25;
        // Below 1e9 per axis the product w * h stays near 1e18, inside 64 bits, and the
        // conversions from float are in range.
        if (qx < 1e9f && qy < 1e9f) {
            // One cell for the truncated remainder and one of padding on either side. An extent of
            // 10 with cell 4 gives 2 + 3 = 5 columns: the box spans columns 1 to 3, and 0 and 4
            // are padding.
            const std::int64_t w = static_cast<std::int64_t>(qx) + 3,
                               h = static_cast<std::int64_t>(qy) + 3;
            if (w * h <= cellCap) {
                gridWidth = static_cast<int>(w);
                gridHeight = static_cast<int>(h);
                gridOrigin = Point3(boxMin.x - cellSize, boxMin.y - cellSize, boxMin.z);
                block.resize(4 * segments.size());
                std::int64_t ids = 0;
                for (size_t i = 0; i < segments.size(); ++i) {
                    const EdgeSegment& s = segments[i];
                    const float ca = CellCoord(s.a.x, gridOrigin.x, cellSize),
                                cb = CellCoord(s.b.x, gridOrigin.x, cellSize);
                    const float ra = CellCoord(s.a.y, gridOrigin.y, cellSize),
                                rb = CellCoord(s.b.y, gridOrigin.y, cellSize);
                    int* bl = &block[4 * i];
                    // A segment with ends in columns 3 and 5 is listed in columns 2 to 6. The
                    // clamp keeps the widened block inside the grid where rounding pushes an end
                    // across a cell border.
                    bl[0] = std::clamp(static_cast<int>(std::min(ca, cb)) - 1, 0, gridWidth - 1);
                    bl[1] = std::clamp(static_cast<int>(std::max(ca, cb)) + 1, 0, gridWidth - 1);
                    bl[2] = std::clamp(static_cast<int>(std::min(ra, rb)) - 1, 0, gridHeight - 1);
                    bl[3] = std::clamp(static_cast<int>(std::max(ra, rb)) + 1, 0, gridHeight - 1);
                    ids += std::int64_t(bl[1] - bl[0] + 1) * (bl[3] - bl[2] + 1);
                }
                if (ids <= idCap) break;
                // The number of ids falls roughly with the square of the cell size, hence the
                // root: four times too many asks for a cell twice as wide. The cell cap below is
                // treated the same way.
                growth = std::max(growth,
                                  std::sqrt(static_cast<double>(ids) / static_cast<double>(idCap)));
            } else {
                growth = std::max(
                    growth, std::sqrt(static_cast<double>(w * h) / static_cast<double>(cellCap)));
            }
        } else {
            // A quotient of 1e10 grows the cell by 1e4 and leaves about 1e6 cells along that axis,
            // after which the next pass can apply the exact cap. The factor is at least 1000 here.
            growth = std::max(qx, qy) / 1e6;
        }
        // The rejected dimensions are cleared before the next pass, because that pass may return
        // without a grid.
        gridWidth = gridHeight = 0;
        cellSize = static_cast<float>(cellSize * growth);
    }

    // Cell lists: count, offsets, fill in segment order (so each list increases).
    const size_t cells = static_cast<size_t>(gridWidth) * gridHeight;
    // Counts are stored one slot late so that the running sum turns them into start offsets in
    // place. Counts 2, 0, 3 become 0, 2, 2, 5, and the last entry is the total.
    cellStart_.assign(cells + 1, 0);
    for (size_t i = 0; i < segments.size(); ++i) {
        const int* bl = &block[4 * i];
        for (int r = bl[2]; r <= bl[3]; ++r)
            for (int c = bl[0]; c <= bl[1]; ++c)
                ++cellStart_[static_cast<size_t>(r) * gridWidth + c + 1];
    }
    for (size_t c = 0; c < cells; ++c)
        cellStart_[c + 1] += cellStart_[c];
    buildSegmentBoxes();
    cellIds_.resize(cellStart_[cells]);
    // Write positions, advanced as ids are stored. They are a copy because cellStart_ has to keep
    // the starts for the queries.
    std::vector<int> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (size_t i = 0; i < segments.size(); ++i) {
        const int* bl = &block[4 * i];
        for (int r = bl[2]; r <= bl[3]; ++r)
            for (int c = bl[0]; c <= bl[1]; ++c)
                cellIds_[fill[static_cast<size_t>(r) * gridWidth + c]++] = static_cast<int>(i);
    }
    // Must come last: it reads the finished cellStart_ and cellIds_.
    buildSubCells();
}

void EdgeCacheEntry::buildSegmentBoxes() {
    float maxAbs = 0.0f;
    for (int k = 0; k < 3; ++k)
        maxAbs = std::max({maxAbs, std::fabs(boxMin[k]), std::fabs(boxMax[k])});
    // Rounding error grows with the size of the coordinates, so the slack does too; with
    // coordinates up to 999 it is 0.001. Without it, a foot rounded to just outside the box could
    // be nearer than the box gap, and OfferPruned would skip a winner.
    const float slack = 1e-6f * (maxAbs + 1.0f); // covers the rounding of a + w * u
    segmentBoxes_.resize(6 * segments.size());
    for (size_t i = 0; i < segments.size(); ++i) {
        const EdgeSegment& s = segments[i];
        float* box = &segmentBoxes_[6 * i];
        for (int k = 0; k < 3; ++k) {
            box[k] = std::min(s.a[k], s.b[k]) - slack;
            box[3 + k] = std::max(s.a[k], s.b[k]) + slack;
        }
    }
}

void EdgeCacheEntry::buildSubCells() {
    const size_t cells = static_cast<size_t>(gridWidth) * gridHeight;
    const double meanLength = totalLength_ / static_cast<double>(segments.size());
    // With zero-length segments alone there is no scale to divide by. subBase_ stays empty and
    // queries scan the whole cell.
    if (!(meanLength > 0.0)) return;
    // Aims at sub-cells about half a mean segment wide. A cell three mean lengths wide gives 3 /
    // 0.5 = 6, so 6 x 6 sub-cells.
    subdivisions_ = static_cast<int>(
        std::clamp(std::ceil(cellSize / (0.5 * meanLength)), 2.0, double(kMaxSubdivisions)));
    subSize_ = cellSize / static_cast<float>(subdivisions_);
    invSubSize_ = 1.0f / subSize_;
    // Where the subdivision cap makes sub-cells wider than half a mean length, the radius follows
    // the sub-cell size instead. With mean 2 and cell 40, 16 subdivisions give a size of 2.5 and a
    // radius of 2.5 rather than 1.
    subRadius_ = static_cast<float>(std::max(0.5 * meanLength, static_cast<double>(subSize_)));
    const int s = subdivisions_;
    const double maxAbs = std::max(
        {std::fabs(boxMin.x), std::fabs(boxMin.y), std::fabs(boxMax.x), std::fabs(boxMax.y)});
    // Subtracted from the distances below, so that a query which rounds into a neighbouring
    // sub-cell near a border still finds bounds that do not exceed the true distances.
    const double margin = 1e-5 * (maxAbs + cellSize + subRadius_);
    const std::int64_t budget = std::min(
        std::max(std::int64_t(64) * std::int64_t(segments.size()), std::int64_t(1) << 20), kMaxIds);
    std::int64_t used = 0;

    subBase_.assign(cells, -1);
    // The leading 0 lets sub-cell n span subStart_[n] to subStart_[n + 1] from the first one on.
    subStart_.assign(1, 0);
    struct Item {
        int sub;
        float bound;
        int id;
    };
    std::vector<Item> items;
    for (size_t cell = 0; cell < cells; ++cell) {
        const int begin = cellStart_[cell], end = cellStart_[cell + 1];
        if (end - begin <= kScanLimit) continue;
        const int col = static_cast<int>(cell % gridWidth),
                  row = static_cast<int>(cell / gridWidth);
        const double x0 = static_cast<double>(gridOrigin.x) + static_cast<double>(col) * cellSize;
        const double y0 = static_cast<double>(gridOrigin.y) + static_cast<double>(row) * cellSize;
        items.clear();
        // Collecting stops once the items pass this room. The partial list is then thrown away
        // whole, because a query relies on a sub-cell's list being complete; a later, smaller cell
        // may still fit.
        const size_t room = static_cast<size_t>(budget - used);
        for (int k = begin; k < end && items.size() <= room; ++k) {
            const int id = cellIds_[k];
            const EdgeSegment& seg = segments[id];
            // Footprint of the segment relative to the cell's corner, widened by the radius. It
            // narrows the sub-cells that need the costlier exact test.
            const double lo[2] = {std::min(seg.a.x, seg.b.x) - subRadius_ - x0,
                                  std::min(seg.a.y, seg.b.y) - subRadius_ - y0};
            const double hi[2] = {std::max(seg.a.x, seg.b.x) + subRadius_ - x0,
                                  std::max(seg.a.y, seg.b.y) + subRadius_ - y0};
            auto subIndex = [&](double v) {
                // Clamped while still a double, so a far-off value cannot overflow the conversion
                // to int.
                return static_cast<int>(std::clamp(std::floor(v / subSize_), 0.0, double(s - 1)));
            };
            const int sx0 = subIndex(lo[0]), sx1 = subIndex(hi[0]);
            const int sy0 = subIndex(lo[1]), sy1 = subIndex(hi[1]);
            if (lo[0] > cellSize || lo[1] > cellSize || hi[0] < 0.0 || hi[1] < 0.0) continue;
            for (int sy = sy0; sy <= sy1; ++sy)
                for (int sx = sx0; sx <= sx1; ++sx) {
                    const Box2d box{x0 + sx * static_cast<double>(subSize_),
                                    y0 + sy * static_cast<double>(subSize_),
                                    x0 + (sx + 1) * static_cast<double>(subSize_),
                                    y0 + (sy + 1) * static_cast<double>(subSize_)};
                    // The footprint is a rectangle, so a diagonal segment covers sub-cells it
                    // stays well clear of; the real distance weeds those out.
                    const double d = SegmentBoxDistance(seg, box) - margin;
                    if (d > subRadius_) continue;
                    items.push_back({sy * s + sx, static_cast<float>(std::max(d, 0.0)), id});
                }
        }
        if (items.size() > room) continue; // over the budget: this cell scans
        used += static_cast<std::int64_t>(items.size());
        // Grouping by sub-cell lets the loop below cut the array into runs, and the rising bound
        // within a run is what allows a query to stop early.
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            if (a.sub != b.sub) return a.sub < b.sub;
            if (a.bound != b.bound) return a.bound < b.bound;
            return a.id < b.id;
        });
        // The size less one is the number of sub-cells written so far. After two cells with 4 x 4
        // sub-cells the size is 33, so the third cell starts at 32.
        subBase_[cell] = static_cast<int>(subStart_.size()) - 1;
        size_t k = 0;
        // Empty sub-cells get an offset as well, equal to the previous one, because queries find a
        // sub-cell by position.
        for (int sub = 0; sub < s * s; ++sub) {
            // The lane starts again at 0 for a new sub-cell, so a block never mixes two of them.
            // Six items take two blocks, with lanes 2 and 3 of the second left at id -1.
            for (int lane = 0; k < items.size() && items[k].sub == sub;
                 ++k, lane = (lane + 1) % 4) {
                if (lane == 0) subBlocks_.push_back(SubBlock());
                SubBlock& b = subBlocks_.back();
                const EdgeSegment& seg = segments[items[k].id];
                b.bound[lane] = items[k].bound;
                b.id[lane] = items[k].id;
                b.ax[lane] = seg.a.x, b.ay[lane] = seg.a.y, b.az[lane] = seg.a.z;
                b.bx[lane] = seg.b.x, b.by[lane] = seg.b.y, b.bz[lane] = seg.b.z;
            }
            subStart_.push_back(static_cast<int>(subBlocks_.size()));
        }
    }
}

int EdgeCacheEntry::cellIndex(const Point3& p) const {
    if (gridWidth == 0 || cellSize < kMinCellSize) return -1;
    const Point3 d = (p - gridOrigin) / cellSize;
    // floor(v) lies in [0, n) exactly when v does; there truncation is floor.
    if (!(d.x >= 0.0f && d.x < static_cast<float>(gridWidth) && d.y >= 0.0f &&
          d.y < static_cast<float>(gridHeight)))
        return -1;
    return static_cast<int>(d.y) * gridWidth + static_cast<int>(d.x);
}

std::optional<EdgeGridCell> EdgeCacheEntry::CellAt(const Point3& p) const {
    const int index = cellIndex(p);
    if (index < 0) return std::nullopt;
    EdgeGridCell cell;
    cell.column = index % gridWidth;
    cell.row = index / gridWidth;
    // The span points into cellIds_, so rebuilding the grid or destroying the entry invalidates
    // it.
    cell.segmentIds = std::span<const int>(cellIds_.data() + cellStart_[index],
                                           cellIds_.data() + cellStart_[index + 1]);
    return cell;
}

void EdgeCacheEntry::scanIds(const Point3& p, std::span<const int> ids, float& bestDistance,
                             int& bestId, int& bestKind, Point3& nearest) const {
    // The best values are both input and output, so a scan can carry on from an earlier result.
    Best best{bestDistance, bestId, bestKind};
    for (int id : ids)
        OfferSegment(p, segments[id], id, best, nearest);
    bestDistance = best.distance;
    bestId = best.id;
    bestKind = best.kind;
}

float EdgeCacheEntry::NearestEdgeDistanceScan(const Point3& p, Point3& nearest) const {
    const std::optional<EdgeGridCell> cell = CellAt(p);
    if (!cell) return kNoEdgeDistance;
    float best = kNoEdgeDistance;
    int id = -1, kind = 0;
    scanIds(p, cell->segmentIds, best, id, kind, nearest);
    return best;
}

// Tries the sub-cell's sorted blocks first and falls back to the whole cell when they cannot
// settle the answer. One PrunedBest runs through both stages, so what the blocks found already
// prunes the scan.
float EdgeCacheEntry::NearestEdgeDistance(const Point3& p, Point3& nearest) const {
    const int index = cellIndex(p);
    if (index < 0) return kNoEdgeDistance;
    // subBase_ is empty when buildSubCells left early, and -1 marks a cell that was small or over
    // the budget.
    const int base = subBase_.empty() ? -1 : subBase_[index];
    PrunedBest best;
    if (base >= 0) {
        const float x0 = gridOrigin.x + static_cast<float>(index % gridWidth) * cellSize;
        const float y0 = gridOrigin.y + static_cast<float>(index / gridWidth) * cellSize;
        const int last = subdivisions_ - 1;
        // The sub-cell is a hint: any sub-cell within the bounds' margin of p gives
        // the same answer, so a reciprocal is as good as a division here.
        const float vx = (p.x - x0) * invSubSize_, vy = (p.y - y0) * invSubSize_;
        // Rounding can put p slightly below the cell's corner or at its far side; the two limits
        // bring it back to a real sub-cell. With a sub-cell size of 2 and p.x 5 from the corner,
        // vx = 2.5 and sx = 2.
        const int sx = vx < 1.0f ? 0 : std::min(static_cast<int>(vx), last);
        const int sy = vy < 1.0f ? 0 : std::min(static_cast<int>(vy), last);
        const int sub = base + sy * subdivisions_ + sx;
        for (int k = subStart_[sub], end = subStart_[sub + 1]; k < end; ++k) {
            const SubBlock& block = subBlocks_[k];
            // Lane 0 has the block's smallest bound. The test is strict because a segment at
            // exactly the best distance may still win by its lower index.
            if (block.bound[0] > best.distance) break; // sorted: nothing further can win
            OfferBlock(p, block, best, nearest);
        }
        // Segments missing from the list are farther than the radius, so a best within it is
        // final. With radius 1, a best of 0.7 is returned, but 1.3 is not, as an unlisted segment
        // could lie at 1.1.
        if (best.distance <= subRadius_) return best.distance;
    }
    // A small cell, or farther than the lists reach: the whole cell decides.
    for (int k = cellStart_[index], end = cellStart_[index + 1]; k < end; ++k) {
        // Segments already offered from the blocks come up again here. That is harmless: the same
        // distance, id and kind never replaces itself.
        const int id = cellIds_[k];
        OfferPruned(p, segments[id], &segmentBoxes_[6 * static_cast<size_t>(id)], id, best,
                    nearest);
    }
    return best.distance;
}
