// The gradient ramp of the edge-gradient map: markers on 0..1, each with a colour,
// a transparency colour, optional colour and transparency maps and a shape for each
// side, and the layered evaluation between them.
//
// Evaluation (ColorAt, PerturbAt) blends, between the previous marker P and the
// current marker C, from a base value - the ramp's own value 0.01 below P - towards
// C's value, weighted by P's out shape and C's in shape and made see-through by C's
// transparency colour. PlainColorAt does the same from the plain marker colours,
// without maps, clamping or snapping.
//
// Threads. The marker list belongs to the user-interface thread: every operation
// of GradientRamp except ColorAt, PerturbAt and Snapshot runs there. Render
// threads never read that list: every editing operation ends by publishing an
// immutable copy (a snapshot) with a new version number, and ColorAt / PerturbAt
// evaluate the snapshot current when they start. A shading call takes one View()
// (the calling thread's copy of the current snapshot, found without a shared lock
// while the version has not moved) or one Snapshot() (shared ownership, under a
// short lock) and evaluates it (RampColorAt, RampPerturbAt) as often as it needs;
// the copy stays intact however the list changes meanwhile. The marker maps are not
// owned by the ramp: whoever holds them (the map's references) keeps them alive
// while a snapshot that names them is in use (SnapshotInUse tells).
//
// Invariants kept at every write: positions lie in [0, 1] (a NaN becomes 0), the
// list is sorted by position (a stable sort: at equal positions the earlier marker
// stays first) and no marker lies closer than 0.0001 to the marker kept before it.
// So every evaluation ends, within (marker index + 1) levels, without recursion.
// An empty list (only reachable by ReplaceMarkers with nothing) evaluates to
// transparent black (0, 0, 0, 0) and a zero perturbation.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "platform/base/MaxTypes.h"
#include "platform/geom/Color.h"
#include "platform/geom/Point3.h"
#include "texmap/PerThreadCache.h"

class ShadeContext;
class Texmap;

// Side shapes S(x) (before clamping into 0..1); other codes act as RampLinear.
enum RampShape : int {
    RampLinear = 0,      // 1 - x
    RampExponential = 1, // 1 - ExponentialShape(x)
    RampGamma = 2,       // 1 - sqrt(x)
    RampSolid = 3,       // 0
    RampNo = 4,          // 1
};

constexpr DWORD MarkerSelected = 0x2;
constexpr DWORD MarkerDragging = 0x4;

// exp(3x - 2) / (exp(1) - exp(-2)), in double, stored as float.
float ExponentialShape(float x);
// S(x) of the shape, then clamped: above 1 becomes 1, below 0 becomes 0.
float RampShapeValue(float x, int shape);
// (1 - u) * a + u * b, channel by channel.
AColor LerpColor(const AColor& a, const AColor& b, float u);
Point3 LerpPoint(const Point3& a, const Point3& b, float u);
// u * b + (1 - u) * a.
float BlendWeight(float a, float b, float u);
// The position a write stores: into [0, 1], NaN to 0.
float ClampRampPosition(float position);

class RampMarker {
  public:
    DWORD flags = 0;
    float position = 0.0f;
    AColor activeColor = AColor(1.0f, 0.0f, 0.0f, 0.0f);
    AColor inactiveColor = AColor(0.0f, 1.0f, 0.0f, 0.0f);
    AColor color = AColor(0.0f, 0.0f, 0.0f, 0.0f);
    AColor transparencyColor = AColor(0.0f, 0.0f, 0.0f, 0.0f);
    Texmap* colorMap = nullptr;        // not owned
    Texmap* transparencyMap = nullptr; // not owned
    BYTE colorMapOn = 1;
    BYTE transparencyMapOn = 1;
    int inShape = RampLinear;
    int outShape = RampLinear;

    // Flags 0, no maps, display colours (1, 0, 0, 0) and (0, 1, 0, 0).
    RampMarker() = default;
    RampMarker(float position, const AColor& color, const AColor& transparencyColor,
               BYTE colorMapOn, BYTE transparencyMapOn, int inShape, int outShape);
    // A copy of every field, the maps shared, with flags 0.
    RampMarker Duplicate() const;

    // The colour map's colour when it is on and present, else `color`.
    AColor Color(ShadeContext& sc) const;
    // 1 - mean(r, g, b) of the transparency map's colour when it is on and
    // present, else 1.
    float Transparency(ShadeContext& sc) const;
    // The colour map's perturbation when it is on and present, else dir * m +
    // (0, 0, m) with m the mean of `color`'s red, green and blue.
    Point3 Perturb(ShadeContext& sc, const Point3& dir) const;
};

using RampMarkers = std::vector<RampMarker>;
// An immutable marker list as render threads evaluate it.
using RampSnapshot = std::shared_ptr<const RampMarkers>;
using RampView = PerThreadCache<RampMarkers>::Ref;

// Evaluations of a marker list (sorted and merged; see the invariants above).
// RampColorAt clamps t (above 1 to 1, then below 0.0001 to 0) and returns a
// marker's own value within 0.0001 of its position; maps are evaluated in the
// order base, then P's transparency, C's transparency, C's colour.
AColor RampColorAt(std::span<const RampMarker> markers, float t, ShadeContext& sc);
Point3 RampPerturbAt(std::span<const RampMarker> markers, float t, ShadeContext& sc,
                     const Point3& dir);
AColor RampPlainColorAt(std::span<const RampMarker> markers, float t);

class GradientRamp {
  public:
    int markerSize = 8; // pixels of a marker triangle in the ramp control

    // An empty list; the owner calls Reset.
    GradientRamp();
    GradientRamp(const GradientRamp& other);
    GradientRamp& operator=(const GradientRamp& other);

    // Render threads: the snapshot current now, and evaluations of it.
    RampSnapshot Snapshot() const;
    RampView View() const;
    AColor ColorAt(float t, ShadeContext& sc) const;
    Point3 PerturbAt(float t, ShadeContext& sc, const Point3& dir) const;

    // User-interface thread from here on.
    AColor PlainColorAt(float t) const { return RampPlainColorAt(markers_, t); }
    const RampMarkers& Markers() const { return markers_; }
    int MarkerCount() const { return static_cast<int>(markers_.size()); }
    // Marker i for writing (null outside the list). Writes reach render threads at
    // the next publishing operation; call SortAndMerge when done (it clamps and
    // re-sorts positions and publishes).
    RampMarker* MutableMarker(int i);
    int IndexOf(const RampMarker* m) const;

    // Three markers: 0 black, 0.5 grey, 1 white, all opaque; marker 0 selected;
    // markerSize 8.
    void Reset();
    // Replaces the list (positions clamped, then sorted and merged).
    void ReplaceMarkers(RampMarkers markers);
    // The last marker strictly within tolerance of position, unless the walk meets
    // a marker carrying MarkerDragging first: that one, whatever its distance.
    RampMarker* FindMarker(float position, float tolerance);
    RampMarker* FirstWithFlags(DWORD bits);
    // Index of the first marker having any of the bits; when none has them, marker
    // 0 is selected and the answer is 0.
    int SelectedIndex(DWORD bits);
    // Index below 0 counts as 0; past the end leaves no marker selected.
    // MarkerDragging does not change.
    void SelectMarker(int index);
    void ClearSelection();
    void SetFlags(DWORD bits, bool on);
    void SetDisplayColors(const AColor& active, const AColor& inactive);
    // A marker with the colour, transparent-black transparency colour, both maps
    // on (none set), linear shapes and marker 0's display colours; then sort and
    // merge; answers the marker found within 0.001 of the position (the merge may
    // have dropped the new one), not selected.
    RampMarker* InsertMarker(float position, const AColor& color);
    // A copy (Duplicate) of the first selected marker at the position; then as
    // InsertMarker. Without a selected marker nothing changes and the answer is
    // null.
    RampMarker* DuplicateSelected(float position);
    // With more than two markers: erases the first strictly within tolerance and
    // selects the marker before it (marker 0 when it was the first).
    void DeleteMarkerAt(float position, float tolerance);
    // Moves marker `index` to the clamped position, sorts and merges; answers the
    // marker in its new place, or null when the merge erased it (or index is
    // outside the list).
    RampMarker* MoveMarker(int index, float position);
    // Clamps every position, sorts by position (stable) and erases each marker
    // closer than 0.0001 (strict) to the last marker kept; publishes.
    void SortAndMerge();
    // Gives marker i these maps (null: none) and publishes; nothing for an index
    // outside the list.
    void SetMarkerMaps(int i, Texmap* colorMap, Texmap* transparencyMap);

    // Snapshot versions: every publishing gives the new snapshot the next number.
    // SnapshotInUse(v) tells whether a snapshot numbered v or lower is still held
    // by anyone but the ramp itself (a shading call, a render thread's slot): the
    // maps such a snapshot names must stay alive.
    std::uint64_t Version() const { return version_.load(std::memory_order_relaxed); }
    bool SnapshotInUse(std::uint64_t version) const;

  private:
    // Sorts and merges; answers where the marker at old index `tracked` is now
    // (-1 when erased or not asked for).
    int sortAndMerge(int tracked);
    void publish();
    RampMarkers markers_;
    mutable std::mutex publishMutex_; // guards snapshot_ and history_
    RampSnapshot snapshot_;
    // The snapshots published so far that may still be alive, with their versions
    // (expired ones are dropped at each publishing).
    std::vector<std::pair<std::uint64_t, std::weak_ptr<const RampMarkers>>> history_;
    std::atomic<std::uint64_t> version_{0};
    std::uint64_t id_; // never reused
};
