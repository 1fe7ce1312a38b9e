// Texture mapping of the terrain mesh (global projection, material borders, strips
// along the UVWMap list's shapes) and the outline shape of the strips.
//
// The strips claim faces by point-in-polygon tests of the face centres against each
// segment's zone quad. The centres are bucketed once into a uniform grid; a segment
// visits only the buckets under its quad's box, and maps only the faces it claimed,
// in face order, exactly as a selection-driven mapper call over all faces would.
#include "Mapping.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "GeometryHelpers.h"
#include "LandParams.h"
#include "platform/core/Interface.h"
#include "platform/geom/ClassID.h"
#include "platform/geom/Color.h"
#include "platform/geom/Interval.h"
#include "platform/geom/Point2.h"
#include "platform/mesh/MNMesh.h"
#include "platform/mesh/Mesh.h"
#include "platform/mesh/PolyShape.h"
#include "platform/mesh/UVWMapper.h"
#include "platform/params/ParamBlock2.h"
#include "platform/scene/INode.h"
#include "platform/scene/Object.h"

namespace {

constexpr TimeValue kTime0 = 0;
// pi / 180 as a single-precision value.
constexpr float kDegToRad = 0.01745329238474369f;
// Below this |D x T| a corner counts as straight (single-precision 1e-4).
constexpr float kStraightCorner = 9.999999747378752e-05f;
// Tile size the global projection takes for a "Width" of exactly 0, and the width
// whose scale a strip takes where 2 / "UVW_width" is not finite.
constexpr float kMinWidth = 0.001f;

int ReadInt(IParamBlock2* pb, ParamID id, int tab, int fallback) {
    int v = fallback;
    Interval valid = FOREVER;
    pb->GetValue(id, kTime0, v, valid, tab);
    return v;
}

float ReadFloat(IParamBlock2* pb, ParamID id, int tab) {
    float v = 0.0f;
    Interval valid = FOREVER;
    pb->GetValue(id, kTime0, v, valid, tab);
    return v;
}

INode* ReadNode(IParamBlock2* pb, ParamID id, int tab) {
    INode* v = nullptr;
    Interval valid = FOREVER;
    pb->GetValue(id, kTime0, v, valid, tab);
    return v;
}

// The strip scale 1 / (width / 2), half a strip width to one unit of texture
// space. Only where that is not finite (a width of 0, or one so small that 2 / width
// overflows) the scale of the least width is taken; any other width, however small,
// maps with its own scale, and the outline always offsets by the given width.
float StripScale(float halfWidth) {
    const float sw = 1.0f / halfWidth;
    return std::isfinite(sw) ? sw : 1.0f / static_cast<float>(kMinWidth / 2.0);
}

// The node's object evaluated at time 0, when it can become a generic shape; null
// otherwise (such an entry adds nothing, not even a channel).
Object* EvaluateShapeObject(INode* node) {
    Object* ref = node->GetObjectRef();
    if (!ref) return nullptr;
    Object* obj = ref->Eval(kTime0).obj;
    if (!obj || !obj->CanConvertToType(genericShapeClassID)) return nullptr;
    return obj;
}

// Converts obj to a spline shape at time 0 and makes its polylines (the shape's own
// steps, no optimisation). False when the conversion yields no shape. A converted
// copy is deleted before returning.
bool MakeEntryShape(Object* obj, PolyShape& shape) {
    Object* conv = obj->ConvertToType(kTime0, splineShapeClassID);
    if (!conv) return false;
    struct DeleteCopy {
        Object* conv;
        Object* obj;
        ~DeleteCopy() {
            if (conv != obj) conv->DeleteThis();
        }
    } guard{conv, obj};
    auto* shapeObj = dynamic_cast<ShapeObject*>(conv);
    if (!shapeObj) return false;
    shapeObj->MakePolyShape(kTime0, shape, -2, FALSE);
    return true;
}

int PointCount(const PolyLine& line) {
    return std::min(line.numPts, static_cast<int>(line.pts.size()));
}

// One segment of a polyline as the strips and the outline see it.
struct Segment {
    int k = 0, k1 = 0;
    Matrix3 f0, f1;   // frames at the two ends
    Point3 o0, o1;    // world points of the two ends (row 3 of the frames)
    Point3 m0, m1;    // miters; m1 turned when the caller asked for it and m0 . m1 < 0
};

// Walks the segments of one polyline: calls onSegment for each, in order, and
// appends the polyline's four outline polylines (zone plus, zone minus, width plus,
// width minus), their points taken through inv, to the outline. A polyline with an
// outline point that is not finite (its points or the transforms beyond float
// range) adds no outline: it would draw nothing but NaN.
template <class OnSegment>
void WalkPolyline(const PolyLine& line, const Matrix3& ntm, const Matrix3& inv, float hz, float hw,
                  bool turnEndMiter, PolyShape& outline, OnSegment&& onSegment) {
    PolyLine zonePlus, zoneMinus, widthPlus, widthMinus;
    const int n = PointCount(line);
    const bool closed = line.IsClosed() != FALSE;
    auto addPoints = [&](const Point3& o, const Point3& m) {
        zonePlus.Append(PolyPt((o + m * hz) * inv, 0, 0, 0));
        zoneMinus.Append(PolyPt((o - m * hz) * inv, 0, 0, 0));
        widthPlus.Append(PolyPt((o + m * hw) * inv, 0, 0, 0));
        widthMinus.Append(PolyPt((o - m * hw) * inv, 0, 0, 0));
    };
    for (int k = 0; k < n; ++k) {
        Segment s;
        s.k = k;
        s.k1 = (k + 1) % n;
        if (s.k1 < k && !closed) continue;   // an open polyline has no closing segment
        s.m0 = PolylineFrame(line, s.k, ntm, s.f0);
        s.m1 = PolylineFrame(line, s.k1, ntm, s.f1);
        s.o0 = s.f0.GetRow(3);
        s.o1 = s.f1.GetRow(3);
        // Both miters already lie on their own side S; where they diverge (a sharp
        // turn at both ends) turning the end miter crosses the zone quad into a bow
        // tie whose middle claims nothing. The turn is kept as it stands.
        if (turnEndMiter && s.m0 % s.m1 < 0.0f) s.m1 = -s.m1;
        onSegment(s);
        addPoints(s.o0, s.m0);
        // The segment's end closes the outline at the last segment of an open line
        // and at the last two of a closed one; a two-point open line has only one
        // segment, whose end is needed to draw anything.
        if ((s.k1 + 1) % n < k || (n == 2 && !closed)) addPoints(s.o1, s.m1);
    }
    for (const PolyLine* l : {&zonePlus, &zoneMinus, &widthPlus, &widthMinus})
        for (const PolyPt& pt : l->pts)
            if (!IsFinite(pt.p)) return;
    outline.Append(zonePlus);
    outline.Append(zoneMinus);
    outline.Append(widthPlus);
    outline.Append(widthMinus);
}

bool IsFinite(const Matrix3& m) {
    for (int r = 0; r < 4; ++r)
        if (!IsFinite(m[r])) return false;
    return true;
}

// Face centres bucketed in a uniform grid over their box. A query hands out every
// face whose centre may pass a point-in-polygon test against a quad: all centres in
// the buckets under the quad's box (widened by far more than the rounding of the
// test's crossing abscissa), and every centre that is not finite. Bucket indices are
// a monotone function of the coordinates, so a centre inside the box always falls
// into a visited bucket.
class CentreGrid {
public:
    struct Item {
        Point2 centre;
        int face;
    };

    // centres[f] is used where has[f] is set.
    void Build(const std::vector<Point2>& centres, const std::vector<std::uint8_t>& has) {
        double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
        int count = 0;
        for (size_t f = 0; f < centres.size(); ++f) {
            if (!has[f]) continue;
            const Point2& c = centres[f];
            if (!IsFinite(c)) {
                loose_.push_back({c, static_cast<int>(f)});
                continue;
            }
            if (count == 0) {
                minX = maxX = c.x;
                minY = maxY = c.y;
            } else {
                minX = std::min(minX, static_cast<double>(c.x));
                maxX = std::max(maxX, static_cast<double>(c.x));
                minY = std::min(minY, static_cast<double>(c.y));
                maxY = std::max(maxY, static_cast<double>(c.y));
            }
            ++count;
        }
        x0_ = minX;
        y0_ = minY;
        const double w = maxX - minX, h = maxY - minY;
        // About one centre per bucket, buckets roughly square.
        nx_ = ny_ = 1;
        if (count > 1) {
            const double area = w * h;
            if (area > 0.0) {
                const double side = std::sqrt(area / count), most = count;
                nx_ = static_cast<int>(std::clamp(std::ceil(w / side), 1.0, most));
                ny_ = static_cast<int>(std::clamp(std::ceil(h / side), 1.0, most));
            } else if (w > 0.0) {
                nx_ = count;
            } else if (h > 0.0) {
                ny_ = count;
            }
        }
        sx_ = w > 0.0 ? nx_ / w : 0.0;
        sy_ = h > 0.0 ? ny_ / h : 0.0;

        start_.assign(static_cast<size_t>(nx_) * ny_ + 1, 0);
        for (size_t f = 0; f < centres.size(); ++f)
            if (has[f] && IsFinite(centres[f])) ++start_[Bucket(centres[f]) + 1];
        for (size_t b = 1; b < start_.size(); ++b) start_[b] += start_[b - 1];
        items_.resize(count);
        std::vector<int> fill(start_.begin(), start_.end() - 1);
        for (size_t f = 0; f < centres.size(); ++f)
            if (has[f] && IsFinite(centres[f]))
                items_[fill[Bucket(centres[f])]++] = {centres[f], static_cast<int>(f)};
    }

    // Calls visit(item) for the candidates of the quad (see above). False, with no
    // call made, when a quad point is not finite: the caller then tests every face.
    template <class Visit>
    bool ForCandidates(const Point2* quad, Visit&& visit) const {
        double minX = quad[0].x, maxX = quad[0].x, minY = quad[0].y, maxY = quad[0].y;
        double magnitude = 0.0;
        for (int i = 0; i < 4; ++i) {
            if (!IsFinite(quad[i])) return false;
            minX = std::min(minX, static_cast<double>(quad[i].x));
            maxX = std::max(maxX, static_cast<double>(quad[i].x));
            minY = std::min(minY, static_cast<double>(quad[i].y));
            maxY = std::max(maxY, static_cast<double>(quad[i].y));
            magnitude = std::max({magnitude, std::fabs(static_cast<double>(quad[i].x)),
                                  std::fabs(static_cast<double>(quad[i].y))});
        }
        const double pad = magnitude * 1e-9;
        for (const Item& it : loose_) visit(it);
        if (items_.empty()) return true;
        const int ix0 = IndexX(minX - pad), ix1 = IndexX(maxX + pad);
        const int iy0 = IndexY(minY - pad), iy1 = IndexY(maxY + pad);
        for (int iy = iy0; iy <= iy1; ++iy) {
            const size_t row = static_cast<size_t>(iy) * nx_;
            for (size_t b = row + ix0; b <= row + ix1; ++b)
                for (int i = start_[b]; i < start_[b + 1]; ++i) visit(items_[i]);
        }
        return true;
    }

private:
    static int Index(double v, double origin, double scale, int n) {
        const double t = std::floor((v - origin) * scale);
        if (!(t > 0.0)) return 0;
        if (t >= n - 1) return n - 1;
        return static_cast<int>(t);
    }
    int IndexX(double x) const { return Index(x, x0_, sx_, nx_); }
    int IndexY(double y) const { return Index(y, y0_, sy_, ny_); }
    size_t Bucket(const Point2& c) const {
        return static_cast<size_t>(IndexY(c.y)) * nx_ + IndexX(c.x);
    }

    double x0_ = 0.0, y0_ = 0.0, sx_ = 0.0, sy_ = 0.0;
    int nx_ = 1, ny_ = 1;
    std::vector<int> start_;     // nx*ny + 1 offsets into items_, bucket index iy*nx + ix
    std::vector<Item> items_;    // finite centres by bucket
    std::vector<Item> loose_;    // centres that are not finite
};

// Whether the polygon mesh's face can be read: vertices in range, as many as its
// degree.
bool FaceReadable(const MNMesh& mm, int fi) {
    const MNFace& face = mm.f[fi];
    if (face.deg < 1 || static_cast<int>(face.vtx.size()) != face.deg) return false;
    for (int vi : face.vtx)
        if (vi < 0 || vi >= mm.numv) return false;
    return true;
}

// The state of one ApplyMapping pass over the polygon mesh.
class StripMapper {
public:
    StripMapper(MNMesh& mm, const Matrix3& landTM) : mm_(mm) {
        // Face centres in world XY, taken once; dead faces get none.
        const int numf = mm.numf;
        centres_.assign(numf, Point2());
        has_.assign(numf, 0);
        claimed_.assign(numf, 0);
        for (int fi = 0; fi < numf; ++fi) {
            const MNFace& face = mm.f[fi];
            if (face.GetFlag(MN_DEAD) || !FaceReadable(mm, fi)) continue;
            Point3 sum(0.0f, 0.0f, 0.0f);
            for (int vi : face.vtx) sum += mm.P(vi);
            centres_[fi] = MakePoint2(sum / static_cast<float>(face.deg) * landTM);
            has_[fi] = 1;
        }
        grid_.Build(centres_, has_);
    }

    // One segment: the faces not yet claimed whose centre lies in the quad (none
    // when claim is false) are claimed and mapped into channel ch, in face order.
    void MapSegment(const Point2* quad, bool claim, const UVWMapper& mapper, int ch) {
        if (!selectionCleared_) {
            // Every segment starts from an empty face selection. The faces it claims
            // are mapped directly below rather than through the selection, so the
            // selection stays empty until the pass selects every claimed face.
            for (MNFace& face : mm_.f) face.ClearFlag(MN_SEL);
            selectionCleared_ = true;
        }
        if (!claim) return;
        hits_.clear();
        auto test = [&](const CentreGrid::Item& it) {
            if (!claimed_[it.face] && PointInPolygon(it.centre, quad, 4)) hits_.push_back(it.face);
        };
        if (!grid_.ForCandidates(quad, test)) {
            for (int fi = 0; fi < mm_.numf; ++fi)
                if (has_[fi]) test({centres_[fi], fi});
        }
        std::sort(hits_.begin(), hits_.end());
        for (int fi : hits_) {
            claimed_[fi] = 1;
            mm_.f[fi].SetFlag(kClaimFlag);
        }
        MNMap* map = mm_.M(ch);
        if (!map) return;
        // What MNMesh::ApplyMapper does to each selected face, for the claimed ones:
        // every corner gets a map vertex of its own, appended in face order.
        map->f.resize(mm_.numf);
        for (int fi : hits_) {
            const MNFace& face = mm_.f[fi];
            MNMapFace& mf = map->f[fi];
            mf.deg = face.deg;
            mf.tv.resize(face.deg);
            for (int k = 0; k < face.deg; ++k) {
                mf.tv[k] = map->numv();
                map->v.push_back(mapper.MapPoint(mm_.P(face.vtx[k])));
            }
        }
    }

private:
    MNMesh& mm_;
    std::vector<Point2> centres_;        // one per face, world XY
    std::vector<std::uint8_t> has_;      // face has a centre
    std::vector<std::uint8_t> claimed_;  // face carries the claim flag
    std::vector<int> hits_;              // faces claimed by the current segment
    CentreGrid grid_;
    bool selectionCleared_ = false;
};

// The strips of UVWMap entry i.
void MapEntry(IParamBlock2* pb, int i, MNMesh& mm, StripMapper& strips, const Matrix3& invLand,
              PolyShape& outline) {
    INode* node = ReadNode(pb, kUvwNode, i);
    const int ch = ReadInt(pb, kMapCh, i, -1);
    const float width = ReadFloat(pb, kUvwWidth, i);
    const float zone = ReadFloat(pb, kUvwZone, i);
    const float angle = ReadFloat(pb, kUvwAngle, i);
    if (!node) return;
    Object* obj = EvaluateShapeObject(node);
    if (!obj) return;
    // A channel already present keeps what it holds.
    mm.InitMap(ch);
    PolyShape shape;
    if (!MakeEntryShape(obj, shape)) return;
    const Matrix3 ntm = node->GetObjectTM(kTime0);
    const float hw = static_cast<float>(width / 2.0);
    const float hz = static_cast<float>(zone / 2.0);
    const float sw = StripScale(hw);
    const float rot = angle * kDegToRad;

    const int numLines = std::min(shape.numLines, static_cast<int>(shape.lines.size()));
    for (int li = 0; li < numLines; ++li) {
        float along = 0.0f;
        WalkPolyline(shape.lines[li], ntm, invLand, hz, hw, true, outline, [&](const Segment& s) {
            const Point2 quad[4] = {MakePoint2(s.o0 + s.m0 * hz), MakePoint2(s.o0 - s.m0 * hz),
                                    MakePoint2(s.o1 - s.m1 * hz), MakePoint2(s.o1 + s.m1 * hz)};
            // Land-local point -> segment frame (x along T from the start, y along S),
            // turned, shifted by the XY length of the earlier segments, scaled so that
            // half a strip width is one unit.
            Matrix3 x = Inverse(s.f0 * invLand);
            x.RotateZ(rot);
            x.Translate(Point3(along, 0.0f, 0.0f));
            Point3 d = s.o1 - s.o0;
            d.z = 0.0f;
            const float length = d.Length();
            along += length;
            x.Scale(Point3(sw, sw, 1.0f), TRUE);

            UVWMapper mapper;
            mapper.type = MAP_PLANAR;
            mapper.cap = 1;
            mapper.utile = mapper.vtile = mapper.wtile = 1.0f;
            mapper.uflip = mapper.vflip = mapper.wflip = 0;
            mapper.tm = x;
            // A segment without XY length has no frame; one whose transform is not
            // finite would write non-finite coordinates. Neither claims a face.
            const bool claim = length != 0.0f && IsFinite(x);
            strips.MapSegment(quad, claim, mapper, ch);
        });
    }
}

}  // namespace

Point3 PolylineFrame(const PolyLine& line, int k, const Matrix3& tm, Matrix3& frame) {
    const int n = PointCount(line);
    if (k < 0 || k >= n) {
        frame.IdentityMatrix();
        return Point3(0.0f, 0.0f, 0.0f);
    }
    const int prev = (k + n - 1) % n;
    const int next = (k + 1) % n;
    const bool closed = line.IsClosed() != FALSE;
    const Point3 up(0.0f, 0.0f, 1.0f);
    const Point3 w = line[k].p * tm;
    Point3 p = w;
    p.z = 0.0f;
    auto flat = [&](int i) {
        Point3 q = line[i].p * tm;
        q.z = 0.0f;
        return q;
    };

    Point3 t, s, m;
    if (prev > k && !closed) {
        // First point of an open line.
        t = Normalize(flat(next) - p);
        s = Normalize(t ^ up);
        m = s;
    } else if (next < k && !closed) {
        // Last point of an open line.
        t = -Normalize(flat(prev) - p);
        s = Normalize(t ^ up);
        m = s;
    } else {
        const Point3 d = Normalize(flat(prev) - p);
        t = Normalize(flat(next) - p);
        s = Normalize(t ^ up);
        if ((d ^ t).Length() < kStraightCorner) {
            m = s;
        } else {
            m = Normalize(d + t);
            if (m % s < 0.0f) m = -m;
        }
    }
    frame.SetRow(0, t);
    frame.SetRow(1, s);
    frame.SetRow(2, up);
    frame.SetRow(3, w);
    frame.ValidateFlags();
    return m;
}

void ApplyMapping(Mesh& mesh, IParamBlock2* pb, const Matrix3& landTM, PolyShape& outline) {
    try {
        outline.NewShape();
        if (!pb) return;
        const int mapCh = ReadInt(pb, kGlobalMapCh, 0, -1);
        float width = ReadFloat(pb, kGlobalWidth, 0);
        const float globalAngle = ReadFloat(pb, kGlobalAngle, 0);
        if (width == 0.0f) width = kMinWidth;

        mesh.setMapSupport(0);
        mesh.setMapSupport(mapCh);
        UVWMapper gmapper;
        gmapper.type = MAP_PLANAR;
        gmapper.cap = 1;
        gmapper.utile = gmapper.vtile = gmapper.wtile = 1.0f / width;
        gmapper.uflip = gmapper.vflip = gmapper.wflip = 0;
        gmapper.tm.IdentityMatrix();
        gmapper.tm.RotateZ(globalAngle * kDegToRad);
        mesh.ApplyMapper(gmapper, mapCh);

        MNMesh mm(mesh);
        mm.InitMap(0);
        for (MNEdge& e : mm.e) e.ClearFlag(MN_SEL);
        for (MNVert& v : mm.v) v.ClearFlag(MN_SEL);
        const Matrix3 invLand = Inverse(landTM);

        // Material borders: black, selected vertices and selected edges.
        for (MNEdge& e : mm.e) {
            if (e.f1 < 0 || e.f2 < 0 || e.f1 >= mm.numf || e.f2 >= mm.numf) continue;
            if (mm.f[e.f1].material == mm.f[e.f2].material) continue;
            e.SetFlag(MN_SEL);
            mm.v[e.v1].SetFlag(MN_SEL);
            mm.v[e.v2].SetFlag(MN_SEL);
        }
        mm.SetVertColor(Color(0.0f, 0.0f, 0.0f), 0, MN_SEL);

        {
            StripMapper strips(mm, landTM);
            for (MNFace& face : mm.f) face.ClearFlag(kClaimFlag);
            for (int i = 0; i < kListSlots; ++i) MapEntry(pb, i, mm, strips, invLand, outline);
        }
        mm.PropegateComponentFlags(MNM_SL_FACE, MN_SEL, MNM_SL_FACE, kClaimFlag, false, true);

        mm.InvalidateGeomCache();
        mm.OutToTri(mesh);
        mesh.InvalidateGeomCache();
    } catch (...) {
        outline.NewShape();
    }
}

void BuildOutlineShape(IParamBlock2* pb, PolyShape& outline, Object* landObject) {
    try {
        Interface* ip = GetCOREInterface();
        INode* root = ip ? ip->GetRootNode() : nullptr;
        INode* landNode = root && landObject ? FindSelectedNode(root, landObject) : nullptr;
        Matrix3 inv = landNode ? landNode->GetObjectTM(kTime0) : Matrix3();
        inv.Invert();
        outline.NewShape();
        if (!pb) return;
        for (int i = 0; i < kListSlots; ++i) {
            INode* node = ReadNode(pb, kUvwNode, i);
            const float width = ReadFloat(pb, kUvwWidth, i);
            const float zone = ReadFloat(pb, kUvwZone, i);
            if (!node) continue;
            Object* obj = EvaluateShapeObject(node);
            if (!obj) continue;
            PolyShape shape;
            if (!MakeEntryShape(obj, shape)) continue;
            const Matrix3 ntm = node->GetObjectTM(kTime0);
            const float hw = static_cast<float>(width / 2.0);
            const float hz = static_cast<float>(zone / 2.0);
            const int numLines = std::min(shape.numLines, static_cast<int>(shape.lines.size()));
            for (int li = 0; li < numLines; ++li)
                WalkPolyline(shape.lines[li], ntm, inv, hz, hw, false, outline,
                             [](const Segment&) {});
        }
    } catch (...) {
        outline.NewShape();
    }
}
