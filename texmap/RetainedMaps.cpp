/*
 * Keeps maps referenced in numbered slots, each with a snapshot version, until the ramp reports
 * that version out of use; a slot's place in held_ is its reference index.
 */
#include "RetainedMaps.h"

#include <algorithm>

#include "texmap/GradientRamp.h"

RetainedMaps::~RetainedMaps() {
    // Must happen here, while held_ and the overrides that reach it still exist.
    DeleteAllRefs();
}

void RetainedMaps::Retain(ReferenceTarget* map, std::uint64_t version) {
    if (!map) return;
    for (Held& h : held_)
        if (h.map == map) {
            h.version = std::max(h.version, version);
            return;
        }
    // Emptied slots are reused and not erased, because erasing would shift the reference indices
    // of the maps behind them.
    auto slot = std::find_if(held_.begin(), held_.end(), [](const Held& h) { return !h.map; });
    if (slot == held_.end()) slot = held_.insert(held_.end(), Held{});
    const int index = static_cast<int>(slot - held_.begin());
    held_[index].version = version;
    // Refused for a map that is being deleted: there is nothing left to keep.
    ReplaceReference(index, map);
}

int RetainedMaps::ReleaseUnused(const GradientRamp& ramp) {
    for (int i = 0; i < NumRefs(); ++i)
        if (held_[i].map && !ramp.SnapshotInUse(held_[i].version)) DeleteReference(i);
    return Count();
}

int RetainedMaps::Count() const {
    return static_cast<int>(
        std::count_if(held_.begin(), held_.end(), [](const Held& h) { return h.map; }));
}

RefTargetHandle RetainedMaps::GetReference(int i) {
    return i >= 0 && i < NumRefs() ? held_[i].map : nullptr;
}

void RetainedMaps::SetReference(int i, RefTargetHandle rtarg) {
    if (i >= 0 && i < NumRefs()) held_[i].map = rtarg;
}
