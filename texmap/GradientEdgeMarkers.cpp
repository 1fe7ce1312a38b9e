// Marker edits of the edge-gradient map: the ramp's operations with the marker
// maps' references carried along.
//
// A ramp operation may add markers (a duplicate shares its source's maps), drop
// them (a delete, a merge) or reorder them, and marker k's maps are references
// 3 + 2k and 4 + 2k. So around the operation every marker reference is taken off
// (keeping the maps alive), and afterwards each marker's maps are referenced again
// at their new numbers: a map that no marker carries any more has lost its last
// reference from this map, and a map two markers share is referenced twice. Maps
// that left are handed to the retained maps until no render thread can read them.
#include "GradientEdge.h"

#include <algorithm>

#include "platform/params/ParamBlock2.h"
#include "texmap/GradientEdgeBlock.h"

void GradientEdge::unhookMarkerRefs(std::vector<ReferenceTarget*>& old) {
    syncingRefs = true;
    for (int i = kFirstMarkerRef; i < NumRefs(); ++i) {
        ReferenceTarget* t = GetReference(i);
        if (t && std::find(old.begin(), old.end(), t) == old.end()) old.push_back(t);
        ReplaceReference(i, nullptr, FALSE);
    }
    syncingRefs = false;
}

void GradientEdge::rehookMarkerRefs(const std::vector<ReferenceTarget*>& old,
                                    std::uint64_t versionBefore) {
    syncingRefs = true;
    for (int k = 0; k < markerCount(); ++k) {
        const RampMarker& m = ramp.Markers()[k];
        if (m.colorMap) ReplaceReference(kFirstMarkerRef + 2 * k, m.colorMap, FALSE);
        if (m.transparencyMap)
            ReplaceReference(kFirstMarkerRef + 2 * k + 1, m.transparencyMap, FALSE);
    }
    syncingRefs = false;
    for (ReferenceTarget* t : old) {
        const bool kept =
            std::any_of(ramp.Markers().begin(), ramp.Markers().end(), [t](const RampMarker& m) {
                return m.colorMap == t || m.transparencyMap == t;
            });
        if (kept) continue;
        // Snapshots up to the one before the edit may still name it; when none is in
        // use it goes (unless something else holds it) at the release that ends
        // the edit.
        retained.Retain(t, versionBefore);
    }
}

void GradientEdge::keepMarkerMapTableInStep() {
    if (pblock && pblock->Count(kEdgeMarkerMap) != 2 * markerCount())
        pblock->SetCount(kEdgeMarkerMap, 2 * markerCount());
}

RampMarker* GradientEdge::InsertMarker(float position, const AColor& color) {
    return EditMarkers([&] { return ramp.InsertMarker(position, color); });
}

RampMarker* GradientEdge::DuplicateSelected(float position) {
    return EditMarkers([&] { return ramp.DuplicateSelected(position); });
}

void GradientEdge::DeleteMarkerAt(float position, float tolerance) {
    EditMarkers([&] { ramp.DeleteMarkerAt(position, tolerance); });
}

RampMarker* GradientEdge::MoveMarker(int index, float position) {
    return EditMarkers([&] { return ramp.MoveMarker(index, position); });
}

void GradientEdge::SortAndMerge() {
    EditMarkers([&] { ramp.SortAndMerge(); });
}

int GradientEdge::ReleaseUnusedMaps() {
    return retained.ReleaseUnused(ramp);
}
