// The adapter around Triangle 1.6 (J. R. Shewchuk): the only file that includes
// triangle.h. It fills Triangle's two records, runs it with its fatal errors
// contained, and copies its output into owned arrays.
//
// Containment. Triangle calls exit() on fatal errors and prints through the C
// library. The engine links a copy of Debian's libtriangle.a in which those imports
// are renamed to the hooks below (cmake/Triangle.cmake):
//
//   exit           -> kestrum_triangle_exit: longjmp back to RunTriangle
//   malloc / free  -> kestrum_triangle_malloc / _free: every block is zeroed and
//                     linked into a list, so that a call that ends in a jump frees
//                     them all
//   printf / puts / putchar -> the hooks append to a message buffer that nobody
//                     shows; the diagnostics keep it
//
// Triangle is plain C, so the frames a jump skips hold no destructors. The hooks
// never throw and never allocate through C++. All state of a call is guarded by
// one mutex: one triangulation runs at a time in the process.
#include "TriangleAdapter.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <stdlib.h>
#include <unordered_map>
#include <vector>

// Triangle's header declares its whole internal interface too (types named
// `triangle`, `vertex`, `mesh`, ...); a namespace keeps those names out of ours.
// Debian builds the library with REAL = double, so SINGLE stays undefined. The
// header is a system header; the pragmas keep -Werror builds safe where it is not.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wunused-parameter"
namespace trilib {
#include <triangle.h>
}
#pragma GCC diagnostic pop
#undef VOID
#undef REAL
#undef INT_PTR
#undef ANSI_DECLARATORS

static_assert(sizeof(trilib::triangulateio::pointlist[0]) == sizeof(double),
              "the linked Triangle computes in double precision");

#define KESTRUM_TRIANGLE_HOOK extern "C" __attribute__((visibility("hidden")))

KESTRUM_TRIANGLE_HOOK __attribute__((noreturn)) void kestrum_triangle_exit(int status);
KESTRUM_TRIANGLE_HOOK void* kestrum_triangle_malloc(std::size_t size);
KESTRUM_TRIANGLE_HOOK void kestrum_triangle_free(void* block);
KESTRUM_TRIANGLE_HOOK int kestrum_triangle_printf_chk(int flag, const char* format, ...);
KESTRUM_TRIANGLE_HOOK int kestrum_triangle_printf(const char* format, ...);
KESTRUM_TRIANGLE_HOOK int kestrum_triangle_puts(const char* text);
KESTRUM_TRIANGLE_HOOK int kestrum_triangle_putchar(int c);

namespace {

// Prefix of every block handed to Triangle. Its size keeps the payload at the
// alignment malloc guarantees.
struct alignas(alignof(std::max_align_t)) BlockHeader {
    BlockHeader* prev;
    BlockHeader* next;
    std::size_t size;
};
static_assert(sizeof(BlockHeader) % alignof(std::max_align_t) == 0);

constexpr std::size_t kMessageCapacity = 2048;

// Default cap on what Triangle may hold at once: 64 MB plus 8 KB per input point.
// Refinement needs far less (about 0.3 KB per input point on build meshes, under
// 1 KB next to contour points a thousandth of an edge from a vertex), but on some
// overlapping segments Triangle refines without end, allocating as it goes; the
// cap turns that into its out-of-memory exit, within a second or so.
constexpr std::size_t kBaseCap = std::size_t(64) << 20;
constexpr std::size_t kCapPerPoint = std::size_t(8) << 10;

// Everything below is guarded by gLock.
struct AdapterState {
    std::jmp_buf jump;
    bool inCall = false;
    int exitStatus = 0;
    BlockHeader* blocks = nullptr; // live blocks of the running call, newest first
    std::size_t liveBlocks = 0;
    std::size_t liveBytes = 0;
    std::size_t peakBytes = 0;   // most bytes held at once during the last call
    std::size_t memoryLimit = 0; // set by SetTriangleMemoryLimit; 0: the default
    std::size_t callLimit = 0;   // the cap of the running call
    char message[kMessageCapacity] = {};
    std::size_t messageLength = 0;
    long calls = 0;
    long failures = 0;
    int lastExitStatus = 0;
};

std::mutex gLock;
AdapterState gState;

void AppendMessage(const char* text, std::size_t length) {
    AdapterState& s = gState;
    const std::size_t room = kMessageCapacity - 1 - s.messageLength;
    if (length > room) length = room;
    std::memcpy(s.message + s.messageLength, text, length);
    s.messageLength += length;
    s.message[s.messageLength] = '\0';
}

void SetMessage(const char* text) {
    gState.messageLength = 0;
    gState.message[0] = '\0';
    AppendMessage(text, std::strlen(text));
}

int AppendFormatted(const char* format, va_list args) {
    AdapterState& s = gState;
    const std::size_t room = kMessageCapacity - s.messageLength;
    const int written = std::vsnprintf(s.message + s.messageLength, room, format, args);
    if (written > 0)
        s.messageLength +=
            static_cast<std::size_t>(written) < room ? static_cast<std::size_t>(written) : room - 1;
    return written;
}

// Frees every block still linked: after a fatal error that is all Triangle held;
// after a good call, whatever it did not free itself (nothing, normally).
void ReleaseAllBlocks() {
    AdapterState& s = gState;
    BlockHeader* b = s.blocks;
    while (b) {
        BlockHeader* next = b->next;
        std::free(b);
        b = next;
    }
    s.blocks = nullptr;
    s.liveBlocks = 0;
    s.liveBytes = 0;
}

// Triangle's output arrays, freed in this one place after a good call. holelist and
// regionlist are not among them: Triangle copies the input's pointers there.
void FreeTriangleOutput(trilib::triangulateio& io) {
    void* arrays[] = {io.pointlist,
                      io.pointattributelist,
                      io.pointmarkerlist,
                      io.trianglelist,
                      io.triangleattributelist,
                      io.neighborlist,
                      io.segmentlist,
                      io.segmentmarkerlist,
                      io.edgelist,
                      io.edgemarkerlist,
                      io.normlist};
    for (void* a : arrays)
        trilib::trifree(a);
    io.pointlist = nullptr;
    io.pointattributelist = nullptr;
    io.pointmarkerlist = nullptr;
    io.trianglelist = nullptr;
    io.triangleattributelist = nullptr;
    io.neighborlist = nullptr;
    io.segmentlist = nullptr;
    io.segmentmarkerlist = nullptr;
    io.edgelist = nullptr;
    io.edgemarkerlist = nullptr;
    io.normlist = nullptr;
}

// The only frame between the jump target and Triangle. It holds nothing that a
// jump back could skip; gState.inCall tells the exit hook that the target is set.
[[gnu::noinline]] bool RunTriangle(trilib::triangulateio* in, trilib::triangulateio* out) {
    // z  number points (and everything else) from zero
    // p  read the segments (a planar straight-line graph) and keep them as edges,
    //    splitting them into subsegments where needed: a constrained Delaunay
    //    triangulation
    // q  refine to quality triangles: no angle below 20 degrees, adding points
    // c  enclose the convex hull of all points with segments, so that the
    //    triangulation fills the hull (its edges come back with marker 1)
    // Q  quiet: no report on the console
    static char switches[] = "zpqcQ";
    if (setjmp(gState.jump) != 0) return false;
    trilib::triangulate(switches, in, out, nullptr);
    return true;
}

// Why the input cannot go to Triangle; null when it can.
const char* RefuseInput(const TriangleInput& in) {
    constexpr std::size_t kMaxInt = static_cast<std::size_t>(std::numeric_limits<int>::max());
    if (in.points.size() % 2 != 0) return "point array of odd length";
    if (in.segments.size() != 2 * in.segmentMarkers.size())
        return "segment and marker arrays differ";
    if (in.points.size() / 2 > kMaxInt / 2 || in.segmentMarkers.size() > kMaxInt / 2)
        return "input too large";
    for (float c : in.points)
        if (!std::isfinite(c)) return "input point not finite";
    return nullptr;
}

// --- exact orientation -----------------------------------------------------------
// Shewchuk's expansion arithmetic ("Adaptive Precision Floating-Point Arithmetic
// and Fast Robust Geometric Predicates", 1997): a double filter, and where it
// cannot decide, the exact sign of the 2x2 determinant from error-free sums and
// products. Relies on IEEE double without contraction (-ffp-contract=off).

void TwoSum(double a, double b, double& x, double& y) {
    x = a + b;
    const double bv = x - a;
    const double av = x - bv;
    y = (a - av) + (b - bv);
}

void Split(double a, double& hi, double& lo) {
    const double c = 134217729.0 * a; // 2^27 + 1
    const double big = c - a;
    hi = c - big;
    lo = a - hi;
}

void TwoProduct(double a, double b, double& x, double& y) {
    x = a * b;
    double ahi, alo, bhi, blo;
    Split(a, ahi, alo);
    Split(b, bhi, blo);
    const double e1 = x - ahi * bhi;
    const double e2 = e1 - alo * bhi;
    const double e3 = e2 - ahi * blo;
    y = alo * blo - e3;
}

// Sign of the exact sum of n doubles.
int ExactSign(const double* terms, int n) {
    double e[32];
    int m = 0;
    for (int i = 0; i < n; ++i) { // grow-expansion: e stays nonoverlapping, increasing
        double q = terms[i];
        int k = 0;
        for (int j = 0; j < m; ++j) {
            double h;
            TwoSum(q, e[j], q, h);
            if (h != 0.0) e[k++] = h;
        }
        if (q != 0.0) e[k++] = q;
        m = k;
    }
    return m == 0 ? 0 : (e[m - 1] > 0.0 ? 1 : -1);
}

// Sign of (a - c) x (b - c): 1 when a, b, c turn counter-clockwise, -1 clockwise,
// 0 collinear; exact for any double coordinates of float range.
int Orient(const double* a, const double* b, const double* c) {
    const double detLeft = (a[0] - c[0]) * (b[1] - c[1]);
    const double detRight = (a[1] - c[1]) * (b[0] - c[0]);
    const double det = detLeft - detRight;
    const double bound =
        (3.0 + 16.0 * 0x1p-53) * 0x1p-53 * (std::fabs(detLeft) + std::fabs(detRight));
    if (det > bound) return 1;
    if (-det > bound) return -1;
    double acx, acxl, acy, acyl, bcx, bcxl, bcy, bcyl;
    TwoSum(a[0], -c[0], acx, acxl);
    TwoSum(a[1], -c[1], acy, acyl);
    TwoSum(b[0], -c[0], bcx, bcxl);
    TwoSum(b[1], -c[1], bcy, bcyl);
    const double l[2] = {acx, acxl}, r[2] = {bcy, bcyl}, u[2] = {acy, acyl}, v[2] = {bcx, bcxl};
    double terms[16];
    int n = 0;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            TwoProduct(l[i], r[j], terms[n], terms[n + 1]);
            n += 2;
            TwoProduct(-u[i], v[j], terms[n], terms[n + 1]);
            n += 2;
        }
    return ExactSign(terms, n);
}

// --- the input as Triangle gets it -------------------------------------------------

// A table from 64-bit keys to indices: open addressing, linear probing.
class KeyTable {
  public:
    explicit KeyTable(std::size_t expected) {
        std::size_t cap = 16;
        while (cap < 2 * expected + 16)
            cap *= 2;
        keys_.assign(cap, 0);
        values_.assign(cap, -1);
    }
    // The index stored for key, storing `value` first when there is none; the bool
    // tells whether it was stored now.
    std::pair<int, bool> Emplace(std::uint64_t key, int value) {
        if (2 * (size_ + 1) > values_.size()) Grow();
        std::size_t h = Slot(key);
        while (values_[h] != -1) {
            if (keys_[h] == key) return {values_[h], false};
            h = (h + 1) & (values_.size() - 1);
        }
        keys_[h] = key;
        values_[h] = value;
        ++size_;
        return {value, true};
    }

  private:
    std::size_t Slot(std::uint64_t key) const {
        key ^= key >> 33; // the finaliser of MurmurHash3
        key *= 0xff51afd7ed558ccdULL;
        key ^= key >> 33;
        key *= 0xc4ceb9fe1a85ec53ULL;
        key ^= key >> 33;
        return static_cast<std::size_t>(key) & (values_.size() - 1);
    }
    void Grow() {
        std::vector<std::uint64_t> keys(std::move(keys_));
        std::vector<int> values(std::move(values_));
        keys_.assign(2 * keys.size(), 0);
        values_.assign(2 * values.size(), -1);
        size_ = 0;
        for (std::size_t i = 0; i < values.size(); ++i)
            if (values[i] != -1) Emplace(keys[i], values[i]);
    }
    std::vector<std::uint64_t> keys_;
    std::vector<int> values_;
    std::size_t size_ = 0;
};

std::uint64_t PairKey(int a, int b) {
    return (std::uint64_t(static_cast<std::uint32_t>(std::min(a, b))) << 32) |
           static_cast<std::uint32_t>(std::max(a, b));
}

// Every distinct point once, in the order of first appearance, then the points
// that resolving the segments adds; every segment once, and no two segments that
// cross, overlap or pass through a point.
//
// Why: Triangle drops repeated points itself, but mishandles what refers to them
// (a segment that starts at a dropped copy sends it through a pointer it never
// set), a segment given twice that another one crosses crashes its refinement or
// makes it refine without end, and where three segments cross at one point, or a
// crossing falls on a point, its own splitting inserts a second point on top of
// the first; the zero-area triangles then crash its quality queue or loop its
// point location forever. Inserts snapped to a grid meet all of these. So copies
// of a point become one; segments between copies of a point are dropped (Triangle
// ignores them), as are segments naming a point that does not exist (Triangle
// warns and skips them); a segment given again adds nothing but, when the first
// had marker 0, its marker (what Triangle does with a subsegment met twice); and
// segments are cut, with exact predicates, at the points that lie on them and at
// their crossings (rounded to the nearest float, as a single-precision Triangle
// would place them), round after round, until none is left.
class TriangleFeed {
  public:
    std::vector<double> points; // 2 per point
    std::vector<int> firstOf;   // distinct input point -> its first input index
    std::vector<int> segments;  // 2 point indices per segment
    std::vector<int> markers;

    explicit TriangleFeed(const TriangleInput& in) : index_(in.points.size() / 2) {
        const int n = static_cast<int>(in.points.size() / 2);
        std::vector<int> pointOf(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const int before = PointCount();
            pointOf[i] = AddPoint(in.points[2 * i], in.points[2 * i + 1]);
            if (PointCount() > before) firstOf.push_back(i);
        }
        std::vector<int> raw;
        raw.reserve(in.segments.size());
        std::vector<int> rawMarkers;
        rawMarkers.reserve(in.segmentMarkers.size());
        for (std::size_t k = 0; k < in.segmentMarkers.size(); ++k) {
            const int a = in.segments[2 * k], b = in.segments[2 * k + 1];
            if (a < 0 || a >= n || b < 0 || b >= n) continue;
            raw.push_back(pointOf[a]);
            raw.push_back(pointOf[b]);
            rawMarkers.push_back(in.segmentMarkers[k]);
        }
        SetSegments(raw, rawMarkers, std::vector<char>(rawMarkers.size(), 1));
        pointFresh_.assign(static_cast<std::size_t>(PointCount()), 1);
    }

    int PointCount() const { return static_cast<int>(points.size() / 2); }

    // Index in the caller's numbering of Triangle's point v: distinct input points
    // go back to their first input index, every other point follows all inputs.
    int InputIndex(int v, int inputCount) const {
        const int distinct = static_cast<int>(firstOf.size());
        return v < distinct ? firstOf[v] : inputCount + (v - distinct);
    }

    // Cuts the segments until none crosses, overlaps or passes through a point;
    // false when that does not settle within a few rounds.
    bool MakePlanar() {
        for (int round = 0; round < 8; ++round)
            if (!CutOnce()) return true;
        return false;
    }

  private:
    KeyTable index_;                 // float bits of a point -> its index
    std::vector<char> segmentFresh_; // per segment: new since the last round
    std::vector<char> pointFresh_;   // per point: new since the last round

    int AddPoint(float x, float y) {
        // -0 and +0 are one point to Triangle, which compares with ==.
        if (x == 0.0f) x = 0.0f;
        if (y == 0.0f) y = 0.0f;
        std::uint32_t bx, by;
        std::memcpy(&bx, &x, 4);
        std::memcpy(&by, &y, 4);
        const auto [v, added] = index_.Emplace((std::uint64_t(bx) << 32) | by, PointCount());
        if (added) {
            points.push_back(x);
            points.push_back(y);
            pointFresh_.push_back(1);
        }
        return v;
    }

    const double* P(int i) const { return points.data() + 2 * static_cast<std::size_t>(i); }

    // Replaces the segments by the given ones, each once, without those from a
    // point to itself.
    void SetSegments(const std::vector<int>& raw, const std::vector<int>& rawMarkers,
                     const std::vector<char>& rawFresh) {
        segments.clear();
        markers.clear();
        segmentFresh_.clear();
        KeyTable pairs(rawMarkers.size());
        for (std::size_t k = 0; k < rawMarkers.size(); ++k) {
            const int a = raw[2 * k], b = raw[2 * k + 1];
            if (a == b) continue;
            const auto [at, added] = pairs.Emplace(PairKey(a, b), static_cast<int>(markers.size()));
            if (added) {
                segments.push_back(a);
                segments.push_back(b);
                markers.push_back(rawMarkers[k]);
                segmentFresh_.push_back(rawFresh[k]);
            } else if (markers[at] == 0) {
                markers[at] = rawMarkers[k];
            }
        }
    }

    // One round: finds the points on segments and the crossings of segments, where
    // a point or a segment is new since the last round (every one, the first time),
    // and cuts the segments there. False when there was nothing to cut.
    bool CutOnce() {
        const int ns = static_cast<int>(markers.size());
        if (ns == 0) return false;
        // A grid over the segments' box; each segment is listed in the cells its
        // box meets, each point inside the box in its cell.
        double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -x0, y1 = -x0;
        for (int v : segments) {
            x0 = std::min(x0, P(v)[0]), x1 = std::max(x1, P(v)[0]);
            y0 = std::min(y0, P(v)[1]), y1 = std::max(y1, P(v)[1]);
        }
        const double w = x1 - x0, h = y1 - y0;
        int gx = 1, gy = 1;
        if (w > 0 && h > 0) {
            gx = static_cast<int>(std::clamp(std::ceil(std::sqrt(2.0 * ns * w / h)), 1.0, 1024.0));
            gy = static_cast<int>(std::clamp(std::ceil(std::sqrt(2.0 * ns * h / w)), 1.0, 1024.0));
        } else if (w > 0) {
            gx = static_cast<int>(std::clamp(static_cast<double>(ns), 1.0, 1024.0));
        } else if (h > 0) {
            gy = static_cast<int>(std::clamp(static_cast<double>(ns), 1.0, 1024.0));
        }
        const double sx = w > 0 ? gx / w : 0.0, sy = h > 0 ? gy / h : 0.0;
        auto cellX = [&](double x) {
            const double c = (x - x0) * sx;
            return !(c >= 1.0) ? 0 : c >= gx - 1 ? gx - 1 : static_cast<int>(c);
        };
        auto cellY = [&](double y) {
            const double c = (y - y0) * sy;
            return !(c >= 1.0) ? 0 : c >= gy - 1 ? gy - 1 : static_cast<int>(c);
        };
        const std::size_t cells = static_cast<std::size_t>(gx) * gy;
        auto bucket = [&](auto&& each, std::vector<int>& start, std::vector<int>& items) {
            start.assign(cells + 1, 0);
            each([&](std::size_t c, int) { ++start[c + 1]; });
            for (std::size_t c = 0; c < cells; ++c)
                start[c + 1] += start[c];
            items.resize(static_cast<std::size_t>(start[cells]));
            std::vector<int> fill(start.begin(), start.end() - 1);
            each([&](std::size_t c, int i) { items[fill[c]++] = i; });
        };
        std::vector<int> segStart, segItems, ptStart, ptItems;
        bucket(
            [&](auto&& put) {
                for (int k = 0; k < ns; ++k) {
                    const double *a = P(segments[2 * k]), *b = P(segments[2 * k + 1]);
                    for (int iy = cellY(std::min(a[1], b[1])); iy <= cellY(std::max(a[1], b[1]));
                         ++iy)
                        for (int ix = cellX(std::min(a[0], b[0]));
                             ix <= cellX(std::max(a[0], b[0])); ++ix)
                            put(static_cast<std::size_t>(iy) * gx + ix, k);
                }
            },
            segStart, segItems);
        bucket(
            [&](auto&& put) {
                for (int v = 0; v < PointCount(); ++v) {
                    const double* p = P(v);
                    if (p[0] >= x0 && p[0] <= x1 && p[1] >= y0 && p[1] <= y1)
                        put(static_cast<std::size_t>(cellY(p[1])) * gx + cellX(p[0]), v);
                }
            },
            ptStart, ptItems);

        std::vector<std::pair<int, int>> cuts;            // (segment, point)
        const std::vector<char> pointFresh = pointFresh_; // points added below are next round's
        std::fill(pointFresh_.begin(), pointFresh_.end(), 0);
        // Point v strictly inside segment k.
        auto onSegment = [&](int k, int v) {
            const int ia = segments[2 * k], ib = segments[2 * k + 1];
            if (v == ia || v == ib) return;
            const double *a = P(ia), *b = P(ib), *p = P(v);
            if (p[0] < std::min(a[0], b[0]) || p[0] > std::max(a[0], b[0]) ||
                p[1] < std::min(a[1], b[1]) || p[1] > std::max(a[1], b[1]) || Orient(a, b, p) != 0)
                return;
            cuts.emplace_back(k, v);
        };
        // A proper crossing of segments k and k2, cut at its point rounded to floats.
        auto crossing = [&](int k, int k2) {
            const int ia = segments[2 * k], ib = segments[2 * k + 1];
            const int ic = segments[2 * k2], id = segments[2 * k2 + 1];
            if (ic == ia || ic == ib || id == ia || id == ib) return;
            // Copies: AddPoint below may move the point array.
            const double a[2] = {P(ia)[0], P(ia)[1]}, b[2] = {P(ib)[0], P(ib)[1]};
            const double pc[2] = {P(ic)[0], P(ic)[1]}, pd[2] = {P(id)[0], P(id)[1]};
            if (std::max(pc[0], pd[0]) < std::min(a[0], b[0]) ||
                std::min(pc[0], pd[0]) > std::max(a[0], b[0]) ||
                std::max(pc[1], pd[1]) < std::min(a[1], b[1]) ||
                std::min(pc[1], pd[1]) > std::max(a[1], b[1]))
                return;
            const int o1 = Orient(pc, pd, a), o2 = Orient(pc, pd, b);
            if (o1 == 0 || o2 == 0 || o1 == o2) return;
            const int o3 = Orient(a, b, pc), o4 = Orient(a, b, pd);
            if (o3 == 0 || o4 == 0 || o3 == o4) return;
            const double ex = b[0] - a[0], ey = b[1] - a[1];
            const double fx = pd[0] - pc[0], fy = pd[1] - pc[1];
            const double t = ((pc[0] - a[0]) * fy - (pc[1] - a[1]) * fx) / (ex * fy - ey * fx);
            const int q =
                AddPoint(static_cast<float>(a[0] + t * ex), static_cast<float>(a[1] + t * ey));
            cuts.emplace_back(k, q);
            cuts.emplace_back(k2, q);
        };
        // What can be new is looked at: a new segment against every point and every
        // segment of its cells, a new point against the old segments of its cell. A
        // pair met in several cells is tested again; its cut is the same.
        for (int k = 0; k < ns; ++k) {
            if (!segmentFresh_[k]) continue;
            const double *a = P(segments[2 * k]), *b = P(segments[2 * k + 1]);
            const int ix0 = cellX(std::min(a[0], b[0])), ix1 = cellX(std::max(a[0], b[0]));
            const int iy0 = cellY(std::min(a[1], b[1])), iy1 = cellY(std::max(a[1], b[1]));
            for (int iy = iy0; iy <= iy1; ++iy)
                for (int ix = ix0; ix <= ix1; ++ix) {
                    const std::size_t c = static_cast<std::size_t>(iy) * gx + ix;
                    for (int j = ptStart[c]; j < ptStart[c + 1]; ++j)
                        onSegment(k, ptItems[j]);
                    for (int j = segStart[c]; j < segStart[c + 1]; ++j) {
                        const int k2 = segItems[j];
                        if (!segmentFresh_[k2] || k2 > k) crossing(k, k2);
                    }
                }
        }
        for (int v = 0; v < static_cast<int>(pointFresh.size()); ++v) {
            if (!pointFresh[v]) continue;
            const double* p = P(v);
            if (!(p[0] >= x0 && p[0] <= x1 && p[1] >= y0 && p[1] <= y1)) continue;
            const std::size_t c = static_cast<std::size_t>(cellY(p[1])) * gx + cellX(p[0]);
            for (int j = segStart[c]; j < segStart[c + 1]; ++j)
                if (!segmentFresh_[segItems[j]]) onSegment(segItems[j], v);
        }
        if (cuts.empty()) {
            std::fill(segmentFresh_.begin(), segmentFresh_.end(), 0);
            return false;
        }

        // Each cut segment becomes the chain through its cuts, in order along it;
        // the pieces are new, the other segments stay as they were.
        std::sort(cuts.begin(), cuts.end());
        std::vector<int> raw;
        std::vector<int> rawMarkers;
        std::vector<char> rawFresh;
        raw.reserve(segments.size() + 4 * cuts.size());
        std::vector<std::pair<double, int>> chain;
        std::size_t next = 0;
        for (int k = 0; k < ns; ++k) {
            const int ia = segments[2 * k], ib = segments[2 * k + 1];
            if (next == cuts.size() || cuts[next].first != k) {
                raw.push_back(ia);
                raw.push_back(ib);
                rawMarkers.push_back(markers[k]);
                rawFresh.push_back(0);
                continue;
            }
            const double *a = P(ia), *b = P(ib);
            const double ex = b[0] - a[0], ey = b[1] - a[1];
            chain.clear();
            for (; next < cuts.size() && cuts[next].first == k; ++next) {
                const double* p = P(cuts[next].second);
                chain.emplace_back((p[0] - a[0]) * ex + (p[1] - a[1]) * ey, cuts[next].second);
            }
            std::sort(chain.begin(), chain.end());
            int from = ia;
            for (const auto& [along, v] : chain) {
                raw.push_back(from);
                raw.push_back(v);
                rawMarkers.push_back(markers[k]);
                rawFresh.push_back(1);
                from = v;
            }
            raw.push_back(from);
            raw.push_back(ib);
            rawMarkers.push_back(markers[k]);
            rawFresh.push_back(1);
        }
        SetSegments(raw, rawMarkers, rawFresh);
        return true;
    }
};

} // namespace

KESTRUM_TRIANGLE_HOOK __attribute__((noreturn)) void kestrum_triangle_exit(int status) {
    if (!gState.inCall) std::abort(); // Triangle runs only inside RunTriangle
    gState.exitStatus = status;
    std::longjmp(gState.jump, 1);
}

KESTRUM_TRIANGLE_HOOK void* kestrum_triangle_malloc(std::size_t size) {
    AdapterState& s = gState;
    if (size > s.callLimit || s.liveBytes > s.callLimit - size) return nullptr;
    if (size > std::numeric_limits<std::size_t>::max() - sizeof(BlockHeader)) return nullptr;
    // Zeroed: Triangle reads memory it never wrote (for a segment from a point it
    // dropped as a copy, that point's triangle, which nothing set: on a zeroed block
    // it finds none and locates the point instead, on a reused one it follows a
    // stale pointer and crashes). The adapter no longer hands it copies, and zeroed
    // blocks keep whatever else it reads unwritten the same on every run.
    auto* b = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + size));
    if (!b) return nullptr;
    b->prev = nullptr;
    b->next = s.blocks;
    b->size = size;
    if (s.blocks) s.blocks->prev = b;
    s.blocks = b;
    ++s.liveBlocks;
    s.liveBytes += size;
    if (s.liveBytes > s.peakBytes) s.peakBytes = s.liveBytes;
    return b + 1;
}

KESTRUM_TRIANGLE_HOOK void kestrum_triangle_free(void* block) {
    if (!block) return;
    AdapterState& s = gState;
    BlockHeader* b = static_cast<BlockHeader*>(block) - 1;
    if (b->prev)
        b->prev->next = b->next;
    else
        s.blocks = b->next;
    if (b->next) b->next->prev = b->prev;
    --s.liveBlocks;
    s.liveBytes -= b->size;
    std::free(b);
}

KESTRUM_TRIANGLE_HOOK int kestrum_triangle_printf_chk(int flag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int written = AppendFormatted(format, args);
    va_end(args);
    return written;
}

KESTRUM_TRIANGLE_HOOK int kestrum_triangle_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int written = AppendFormatted(format, args);
    va_end(args);
    return written;
}

KESTRUM_TRIANGLE_HOOK int kestrum_triangle_puts(const char* text) {
    AppendMessage(text, std::strlen(text));
    AppendMessage("\n", 1);
    return 1;
}

KESTRUM_TRIANGLE_HOOK int kestrum_triangle_putchar(int c) {
    const char ch = static_cast<char>(c);
    AppendMessage(&ch, 1);
    return static_cast<unsigned char>(ch);
}

void TriangleOutput::Clear() {
    points.clear();
    triangles.clear();
    segments.clear();
    segmentMarkers.clear();
}

bool TriangulateInserts(const TriangleInput& in, TriangleOutput& out) {
    try {
        out.Clear();
        std::lock_guard<std::mutex> lock(gLock);
        if (const char* why = RefuseInput(in)) {
            SetMessage(why);
            return false;
        }

        // Triangle's records, zeroed whole: null arrays, zero counts.
        trilib::triangulateio inTr;
        trilib::triangulateio outTr;
        std::memset(&inTr, 0, sizeof inTr);
        std::memset(&outTr, 0, sizeof outTr);

        // Widening float to double is exact: the input points come back unchanged.
        TriangleFeed distinct(in);
        if (!distinct.MakePlanar()) {
            SetMessage("segments could not be made planar");
            return false;
        }
        const int inputCount = static_cast<int>(in.points.size() / 2);
        inTr.numberofpoints = static_cast<int>(distinct.points.size() / 2);
        inTr.pointlist = distinct.points.empty() ? nullptr : distinct.points.data();
        inTr.numberofsegments = static_cast<int>(distinct.markers.size());
        inTr.segmentlist = distinct.segments.empty() ? nullptr : distinct.segments.data();
        inTr.segmentmarkerlist = distinct.markers.empty() ? nullptr : distinct.markers.data();
        inTr.numberofcorners = 3;
        outTr.numberofcorners = 3;

        AdapterState& s = gState;
        s.messageLength = 0;
        s.message[0] = '\0';
        s.exitStatus = 0;
        s.peakBytes = 0;
        const std::size_t points = static_cast<std::size_t>(inputCount);
        s.callLimit = s.memoryLimit != 0 ? s.memoryLimit
                      : points > (std::numeric_limits<std::size_t>::max() - kBaseCap) / kCapPerPoint
                          ? std::numeric_limits<std::size_t>::max()
                          : kBaseCap + kCapPerPoint * points;
        s.inCall = true;
        ++s.calls;
        const bool ran = RunTriangle(&inTr, &outTr);
        s.inCall = false;

        // From here every path frees Triangle's blocks: its output arrays after a
        // good call, and then whatever is still linked (all of it after a failure).
        struct Release {
            trilib::triangulateio& io;
            bool ran;
            ~Release() {
                if (ran) FreeTriangleOutput(io);
                ReleaseAllBlocks();
            }
        } release{outTr, ran};

        if (!ran) {
            ++s.failures;
            s.lastExitStatus = s.exitStatus;
            return false;
        }

        const std::size_t np =
            outTr.numberofpoints > 0 ? static_cast<std::size_t>(outTr.numberofpoints) : 0;
        const std::size_t nt =
            outTr.numberoftriangles > 0 ? static_cast<std::size_t>(outTr.numberoftriangles) : 0;
        const std::size_t ns =
            outTr.numberofsegments > 0 ? static_cast<std::size_t>(outTr.numberofsegments) : 0;
        if ((np && !outTr.pointlist) || (nt && !outTr.trianglelist) || (ns && !outTr.segmentlist)) {
            SetMessage("Triangle returned no arrays");
            return false;
        }
        // Every input point in its place, then the points Triangle added, rounded to
        // the nearest float; indices back into that numbering.
        const std::size_t distinctCount = distinct.firstOf.size();
        const std::size_t added = np > distinctCount ? np - distinctCount : 0;
        out.points.assign(in.points.begin(), in.points.end());
        out.points.resize(in.points.size() + 2 * added);
        for (std::size_t i = 0; i < 2 * added; ++i)
            out.points[in.points.size() + i] =
                static_cast<float>(outTr.pointlist[2 * distinctCount + i]);
        out.triangles.resize(3 * nt);
        for (std::size_t i = 0; i < 3 * nt; ++i)
            out.triangles[i] = distinct.InputIndex(outTr.trianglelist[i], inputCount);
        out.segments.resize(2 * ns);
        for (std::size_t i = 0; i < 2 * ns; ++i)
            out.segments[i] = distinct.InputIndex(outTr.segmentlist[i], inputCount);
        if (outTr.segmentmarkerlist)
            out.segmentMarkers.assign(outTr.segmentmarkerlist, outTr.segmentmarkerlist + ns);
        else
            out.segmentMarkers.assign(ns, 0);
        return true;
    } catch (...) {
        // Only our own copies can throw (memory); Triangle's blocks are freed above.
        out.Clear();
        return false;
    }
}

TriangleDiagnostics GetTriangleDiagnostics() {
    TriangleDiagnostics d;
    try {
        std::lock_guard<std::mutex> lock(gLock);
        d.calls = gState.calls;
        d.failures = gState.failures;
        d.lastExitStatus = gState.lastExitStatus;
        d.liveBlocks = gState.liveBlocks;
        d.peakBytes = gState.peakBytes;
        d.lastMessage.assign(gState.message, gState.messageLength);
    } catch (...) {
    }
    return d;
}

void SetTriangleMemoryLimit(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(gLock);
    gState.memoryLimit = bytes;
}
