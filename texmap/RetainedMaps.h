// Maps taken off a ramp's markers, kept alive while a render thread may still read
// them: a ramp snapshot published before a map left the markers may name it, and a
// shading call evaluating that snapshot must not meet a freed map.
//
// Retain holds one reference on the map (so the reference system does not delete
// it when its last marker lets go) together with the ramp's snapshot version of
// that moment; ReleaseUnused gives up each reference whose version no snapshot in
// use can still reach (GradientRamp::SnapshotInUse), and the map is deleted then
// if nothing else holds it. Retaining a map that is already kept keeps the later
// version. The destructor gives up every reference.
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/scene/Reference.h"

class GradientRamp;

class RetainedMaps : public ReferenceMaker {
  public:
    RetainedMaps() = default;
    ~RetainedMaps() override;

    void Retain(ReferenceTarget* map, std::uint64_t version);
    // Answers how many maps are still kept.
    int ReleaseUnused(const GradientRamp& ramp);
    int Count() const;

    int NumRefs() override { return static_cast<int>(held_.size()); }
    RefTargetHandle GetReference(int i) override;
    void SetReference(int i, RefTargetHandle rtarg) override;

  private:
    struct Held {
        ReferenceTarget* map = nullptr;
        std::uint64_t version = 0;
    };
    std::vector<Held> held_;
};
