// The adapter around Triangle 1.6 (J. R. Shewchuk): prepares Triangle's input,
// hands it to the Triangle program (kestrum-triangle, TriangleProcess.cpp) and
// reads its answer back into owned arrays.
//
// Isolation. Triangle can crash or loop for ever on input nobody has found yet; in
// this process either would take the host down. So it runs in a program of its
// own, started once with posix_spawn and kept between calls (HelperProcess): a
// fresh process that shares no memory and no lock with this one, whose start
// copies nothing of this process, and whose heap stays warm from call to call.
// The adapter checks every answer before using it; a program that crashes, runs
// past the time limit or answers something malformed is a failed triangulation
// like any other (the program is then started anew for the next call). The
// program contains Triangle's exits, allocations and console output itself, as
// Triangle's only caller (TriangleProcess.cpp), and returns what it printed.
//
// Where the program is: the environment's KESTRUM_TRIANGLE_PROGRAM when set, else
// the path the build gave (its build tree), else kestrum-triangle beside the file
// that holds the engine (the plug-in module, or the executable).
//
// All state of a call is guarded by one mutex: one triangulation runs at a time.
#include "TriangleAdapter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <dlfcn.h>
#include <unistd.h>
#include <vector>

#include "HelperProcess.h"
#include "TriangleWire.h"

namespace {

// Default cap on what Triangle may hold at once: 64 MB plus 8 KB per input point.
// Refinement needs far less (about 0.3 KB per input point on build meshes, under
// 1 KB next to contour points a thousandth of an edge from a vertex), but on some
// overlapping segments Triangle refines without end, allocating as it goes; the
// cap turns that into its out-of-memory exit, within a second or so.
constexpr std::size_t kBaseCap = std::size_t(64) << 20;
constexpr std::size_t kCapPerPoint = std::size_t(8) << 10;

// Default time limit: one second, and one more for every 32 MB of the memory cap.
// Triangle builds about 1.5 million triangles a second, some 300 MB of its records
// a second: it fills any cap many times faster than this, unless it is lost in a
// loop. The limit ends the loops that allocate nothing.
constexpr double kBaseSeconds = 1.0;
constexpr double kCapBytesPerSecond = 32.0 * (1 << 20);

// Everything below is guarded by gLock.
struct AdapterState {
    std::size_t memoryLimit = 0; // set by SetTriangleMemoryLimit; 0: the default
    double timeLimit = 0.0;      // set by SetTriangleTimeLimit; 0: the default
    std::unique_ptr<HelperProcess> program;
    std::string programPath; // set by SetTriangleProgram; empty: TriangleProgram()
    std::string message;
    std::size_t peakBytes = 0;
    double seconds = 0.0;     // what triangulate took in the last call
    double feedSeconds = 0.0; // what preparing its input took
    long calls = 0;
    long failures = 0;
    int lastExitStatus = 0;
    TriangulationFailure lastFailure = TriangulationFailure::None;
};

std::mutex gLock;
AdapterState gState;

std::string TriangleProgram() {
    if (const char* set = std::getenv("KESTRUM_TRIANGLE_PROGRAM"); set && *set) return set;
#if defined(KESTRUM_TRIANGLE_PROGRAM)
    if (access(KESTRUM_TRIANGLE_PROGRAM, X_OK) == 0) return KESTRUM_TRIANGLE_PROGRAM;
#endif
    // Beside the file that holds this code: the plug-in module, or the executable
    // the engine is linked into.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&TriangleProgram), &info) || !info.dli_fname)
        return "kestrum-triangle";
    const std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
           "kestrum-triangle";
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
//
// Cost: finding the crossings is bounded by a budget proportional to the input
// (kCutWorkPerItem units per input point and segment, plus kCutWorkBase), one unit
// per grid listing, per pair and per point tested. Contours that cross each other
// everywhere (hundreds of long segments through one place) would otherwise cost
// memory and time quadratic in their count; past the budget the feed gives up, and
// the triangulation fails as it would on input Triangle cannot take.
class TriangleFeed {
  public:
    std::vector<double> points; // 2 per point
    std::vector<int> firstOf;   // distinct input point -> its first input index
    std::vector<int> segments;  // 2 point indices per segment
    std::vector<int> markers;

    explicit TriangleFeed(const TriangleInput& in) : index_(in.points.size() / 2) {
        const int n = static_cast<int>(in.points.size() / 2);
        budget_ = kCutWorkBase +
                  kCutWorkPerItem * (static_cast<std::uint64_t>(n) + in.segmentMarkers.size());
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
    // false when that does not settle within a few rounds or the budget runs out.
    bool MakePlanar() {
        for (int round = 0; round < 8; ++round)
            if (!CutOnce()) return !overBudget_;
        return false;
    }

    // MakePlanar stopped because the budget ran out.
    bool OverBudget() const { return overBudget_; }

  private:
    static constexpr std::uint64_t kCutWorkPerItem = 64;
    static constexpr std::uint64_t kCutWorkBase = std::uint64_t(1) << 20;
    KeyTable index_;                 // float bits of a point -> its index
    std::vector<char> segmentFresh_; // per segment: new since the last round
    std::vector<char> pointFresh_;   // per point: new since the last round
    std::uint64_t budget_ = 0;       // work units left for finding crossings
    bool overBudget_ = false;

    // Takes `units` from the budget; false, for good, once it runs out.
    bool Spend(std::uint64_t units) {
        if (overBudget_ || units > budget_) {
            overBudget_ = true;
            budget_ = 0;
            return false;
        }
        budget_ -= units;
        return true;
    }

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
    // and cuts the segments there. False when there was nothing to cut, or when the
    // budget ran out (OverBudget).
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
        // The listings are counted before anything is allocated for them.
        std::uint64_t listings = cells + static_cast<std::uint64_t>(PointCount());
        for (int k = 0; k < ns; ++k) {
            const double *a = P(segments[2 * k]), *b = P(segments[2 * k + 1]);
            listings += static_cast<std::uint64_t>(cellX(std::max(a[0], b[0])) -
                                                   cellX(std::min(a[0], b[0])) + 1) *
                        static_cast<std::uint64_t>(cellY(std::max(a[1], b[1])) -
                                                   cellY(std::min(a[1], b[1])) + 1);
        }
        if (!Spend(listings)) return false;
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
                    if (!Spend(static_cast<std::uint64_t>(ptStart[c + 1] - ptStart[c]) +
                               static_cast<std::uint64_t>(segStart[c + 1] - segStart[c])))
                        return false;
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
            if (!Spend(static_cast<std::uint64_t>(segStart[c + 1] - segStart[c]))) return false;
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

namespace {

// Triangle's answer as the program wrote it.
struct Answer {
    TriangleAnswerHead head{};
    std::string message;
    std::vector<double> points;
    std::vector<int> triangles, segments, markers;
};

// Reads n items of T at `at` in the answer and moves past them.
template <class T> void Take(const char*& at, std::vector<T>& items, std::size_t n) {
    items.resize(n);
    if (n) std::memcpy(items.data(), at, n * sizeof(T));
    at += n * sizeof(T);
}

// Checks the answer's layout and reads it; why it cannot be read, or null.
const char* ReadAnswer(const std::vector<char>& bytes, Answer& a) {
    constexpr const char* kMalformed = "Triangle's answer is malformed";
    TriangleAnswerHead& h = a.head;
    if (bytes.size() < sizeof h + sizeof kTriangleAnswerMagic) return kMalformed;
    std::memcpy(&h, bytes.data(), sizeof h);
    if (h.magic != kTriangleAnswerMagic || h.messageLength > kTriangleMessageCapacity ||
        h.points < 0 || h.triangles < 0 || h.segments < 0)
        return kMalformed;
    // Counts beyond the answer's length cannot be right; the bound also keeps the
    // products below from overflowing.
    const std::uint64_t most = bytes.size();
    const std::uint64_t np = h.points, nt = h.triangles, ns = h.segments;
    if (np > most || nt > most || ns > most) return kMalformed;
    std::uint64_t expected = sizeof h + h.messageLength + sizeof kTriangleAnswerMagic;
    if (h.ran)
        expected += 2 * np * sizeof(double) + 3 * nt * sizeof(int) + 2 * ns * sizeof(int) +
                    (h.hasMarkers ? ns * sizeof(int) : 0);
    if (bytes.size() != expected) return kMalformed;
    std::uint32_t tail;
    std::memcpy(&tail, bytes.data() + bytes.size() - sizeof tail, sizeof tail);
    if (tail != kTriangleAnswerMagic) return kMalformed;
    const char* at = bytes.data() + sizeof h;
    a.message.assign(at, h.messageLength);
    at += h.messageLength;
    if (!h.ran) return nullptr;
    Take(at, a.points, 2 * np);
    Take(at, a.triangles, 3 * nt);
    Take(at, a.segments, 2 * ns);
    if (h.hasMarkers) Take(at, a.markers, ns);
    for (int v : a.triangles)
        if (v < 0 || static_cast<std::uint64_t>(v) >= np) return kMalformed;
    for (int v : a.segments)
        if (v < 0 || static_cast<std::uint64_t>(v) >= np) return kMalformed;
    return nullptr;
}

// The request for the feed's points and segments.
std::vector<char> MakeRequest(const TriangleFeed& feed, std::size_t cap) {
    TriangleRequestHead head{};
    head.magic = kTriangleRequestMagic;
    head.memoryCap = cap;
    head.points = static_cast<std::int64_t>(feed.points.size() / 2);
    head.segments = static_cast<std::int64_t>(feed.markers.size());
    std::vector<char> bytes(sizeof head + feed.points.size() * sizeof(double) +
                            (feed.segments.size() + feed.markers.size()) * sizeof(int));
    char* at = bytes.data();
    auto put = [&](const void* data, std::size_t size) {
        if (size) std::memcpy(at, data, size);
        at += size;
    };
    put(&head, sizeof head);
    put(feed.points.data(), feed.points.size() * sizeof(double));
    put(feed.segments.data(), feed.segments.size() * sizeof(int));
    put(feed.markers.data(), feed.markers.size() * sizeof(int));
    return bytes;
}

// Ends the running call as a failure: noted in the state, told to the caller.
bool Fail(TriangulationFailure why, TriangulationFailure* failure) {
    gState.lastFailure = why;
    if (failure) *failure = why;
    return false;
}

} // namespace

void TriangleOutput::Clear() {
    points.clear();
    triangles.clear();
    segments.clear();
    segmentMarkers.clear();
}

bool TriangulateInserts(const TriangleInput& in, TriangleOutput& out,
                        TriangulationFailure* failure) {
    if (failure) *failure = TriangulationFailure::None;
    try {
        out.Clear();
        std::lock_guard<std::mutex> lock(gLock);
        AdapterState& s = gState;
        s.lastFailure = TriangulationFailure::None;
        s.peakBytes = 0;
        s.seconds = 0.0;
        const auto fed = std::chrono::steady_clock::now();
        if (const char* why = RefuseInput(in)) {
            s.message = why;
            return Fail(TriangulationFailure::Refused, failure);
        }

        // Widening float to double is exact: the input points come back unchanged.
        TriangleFeed distinct(in);
        if (!distinct.MakePlanar()) {
            s.message = distinct.OverBudget() ? "crossing segments exceed the cutting budget"
                                              : "segments could not be made planar";
            return Fail(TriangulationFailure::NotPlanar, failure);
        }
        s.feedSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - fed).count();
        const int inputCount = static_cast<int>(in.points.size() / 2);
        const std::size_t points = static_cast<std::size_t>(inputCount);
        const std::size_t cap =
            s.memoryLimit != 0 ? s.memoryLimit
            : points > (std::numeric_limits<std::size_t>::max() - kBaseCap) / kCapPerPoint
                ? std::numeric_limits<std::size_t>::max()
                : kBaseCap + kCapPerPoint * points;
        const double seconds = s.timeLimit != 0.0
                                   ? s.timeLimit
                                   : kBaseSeconds + static_cast<double>(cap) / kCapBytesPerSecond;
        // Triangle's output arrays are its blocks, so they fit in the cap.
        const std::size_t overhead = sizeof(TriangleAnswerHead) + kTriangleMessageCapacity + 64;
        const std::size_t maxAnswer = cap > std::numeric_limits<std::size_t>::max() - overhead
                                          ? std::numeric_limits<std::size_t>::max()
                                          : cap + overhead;

        if (!s.program)
            s.program = std::make_unique<HelperProcess>(
                s.programPath.empty() ? TriangleProgram() : s.programPath, "--serve");
        const HelperProcess::Result r =
            s.program->Exchange(MakeRequest(distinct, cap), seconds, maxAnswer);
        if (r.outcome == HelperProcess::Outcome::NotStarted) {
            s.message =
                std::string("the Triangle program cannot be started: ") + std::strerror(r.status);
            return Fail(TriangulationFailure::NoProcess, failure);
        }
        ++s.calls;
        ++s.failures; // until the answer proves otherwise
        s.lastExitStatus = 0;
        char text[160];
        switch (r.outcome) {
        case HelperProcess::Outcome::Crashed:
            std::snprintf(text, sizeof text, "Triangle crashed (signal %d)", r.status);
            s.message = text;
            return Fail(TriangulationFailure::Crashed, failure);
        case HelperProcess::Outcome::TimedOut:
            std::snprintf(text, sizeof text, "Triangle did not finish within %.3g s", seconds);
            s.message = text;
            return Fail(TriangulationFailure::TimeLimit, failure);
        case HelperProcess::Outcome::Exited:
            std::snprintf(text, sizeof text, "the Triangle program ended with status %d", r.status);
            s.message = text;
            return Fail(TriangulationFailure::Crashed, failure);
        case HelperProcess::Outcome::AnswerTooLong:
            s.message = "Triangle's answer is longer than its memory cap allows";
            return Fail(TriangulationFailure::Malformed, failure);
        default:
            break;
        }
        Answer a;
        if (const char* bad = ReadAnswer(r.answer, a)) {
            s.message = bad;
            s.program->Stop(); // a program that answers so is not to be trusted again
            return Fail(TriangulationFailure::Malformed, failure);
        }
        s.message = a.message;
        s.peakBytes = static_cast<std::size_t>(a.head.peakBytes);
        s.seconds = 1e-9 * static_cast<double>(a.head.nanoseconds);
        if (!a.head.ran) {
            s.lastExitStatus = a.head.exitStatus;
            return Fail(a.head.capRefused ? TriangulationFailure::MemoryLimit
                                          : TriangulationFailure::TriangleError,
                        failure);
        }
        if (a.head.missing) {
            s.message = "Triangle returned no arrays";
            return Fail(TriangulationFailure::Malformed, failure);
        }

        // Every input point in its place, then the points Triangle added, rounded to
        // the nearest float; indices back into that numbering.
        const std::size_t np = static_cast<std::size_t>(a.head.points);
        const std::size_t nt = static_cast<std::size_t>(a.head.triangles);
        const std::size_t ns = static_cast<std::size_t>(a.head.segments);
        const std::size_t distinctCount = distinct.firstOf.size();
        const std::size_t added = np > distinctCount ? np - distinctCount : 0;
        out.points.assign(in.points.begin(), in.points.end());
        out.points.resize(in.points.size() + 2 * added);
        for (std::size_t i = 0; i < 2 * added; ++i) {
            const float c = static_cast<float>(a.points[2 * distinctCount + i]);
            if (!std::isfinite(c)) {
                out.Clear();
                s.message = "Triangle returned a point beyond float range";
                return Fail(TriangulationFailure::Malformed, failure);
            }
            out.points[in.points.size() + i] = c;
        }
        out.triangles.resize(3 * nt);
        for (std::size_t i = 0; i < 3 * nt; ++i)
            out.triangles[i] = distinct.InputIndex(a.triangles[i], inputCount);
        out.segments.resize(2 * ns);
        for (std::size_t i = 0; i < 2 * ns; ++i)
            out.segments[i] = distinct.InputIndex(a.segments[i], inputCount);
        if (a.head.hasMarkers)
            out.segmentMarkers = std::move(a.markers);
        else
            out.segmentMarkers.assign(ns, 0);
        --s.failures;
        return true;
    } catch (...) {
        // Only our own copies can throw (memory).
        out.Clear();
        return Fail(TriangulationFailure::NoProcess, failure);
    }
}

const char* DescribeTriangulationFailure(TriangulationFailure failure) {
    switch (failure) {
    case TriangulationFailure::None:
        return "";
    case TriangulationFailure::Refused:
        return "a point handed to Triangle is not finite";
    case TriangulationFailure::NotPlanar:
        return "the insert contours cross too often to be cut apart";
    case TriangulationFailure::TriangleError:
        return "Triangle ended with an error";
    case TriangulationFailure::MemoryLimit:
        return "Triangle reached its memory limit";
    case TriangulationFailure::TimeLimit:
        return "Triangle reached its time limit";
    case TriangulationFailure::Crashed:
        return "Triangle crashed";
    case TriangulationFailure::Malformed:
        return "Triangle's answer was malformed";
    case TriangulationFailure::NoProcess:
        return "the Triangle program cannot be started";
    }
    return "";
}

TriangleDiagnostics GetTriangleDiagnostics() {
    TriangleDiagnostics d;
    try {
        std::lock_guard<std::mutex> lock(gLock);
        d.calls = gState.calls;
        d.failures = gState.failures;
        d.lastExitStatus = gState.lastExitStatus;
        d.peakBytes = gState.peakBytes;
        d.lastFailure = gState.lastFailure;
        d.lastSeconds = gState.seconds;
        d.lastFeedSeconds = gState.feedSeconds;
        d.lastMessage = gState.message;
        d.programPid = gState.program ? gState.program->Pid() : 0;
    } catch (...) {
    }
    return d;
}

void SetTriangleMemoryLimit(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(gLock);
    gState.memoryLimit = bytes;
}

void SetTriangleTimeLimit(double seconds) {
    std::lock_guard<std::mutex> lock(gLock);
    gState.timeLimit = seconds > 0.0 ? seconds : 0.0;
}

void SetTriangleProgram(const std::string& path) {
    std::lock_guard<std::mutex> lock(gLock);
    gState.program.reset();
    gState.programPath = path;
}
