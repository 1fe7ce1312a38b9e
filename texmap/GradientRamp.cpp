// The gradient ramp: shapes, blends, the layered evaluations and the marker
// operations with their publishing.
//
// The evaluations are written as loops: the descent records, level by level, the
// segment (upper marker index and local t) whose base is the ramp 0.01 below its
// lower marker, down to a level that ends at a marker's own value; the ascent then
// blends the levels in the order a recursive evaluation returns through them.
#include "GradientRamp.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/render/ShadeContext.h"
#include "platform/render/Texmap.h"

namespace {

// Answers colour and bump queries on a sorted marker list, and keeps that list sorted while it is
// edited. Each edit changes markers_ and ends in publish(), which copies the list into snapshot_
// under a new version. ColorAt and PerturbAt fetch that copy through View() and run Evaluate on
// it, while PlainColorAt reads the live list. Evaluation depends on the order and spacing that
// sortAndMerge leaves behind, so an edit that touches positions must pass through it before
// publishing. The same tolerance, kSnap, serves both the merge and the evaluation.
constexpr float kSnap = 0.0001f;
constexpr float kBaseOffset = 0.01f;

float Mean(const AColor& c) {
    return (c.r + c.g + c.b) / 3.0f;
}

// A NaN passes both tests unchanged; Evaluate's scan then runs off the end and answers the last
// marker's value.
float ClampEvalT(float t) {
    if (t > 1.0f) t = 1.0f;
    if (t < kSnap) t = 0.0f;
    return t;
}

// Weight of the segment P -> C at local coordinate u.
float SegmentWeight(const RampMarker& p, const RampMarker& c, float u) {
    // P's shape is read from the far end (1 - u) and C's from the near end. With both linear, u =
    // 0.25 gives 0.25 on each side and a weight of 0.25; with both RampNo the weight is 1 - u, so
    // the segment starts at C's value and runs back.
    return BlendWeight(RampShapeValue(1.0f - u, p.outShape), 1.0f - RampShapeValue(u, c.inShape),
                       u);
}

float LocalU(const RampMarker& p, const RampMarker& c, float t) {
    const float span = c.position - p.position;
    return span > 0.0f ? (t - p.position) / span : 1.0f; // span > 0 in a merged list
}

// Four colour channels in one vector: each lane is an ordinary IEEE single
// operation (no contraction), so the lanes equal LerpColor channel by channel.
typedef float Lanes4 __attribute__((vector_size(16)));

Lanes4 ToLanes(const AColor& c) {
    return Lanes4{c.r, c.g, c.b, c.a};
}

Lanes4 LerpLanes(Lanes4 a, Lanes4 b, float u) {
    const float v = 1.0f - u;
    return v * a + u * b;
}

// A pushed level has upper >= 1, because the descents stop at marker 0 instead of recording it;
// upper - 1 is therefore a valid index.
struct Level {
    int upper; // index of C; P is upper - 1
    float t;
};

// The descent's levels: on the stack for ramps of ordinary size, on the heap
// beyond.
class Levels {
  public:
    void Push(Level l) {
        // Entry 33 is the first to leave the stack array. Since data_ may point into the object
        // itself, an instance must not be copied or moved.
        if (n_ == cap_) grow();
        data_[n_++] = l;
    }
    bool Empty() const { return n_ == 0; }
    // The caller checks Empty() first; there is no guard here.
    Level Pop() { return data_[--n_]; }

  private:
    void grow() {
        // Only the first growth copies from small_; later ones rely on resize keeping the heap's
        // contents. data_ is fetched again afterwards because resize may move the storage.
        if (data_ == small_) heap_.assign(small_, small_ + n_);
        cap_ *= 2;
        heap_.resize(cap_);
        data_ = heap_.data();
    }
    static constexpr int kSmall = 32;
    Level small_[kSmall];
    std::vector<Level> heap_;
    Level* data_ = small_;
    int n_ = 0;
    int cap_ = kSmall;
};

// The layered evaluation shared by colours and perturbations.
template <class V, class ValueOf, class Lerp>
V Evaluate(std::span<const RampMarker> m, float t, ShadeContext& sc, const ValueOf& valueOf,
           const Lerp& lerp, const V& empty) {
    const int n = static_cast<int>(m.size());
    if (n == 0) return empty;
    Levels levels;
    float tt = ClampEvalT(t);
    // Left unset here: each way out of the descent assigns it before the ascent reads it.
    V base;
    for (;;) {
        int i = 0;
        // Written as a negated >= so that a NaN tt matches no marker and ends at i == n.
        while (i < n && !(m[i].position >= tt))
            ++i;
        if (i == n) {
            base = valueOf(m[n - 1]);
            break;
        }
        // The scan stopped at a position at or above tt, so the difference measured here is the
        // gap up to marker i.
        if (i == 0 || std::fabs(tt - m[i].position) < kSnap) {
            base = valueOf(m[i]);
            break;
        }
        // On the Reset ramp, t = 0.75 pushes {2, 0.75}, then {1, 0.49}, then stops at marker 0
        // with black. The ascent gives 0.98 * 0.5 = 0.49 for the first level and halfway from 0.49
        // to 1, that is 0.745, for the second.
        levels.Push({i, tt});
        // The next tt is at or below marker i - 1, so the next upper index is at most i - 1 and
        // the loop must end. The clamp turns 0 - 0.01 into 0, which marker 0 then answers.
        tt = ClampEvalT(m[i - 1].position - kBaseOffset);
    }
    while (!levels.Empty()) {
        const Level l = levels.Pop();
        const RampMarker& p = m[l.upper - 1];
        const RampMarker& c = m[l.upper];
        const float u = LocalU(p, c, l.t);
        const float trP = p.Transparency(sc);
        const float trC = c.Transparency(sc);
        const V cv = valueOf(c);
        const float w = SegmentWeight(p, c, u);
        // Without transparency maps trP and trC are 1: x1 and x2 equal base, x3 and x4 equal cv,
        // and x5 is the plain blend from base to cv by w. A transparency of 0 on either side
        // replaces that end with a partial blend of its own.
        const V x1 = lerp(cv, base, trC);
        const V x2 = lerp(base, x1, w);
        const V x3 = lerp(base, cv, trP);
        const V x4 = lerp(x3, cv, w);
        const V x5 = lerp(x2, x4, w);
        // A black transparency colour keeps x5 in full; a white one leaves base unchanged, so this
        // segment vanishes and the level below shows through.
        base = lerp(base, x5, 1.0f - Mean(c.transparencyColor));
    }
    return base;
}

} // namespace

float ExponentialShape(float x) {
    // The curve does not span 0 to 1 exactly: it is about 0.052 at x = 0 and 1.052 at x = 1. The
    // second makes 1 - e negative, which is why RampShapeValue clamps.
    const double e = std::exp((1.0 - (-2.0)) * x + (-2.0)) / (std::exp(1.0) - std::exp(-2.0));
    return static_cast<float>(e);
}

float RampShapeValue(float x, int shape) {
    float s;
    switch (shape) {
    case RampExponential:
        s = 1.0f - ExponentialShape(x);
        break;
    case RampGamma:
        s = 1.0f - static_cast<float>(std::sqrt(static_cast<double>(x)));
        break;
    case RampSolid:
        s = 0.0f;
        break;
    case RampNo:
        s = 1.0f;
        break;
    default:
        s = 1.0f - x;
        break;
    }
    if (s > 1.0f) s = 1.0f;
    if (s < 0.0f) s = 0.0f;
    return s;
}

AColor LerpColor(const AColor& a, const AColor& b, float u) {
    const float v = 1.0f - u;
    return AColor(v * a.r + u * b.r, v * a.g + u * b.g, v * a.b + u * b.b, v * a.a + u * b.a);
}

Point3 LerpPoint(const Point3& a, const Point3& b, float u) {
    const float v = 1.0f - u;
    return Point3(v * a.x + u * b.x, v * a.y + u * b.y, v * a.z + u * b.z);
}

float BlendWeight(float a, float b, float u) {
    return u * b + (1.0f - u) * a;
}

float ClampRampPosition(float position) {
    if (!(position >= 0.0f)) return 0.0f; // below 0 or NaN
    return position > 1.0f ? 1.0f : position;
}

RampMarker::RampMarker(float position_, const AColor& color_, const AColor& transparencyColor_,
                       BYTE colorMapOn_, BYTE transparencyMapOn_, int inShape_, int outShape_)
    : position(position_), color(color_), transparencyColor(transparencyColor_),
      colorMapOn(colorMapOn_), transparencyMapOn(transparencyMapOn_), inShape(inShape_),
      outShape(outShape_) {}

RampMarker RampMarker::Duplicate() const {
    RampMarker m = *this;
    m.flags = 0;
    return m;
}

AColor RampMarker::Color(ShadeContext& sc) const {
    return colorMapOn && colorMap ? colorMap->EvalColor(sc) : color;
}

float RampMarker::Transparency(ShadeContext& sc) const {
    // A white map gives 0 and a black one 1, the same value as having no map.
    return transparencyMapOn && transparencyMap ? 1.0f - Mean(transparencyMap->EvalColor(sc))
                                                : 1.0f;
}

Point3 RampMarker::Perturb(ShadeContext& sc, const Point3& dir) const {
    // The map's own perturbation is returned as it is; dir takes part only in the plain-colour
    // case. With dir (1, 0, 0) and a mean of 0.5 that case gives (0.5, 0, 0.5).
    if (colorMapOn && colorMap) return colorMap->EvalNormalPerturb(sc);
    const float m = Mean(color);
    return dir * m + Point3(0.0f, 0.0f, m);
}

__attribute__((flatten)) AColor RampColorAt(std::span<const RampMarker> markers, float t,
                                            ShadeContext& sc) {
    const Lanes4 c = Evaluate<Lanes4>(
        markers, t, sc, [&](const RampMarker& m) { return ToLanes(m.Color(sc)); }, LerpLanes,
        Lanes4{0, 0, 0, 0});
    return AColor(c[0], c[1], c[2], c[3]);
}

Point3 RampPerturbAt(std::span<const RampMarker> markers, float t, ShadeContext& sc,
                     const Point3& dir) {
    return Evaluate<Point3>(
        markers, t, sc, [&](const RampMarker& m) { return m.Perturb(sc, dir); }, LerpPoint,
        Point3(0.0f, 0.0f, 0.0f));
}

AColor RampPlainColorAt(std::span<const RampMarker> m, float t) {
    const int n = static_cast<int>(m.size());
    if (n == 0) return AColor(0.0f, 0.0f, 0.0f, 0.0f);
    Levels levels;
    float tt = t;
    AColor base;
    for (;;) {
        int i = 0;
        // The comparison is strict, so a t exactly on a marker belongs to the segment above it. At
        // t = 0.5 the Reset ramp gives 0.49, the base below marker 1, where RampColorAt snaps to
        // that marker's 0.5.
        while (i < n && !(m[i].position > tt))
            ++i;
        if (i == n || i == 0) {
            base = m[i == n ? n - 1 : 0].color;
            break;
        }
        levels.Push({i, tt});
        // No clamp is needed: a negative tt lies below marker 0, so the next scan stops at i == 0.
        tt = m[i - 1].position - kBaseOffset;
    }
    while (!levels.Empty()) {
        const Level l = levels.Pop();
        const RampMarker& p = m[l.upper - 1];
        const RampMarker& c = m[l.upper];
        const float w = SegmentWeight(p, c, LocalU(p, c, l.t));
        const AColor x = LerpColor(base, c.color, w);
        base = LerpColor(base, x, 1.0f - Mean(c.transparencyColor));
    }
    return base;
}

namespace {
// Copies draw a new id as well. Versions start afresh in each ramp, so View needs the id to tell
// two ramps with equal version numbers apart.
std::atomic<std::uint64_t> g_nextRampId{1};
}

GradientRamp::GradientRamp() : id_(g_nextRampId.fetch_add(1)) {
    // Publishing the empty list makes snapshot_ non-null from the start, so View and Snapshot have
    // something to hand out before Reset runs.
    publish();
}

GradientRamp::GradientRamp(const GradientRamp& other)
    : markerSize(other.markerSize), markers_(other.markers_), id_(g_nextRampId.fetch_add(1)) {
    publish();
}

GradientRamp& GradientRamp::operator=(const GradientRamp& other) {
    if (this != &other) {
        markerSize = other.markerSize;
        markers_ = other.markers_;
        // The id stays and only the version moves on, which is how threads that already looked at
        // this ramp notice the new contents.
        publish();
    }
    return *this;
}

RampSnapshot GradientRamp::Snapshot() const {
    std::lock_guard<std::mutex> lock(publishMutex_);
    return snapshot_;
}

RampView GradientRamp::View() const {
    // The version passed in is read without the lock and may already be outdated. The callback
    // therefore reads snapshot and version together under the lock, so that a list is never paired
    // with another list's number.
    return PerThreadCache<RampMarkers>::Lookup(
        id_, 0, version_.load(std::memory_order_relaxed), [&] {
            std::lock_guard<std::mutex> lock(publishMutex_);
            return std::make_pair(snapshot_, version_.load(std::memory_order_relaxed));
        });
}

AColor GradientRamp::ColorAt(float t, ShadeContext& sc) const {
    // The temporary returned by View() lives until the whole expression is done, so the span stays
    // valid throughout the evaluation.
    return RampColorAt(*View(), t, sc);
}

Point3 GradientRamp::PerturbAt(float t, ShadeContext& sc, const Point3& dir) const {
    return RampPerturbAt(*View(), t, sc, dir);
}

RampMarker* GradientRamp::MutableMarker(int i) {
    return i >= 0 && i < MarkerCount() ? &markers_[i] : nullptr;
}

// The pointer must come from the present list; operations that insert, erase or sort leave earlier
// marker pointers stale.
int GradientRamp::IndexOf(const RampMarker* m) const {
    if (markers_.empty() || m < markers_.data() || m >= markers_.data() + markers_.size())
        return -1;
    return static_cast<int>(m - markers_.data());
}

void GradientRamp::Reset() {
    markers_.clear();
    // As a transparency colour, black means fully opaque.
    const AColor clear(0.0f, 0.0f, 0.0f, 0.0f);
    markers_.emplace_back(0.0f, AColor(0.0f, 0.0f, 0.0f, 1.0f), clear, 1, 1, RampLinear,
                          RampLinear);
    markers_.emplace_back(0.5f, AColor(0.5f, 0.5f, 0.5f, 1.0f), clear, 1, 1, RampLinear,
                          RampLinear);
    markers_.emplace_back(1.0f, AColor(1.0f, 1.0f, 1.0f, 1.0f), clear, 1, 1, RampLinear,
                          RampLinear);
    SelectMarker(0);
    markerSize = 8;
    publish();
}

void GradientRamp::ReplaceMarkers(RampMarkers markers) {
    markers_ = std::move(markers);
    SortAndMerge();
}

RampMarker* GradientRamp::FindMarker(float position, float tolerance) {
    RampMarker* found = nullptr;
    for (RampMarker& m : markers_) {
        if (m.flags & MarkerDragging) return &m;
        // Later matches overwrite earlier ones: with markers at 0.5 and 0.5005, a search at 0.5
        // with tolerance 0.001 answers the second.
        if (std::fabs(m.position - position) < tolerance) found = &m;
    }
    return found;
}

RampMarker* GradientRamp::FirstWithFlags(DWORD bits) {
    for (RampMarker& m : markers_)
        if (m.flags & bits) return &m;
    return nullptr;
}

int GradientRamp::SelectedIndex(DWORD bits) {
    if (RampMarker* m = FirstWithFlags(bits)) return IndexOf(m);
    // This fallback changes the selection and publishes. On an empty list the answer is still 0,
    // although no such marker exists.
    SelectMarker(0);
    return 0;
}

void GradientRamp::SelectMarker(int index) {
    if (index < 0) index = 0;
    for (int i = 0; i < MarkerCount(); ++i) {
        if (i == index)
            markers_[i].flags |= MarkerSelected;
        else
            markers_[i].flags &= ~MarkerSelected;
    }
    publish();
}

void GradientRamp::ClearSelection() {
    // Dropping MarkerDragging too ends the precedence that FindMarker gives a dragged marker.
    SetFlags(MarkerSelected | MarkerDragging, false);
}

void GradientRamp::SetFlags(DWORD bits, bool on) {
    for (RampMarker& m : markers_) {
        if (on)
            m.flags |= bits;
        else
            m.flags &= ~bits;
    }
    publish();
}

void GradientRamp::SetDisplayColors(const AColor& active, const AColor& inactive) {
    for (RampMarker& m : markers_) {
        m.activeColor = active;
        m.inactiveColor = inactive;
    }
    publish();
}

RampMarker* GradientRamp::InsertMarker(float position, const AColor& color) {
    // Clamped here and not just in the sort, because the same value is used for the search below:
    // 1.3 is stored and looked up as 1.
    position = ClampRampPosition(position);
    RampMarker m(position, color, AColor(0.0f, 0.0f, 0.0f, 0.0f), 1, 1, RampLinear, RampLinear);
    if (!markers_.empty()) {
        m.activeColor = markers_[0].activeColor;
        m.inactiveColor = markers_[0].inactiveColor;
    }
    // Appended last, so at a tie the stable sort puts the existing marker first and the merge
    // drops the new one. Inserting at 0.5 into the Reset ramp leaves the grey marker and returns
    // it.
    markers_.push_back(m);
    SortAndMerge();
    return FindMarker(position, 0.001f);
}

RampMarker* GradientRamp::DuplicateSelected(float position) {
    const RampMarker* selected = FirstWithFlags(MarkerSelected);
    if (!selected) return nullptr;
    position = ClampRampPosition(position);
    // Copied before push_back, which may reallocate the list and invalidate `selected`.
    RampMarker copy = selected->Duplicate();
    copy.position = position;
    markers_.push_back(copy);
    SortAndMerge();
    return FindMarker(position, 0.001f);
}

void GradientRamp::DeleteMarkerAt(float position, float tolerance) {
    if (markers_.size() <= 2) return;
    for (int i = 0; i < MarkerCount(); ++i)
        if (std::fabs(markers_[i].position - position) < tolerance) {
            // Erasing keeps the order and only widens gaps, so no sort is needed; SelectMarker
            // publishes the result and turns -1 into 0.
            markers_.erase(markers_.begin() + i);
            SelectMarker(i - 1);
            return;
        }
}

RampMarker* GradientRamp::MoveMarker(int index, float position) {
    if (index < 0 || index >= MarkerCount()) return nullptr;
    markers_[index].position = ClampRampPosition(position);
    // At a tie the lower old index wins. On the Reset ramp, moving marker 0 to 0.5 erases the grey
    // marker and keeps the moved one; moving marker 2 there erases the moved one and the answer is
    // null.
    const int now = sortAndMerge(index);
    publish();
    return now < 0 ? nullptr : &markers_[now];
}

void GradientRamp::SortAndMerge() {
    sortAndMerge(-1);
    publish();
}

int GradientRamp::sortAndMerge(int tracked) {
    for (RampMarker& m : markers_)
        m.position = ClampRampPosition(m.position);
    std::vector<int> order(markers_.size());
    std::iota(order.begin(), order.end(), 0);
    // Indices are sorted instead of markers so that the old index `tracked` can still be
    // recognised afterwards.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return markers_[a].position < markers_[b].position; });
    RampMarkers kept;
    kept.reserve(markers_.size());
    int trackedNow = -1;
    for (int i : order) {
        const RampMarker& m = markers_[i];
        // The distance is taken to the last marker kept, not to the last one seen: of 0.5, 0.50006
        // and 0.50012 the second goes and the third stays.
        if (!kept.empty() && std::fabs(m.position - kept.back().position) < kSnap) continue;
        if (i == tracked) trackedNow = static_cast<int>(kept.size());
        kept.push_back(m);
    }
    markers_ = std::move(kept);
    return trackedNow;
}

void GradientRamp::SetMarkerMaps(int i, Texmap* colorMap, Texmap* transparencyMap) {
    if (i < 0 || i >= MarkerCount()) return;
    markers_[i].colorMap = colorMap;
    markers_[i].transparencyMap = transparencyMap;
    // Snapshots taken earlier still name the previous maps. The number to ask SnapshotInUse about
    // is the version from before this call.
    publish();
}

bool GradientRamp::SnapshotInUse(std::uint64_t version) const {
    std::lock_guard<std::mutex> lock(publishMutex_);
    const std::uint64_t current = version_.load(std::memory_order_relaxed);
    for (const auto& [v, weak] : history_) {
        // Newer snapshots do not count. For an older one, being unexpired is proof enough, since
        // the ramp itself holds only the current one.
        if (v > version || weak.expired()) continue;
        // The ramp holds the current snapshot itself; under the lock nobody can
        // take a new share of it, so any other share is a user's.
        if (v != current || snapshot_.use_count() > 1) return true;
    }
    return false;
}

void GradientRamp::publish() {
    // The copy is made before taking the lock, so render threads wait only for the swap and the
    // bookkeeping.
    RampSnapshot next = std::make_shared<const RampMarkers>(markers_);
    std::lock_guard<std::mutex> lock(publishMutex_);
    std::erase_if(history_, [](const auto& h) { return h.second.expired(); });
    const std::uint64_t version = version_.load(std::memory_order_relaxed) + 1;
    // The history holds weak references, so it can watch a snapshot without keeping it alive.
    history_.emplace_back(version, next);
    snapshot_.swap(next); // `next` releases the previous snapshot after the unlock
    // Stored while the lock is still held, so that whoever takes the lock sees snapshot_ and
    // version_ agree.
    version_.store(version, std::memory_order_relaxed);
}
