// The advancing-front mesh generator: covers the generator's square (one cell
// wider than the grid) with triangles whose edges have unit length in the size
// field's metric.
//
// It starts from a hexagon of six triangles around `centre` and always expands
// the active vertex nearest to the centre: the gap that the vertex's triangles
// leave open is measured in the metric of the grid node below it and closed by a
// fan of triangles whose new edges have unit metric length; a gap narrower than
// 30 degrees (or, wrapped, wider than 300) is closed by merging its two bounding
// vertices instead.
//
// Fan orientation around a vertex v (triangles counter-clockwise):
//
//              n2 = NextVertex(v) of the fan's first triangle
//             /
//    gap     /   first triangle
//  (open)   v ----------- ...            consecutive triangles share an edge:
//            \   last triangle           PrevVertex(v) of one is NextVertex(v)
//             \                          of the next one counter-clockwise
//              n1 = PrevVertex(v) of the fan's last triangle
//
// The gap is swept counter-clockwise from n1's direction to n2's; the new fan
// runs n1 = vNum[0], vNum[1], ..., vNum[k] = n2.
//
// The front's order is kept in an indexed min-heap keyed by (priority, index),
// which chooses exactly what a scan in index order with a strict test chooses.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "TerrainBuilder.h"

namespace {

constexpr float kPiF = 3.1415927f;     // single-precision pi
constexpr float kTwoPiF = 6.2831855f;  // single-precision 2 pi
constexpr float kFarAway = 1e30f;      // larger than every priority on the front

// The capacity after growth: capacity * 1.5 in single precision, truncated;
// always room for at least one more entry.
int GrownCapacity(int capacity, int count) {
    if (capacity > INT_MAX / 3 * 2) throw std::bad_alloc();
    int grown = static_cast<int>(static_cast<float>(capacity) * 1.5f);
    return std::max(grown, count + 1);
}

template <class T>
void Grow(std::vector<T>& items, int& capacity, int count) {
    int grown = GrownCapacity(capacity, count);
    std::vector<T> fresh(static_cast<size_t>(grown));
    std::copy(items.begin(), items.begin() + count, fresh.begin());
    items.swap(fresh);
    capacity = grown;
}

}  // namespace

// --- records -------------------------------------------------------------------

void GenVertex::AddTriangleRef(int t) {
    if (triCount < 17) tris[triCount++] = t;
}

void FrontQueue::Clear() {
    std::vector<Entry>().swap(heap_);
    std::vector<int>().swap(slot_);
}

void FrontQueue::Place(int slot, const Entry& e) {
    heap_[slot] = e;
    slot_[e.v] = slot;
}

void FrontQueue::SiftUp(int slot) {
    Entry e = heap_[slot];
    while (slot > 0) {
        int parent = (slot - 1) / 2;
        if (!Less(e, heap_[parent])) break;
        Place(slot, heap_[parent]);
        slot = parent;
    }
    Place(slot, e);
}

void FrontQueue::SiftDown(int slot) {
    Entry e = heap_[slot];
    int size = static_cast<int>(heap_.size());
    for (;;) {
        int child = 2 * slot + 1;
        if (child >= size) break;
        if (child + 1 < size && Less(heap_[child + 1], heap_[child])) ++child;
        if (!Less(heap_[child], e)) break;
        Place(slot, heap_[child]);
        slot = child;
    }
    Place(slot, e);
}

void FrontQueue::Set(int v, bool member, float priority) {
    if (v < 0) return;
    if (v >= static_cast<int>(slot_.size())) {
        if (!member) return;
        slot_.resize(static_cast<size_t>(v) + 1, -1);
    }
    int slot = slot_[v];
    if (!member) {
        if (slot < 0) return;
        slot_[v] = -1;
        Entry last = heap_.back();
        heap_.pop_back();
        if (slot == static_cast<int>(heap_.size())) return;
        Place(slot, last);
        SiftUp(slot);
        SiftDown(slot_[last.v]);
        return;
    }
    if (slot < 0) {
        heap_.push_back(Entry{priority, v});
        slot_[v] = static_cast<int>(heap_.size()) - 1;
        SiftUp(slot_[v]);
        return;
    }
    heap_[slot].key = priority;
    SiftUp(slot);
    SiftDown(slot_[v]);
}

// --- builder operations --------------------------------------------------------

void TerrainBuilder::FrontTrack(int v) {
    const GenVertex& gv = vertices[v];
    // A priority of 1e30 or more (or NaN) is never chosen by the front.
    frontQueue.Set(v, gv.active && gv.priority < kFarAway, gv.priority);
}

void TerrainBuilder::LocalFrame(const Point2& p, Matrix2x2& uv, int& id) const {
    size_t nodes = n > 0 ? static_cast<size_t>(n) * n : 0;
    if (nodes == 0 || sizeField.size() < nodes || ids.size() < nodes) {
        // No size field: a unit frame and the base id.
        uv = Matrix2x2(Point2(1.0f, 0.0f), Point2(0.0f, 1.0f));
        id = defaultId;
        return;
    }
    // Truncation toward zero, then the clamp into 0 .. n - 1; done on the float so
    // that no out-of-range or NaN value is converted (NaN goes to node 0).
    auto node = [this](float f) {
        if (!(f > 0.0f)) return 0;
        if (f >= static_cast<float>(n - 1)) return n - 1;
        return static_cast<int>(f);
    };
    int ix = node((p.x - origin.x) / cell);
    int iy = node((p.y - origin.y) / cell);
    size_t i = static_cast<size_t>(iy) * n + ix;
    uv = sizeField[i];
    id = ids[i];
}

int TerrainBuilder::AddVertex(const Point2& p) {
    if (vertexCount >= vertexCapacity || vertexCount >= static_cast<int>(vertices.size()))
        Grow(vertices, vertexCapacity, vertexCount);
    int v = vertexCount;
    GenVertex& gv = vertices[v];
    gv = GenVertex(p.x, p.y);
    gv.priority = (p - centre).Length();
    ++vertexCount;
    FrontTrack(v);
    return v;
}

void TerrainBuilder::AddTriangle(int a, int b, int c, int id) {
    if (triangleCount >= triangleCapacity || triangleCount >= static_cast<int>(triangles.size()))
        Grow(triangles, triangleCapacity, triangleCount);
    int t = triangleCount;
    vertices[a].AddTriangleRef(t);
    vertices[b].AddTriangleRef(t);
    vertices[c].AddTriangleRef(t);
    triangles[t].Set(a, b, c, id);
    ++triangleCount;
}

void TerrainBuilder::AddTriangle(const GenTriangle& t) { AddTriangle(t.v0, t.v1, t.v2, t.id); }

void TerrainBuilder::InitGenerator() {
    vertexCount = 0;
    vertexCapacity = 100;
    vertices.assign(100, GenVertex());
    triangleCount = 0;
    triangleCapacity = 100;
    triangles.assign(100, GenTriangle());
    frontQueue.Clear();

    float s = static_cast<float>(n) * cell;
    centre = origin + Point2(s, s) * 0.5f;
    Matrix2x2 uv;
    int id = 0;
    LocalFrame(centre, uv, id);
    AddVertex(centre);
    for (int k = 0; k < 6; ++k) {
        float a = static_cast<float>(k / 3.0 * static_cast<double>(kPiF));
        Point2 dir(static_cast<float>(std::cos(static_cast<double>(a))),
                   static_cast<float>(std::sin(static_cast<double>(a))));
        AddVertex(centre + dir * uv);
    }
    for (int k = 0; k < 6; ++k) AddTriangle(0, k + 1, (k + 1) % 6 + 1, id);
    frontStart = 0;
    frontValue = 0.0f;
}

bool TerrainBuilder::FrontStep() {
    // frontStart skips the leading run of retired vertices, as a scan from it would.
    while (frontStart < vertexCount && !vertices[frontStart].active) ++frontStart;
    int best = frontQueue.Top();
    float least = best >= 0 ? vertices[best].priority : kFarAway;
    // The least priority fell below two thirds of the last one: the front has
    // folded back on itself, stop.
    if (frontValue > least * 1.5f) return false;
    frontValue = least;
    if (best < 0) return false;
    vertices[best].active = false;
    FrontTrack(best);
    ExpandVertex(best);
    return true;
}

bool TerrainBuilder::FrontNeighbours(int v, int& n1, int& n2) const {
    n1 = -1;
    n2 = -1;
    const GenVertex& gv = vertices[v];
    for (int j = 0; j < gv.triCount; ++j) {
        const GenTriangle& t = triangles[gv.tris[j]];
        if (n1 == -1) n1 = t.PrevVertex(v);
        if (n2 == -1) n2 = t.NextVertex(v);
        for (int k = 0; k < gv.triCount; ++k) {
            const GenTriangle& u = triangles[gv.tris[k]];
            if (u.NextVertex(v) == n1) n1 = -1;
            if (u.PrevVertex(v) == n2) n2 = -1;
        }
    }
    return n1 >= 0 && n2 >= 0;
}

bool TerrainBuilder::ExpandVertex(int v) {
    Point2 p = vertices[v].pos;
    float s = static_cast<float>(n) * cell;
    if (!(origin.x <= p.x && p.x <= origin.x + s && origin.y <= p.y && p.y <= origin.y + s)) return false;

    Matrix2x2 uv;
    int id = 0;
    LocalFrame(p, uv, id);
    Matrix2x2 uvi = uv.Inverse();
    int n1 = -1, n2 = -1;
    if (!FrontNeighbours(v, n1, n2)) return false;

    Point2 dp = (vertices[n2].pos - p) * uvi;   // metric vector to n2
    Point2 dpy = (p - vertices[n1].pos) * uvi;  // metric vector from n1
    Point2 dpx(dpy.y, -dpy.x);
    // A bounding vertex on top of v (or a frame that is not invertible) leaves no
    // measurable gap; the vertex is retired without change rather than making
    // degenerate or NaN triangles.
    float lenN2 = dp.Length(), lenN1 = dpy.Length();
    if (!(lenN2 > 0.0f && lenN1 > 0.0f) || !std::isfinite(lenN2) || !std::isfinite(lenN1)) return false;

    float turn = static_cast<float>(std::atan2(static_cast<double>(DotProd(dp, dpx)), static_cast<double>(DotProd(dp, dpy))));
    float open = static_cast<float>(static_cast<double>(kPiF) - static_cast<double>(turn));
    if (static_cast<double>(open) > 5.0 / 3.0 * static_cast<double>(kPiF))
        open = static_cast<float>(static_cast<double>(open) - static_cast<double>(kTwoPiF));
    int k = static_cast<int>(static_cast<double>(open) / static_cast<double>(kPiF) * 3.0 + 0.5);

    if (k < 1) {
        MergeVertices(n1, n2);
        return true;
    }

    // Long edges toward the bounding vertices are shortened (L -> 0.6 L + 0.4), so
    // the front converges on the wanted length over a few steps.
    if (lenN2 > 1.0f) {
        dp = dp * (0.6f * lenN2 + 0.4f) / lenN2;
        GenVertex& gv = vertices[n2];
        gv.pos = p + dp * uv;
        gv.priority = (gv.pos - centre).Length();
        FrontTrack(n2);
    }
    if (lenN1 > 1.0f) {
        dpy = dpy * (0.6f * lenN1 + 0.4f) / lenN1;
        GenVertex& gv = vertices[n1];
        gv.pos = p - dpy * uv;
        gv.priority = (gv.pos - centre).Length();
        FrontTrack(n1);
    }

    int vNum[100];
    vNum[0] = n1;
    vNum[k] = n2;
    for (int i = 1; i < k; ++i) {
        float theta = open * static_cast<float>(i) / static_cast<float>(k);
        float sn = static_cast<float>(std::sin(static_cast<double>(theta)));
        float cs = static_cast<float>(std::cos(static_cast<double>(theta)));
        Point2 w = dpx * sn - dpy * cs;
        Point2 u = w / w.Length();
        vNum[i] = AddVertex(p + u * uv);
    }
    for (int i = 0; i < k; ++i) AddTriangle(v, vNum[i], vNum[i + 1], id);
    return true;
}

void TerrainBuilder::MergeVertices(int keep, int gone) {
    // Merging a vertex into itself would list its triangles twice and retire it.
    if (keep == gone) return;
    GenVertex& kv = vertices[keep];
    GenVertex& gv = vertices[gone];
    for (int j = 0; j < gv.triCount; ++j) {
        int t = gv.tris[j];
        triangles[t].ReplaceVertex(gone, keep);
        if (kv.triCount < 32) kv.tris[kv.triCount++] = t;
    }
    kv.pos = (kv.pos + gv.pos) * 0.5f;
    kv.priority = (kv.pos - centre).Length();
    gv.active = false;
    FrontTrack(keep);
    FrontTrack(gone);
}

int TerrainBuilder::NeighbourId(int a, int b) const {
    const GenVertex& gv = vertices[a];
    for (int j = 0; j < gv.triCount; ++j) {
        const GenTriangle& t = triangles[gv.tris[j]];
        if (t.PrevVertex(a) == b) return t.id;
    }
    return 0;
}

void TerrainBuilder::VoteTriangleIds() {
    for (int i = 0; i < triangleCount; ++i) {
        GenTriangle& t = triangles[i];
        int a = NeighbourId(t.v0, t.v1);
        int b = NeighbourId(t.v1, t.v2);
        int c = NeighbourId(t.v2, t.v0);
        int r = (a == b || a == c) ? a : (b == c ? b : 0);
        if (r > 0) t.id = r;
    }
}

// --- consistency ---------------------------------------------------------------

bool TerrainBuilder::CheckConsistency(std::string* why) const {
    auto fail = [why](std::string text) {
        if (why) *why = std::move(text);
        return false;
    };
    auto tri = [this](int t) {
        const GenTriangle& g = triangles[t];
        return "triangle " + std::to_string(t) + " (" + std::to_string(g.v0) + ", " + std::to_string(g.v1) + ", " +
               std::to_string(g.v2) + ")";
    };
    if (vertexCount < 0 || triangleCount < 0 || vertexCount > static_cast<int>(vertices.size()) ||
        triangleCount > static_cast<int>(triangles.size()))
        return fail("counts exceed the arrays");

    // Triangles: valid, distinct corners, counter-clockwise in world XY.
    for (int t = 0; t < triangleCount; ++t) {
        const GenTriangle& g = triangles[t];
        int c[3] = {g.v0, g.v1, g.v2};
        for (int k = 0; k < 3; ++k)
            if (c[k] < 0 || c[k] >= vertexCount) return fail(tri(t) + " has a corner out of range");
        if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0]) return fail(tri(t) + " repeats a corner");
        const Point2& a = vertices[c[0]].pos;
        const Point2& b = vertices[c[1]].pos;
        const Point2& d = vertices[c[2]].pos;
        double cross = (static_cast<double>(b.x) - a.x) * (static_cast<double>(d.y) - a.y) -
                       (static_cast<double>(b.y) - a.y) * (static_cast<double>(d.x) - a.x);
        if (!(cross > 0.0)) return fail(tri(t) + " is not counter-clockwise");
    }

    // Directed edges: each used by one triangle at most.
    std::vector<std::pair<std::uint64_t, int>> edges;
    edges.reserve(static_cast<size_t>(triangleCount) * 3);
    for (int t = 0; t < triangleCount; ++t) {
        const GenTriangle& g = triangles[t];
        int c[3] = {g.v0, g.v1, g.v2};
        for (int k = 0; k < 3; ++k)
            edges.emplace_back((static_cast<std::uint64_t>(c[k]) << 32) | static_cast<std::uint32_t>(c[(k + 1) % 3]), t);
    }
    std::sort(edges.begin(), edges.end());
    for (size_t i = 1; i < edges.size(); ++i) {
        if (edges[i].first == edges[i - 1].first) {
            return fail("directed edge " + std::to_string(edges[i].first >> 32) + " -> " +
                        std::to_string(edges[i].first & 0xffffffffu) + " is used by " + tri(edges[i - 1].second) +
                        " and " + tri(edges[i].second));
        }
    }

    // Triangles around every vertex, from the triangle array itself (a vertex's own
    // list may lack some once it is full).
    std::vector<int> start(static_cast<size_t>(vertexCount) + 1, 0);
    for (int t = 0; t < triangleCount; ++t) {
        ++start[triangles[t].v0 + 1];
        ++start[triangles[t].v1 + 1];
        ++start[triangles[t].v2 + 1];
    }
    for (int v = 0; v < vertexCount; ++v) start[v + 1] += start[v];
    std::vector<int> around(static_cast<size_t>(start[vertexCount]));
    {
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (int t = 0; t < triangleCount; ++t) {
            around[fill[triangles[t].v0]++] = t;
            around[fill[triangles[t].v1]++] = t;
            around[fill[triangles[t].v2]++] = t;
        }
    }

    for (int v = 0; v < vertexCount; ++v) {
        const GenVertex& gv = vertices[v];
        if (gv.triCount < 0 || gv.triCount > 32) return fail("vertex " + std::to_string(v) + " has a bad list length");
        for (int j = 0; j < gv.triCount; ++j) {
            int t = gv.tris[j];
            if (t < 0 || t >= triangleCount)
                return fail("vertex " + std::to_string(v) + " lists a triangle out of range");
            if (gv.active && triangles[t].NextVertex(v) < 0)
                return fail("active vertex " + std::to_string(v) + " lists " + tri(t) + ", which does not use it");
        }
        if (!gv.active) continue;
        int first = start[v], last = start[v + 1];
        if (first == last) continue;
        // The fan of an active vertex is one chain of triangles: open (one
        // triangle whose NextVertex is nobody's PrevVertex, the walk from it
        // reaching all) or closed all round (the centre before it is taken, or a
        // vertex that its neighbours enclosed). Directed edges are unique, so each
        // step of the walk is unambiguous.
        int head = -1, heads = 0;
        for (int i = first; i < last; ++i) {
            int nx = triangles[around[i]].NextVertex(v);
            bool joined = false;
            for (int j = first; j < last && !joined; ++j) joined = triangles[around[j]].PrevVertex(v) == nx;
            if (!joined) {
                head = around[i];
                ++heads;
            }
        }
        if (heads > 1)
            return fail("active vertex " + std::to_string(v) + " has " + std::to_string(heads) + " fan pieces");
        if (heads == 0) head = around[first];
        int walked = 1;
        for (int t = head; walked <= last - first;) {
            int pv = triangles[t].PrevVertex(v), next = -1;
            for (int j = first; j < last; ++j)
                if (triangles[around[j]].NextVertex(v) == pv) next = around[j];
            if (next < 0 || next == head) break;
            t = next;
            ++walked;
        }
        if (walked != last - first)
            return fail("the fan of active vertex " + std::to_string(v) + " is not one chain");
    }
    return true;
}
