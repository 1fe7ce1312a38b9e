// The edge-gradient map's fourteen parameter copies: what an edge-cache entry
// copies when it is built and what the shading reads instead of the parameter
// block.
//
// EdgeParams is the plain value. EdgeParamCopies is the form the map holds: the
// user-interface thread writes it (the map's update, the rollout's "Distance"
// spinner), render threads read it, so every field is an atomic accessed with
// relaxed order. Reads never race; a Load while an update stores may mix old and
// new fields, which the map rules out by updating only between renders (and every
// update empties the edge cache).
#pragma once

#include <atomic>

struct EdgeParams {
    float distance = 0.1f;                // "Distance", world units
    float angleRad = 0.1f * 0.017453292f; // "Angle" in radians
    bool selectionOnly = false;           // "Selection_only"
    bool openEdges = false;               // "open edges"
    bool smoothOn = false;                // "smooth"
    int smoothEq = 1;                     // "smooth_eq": 0 Equals, 1 Difference
    bool matIdOn = false;                 // "matid"
    int matIdEq = 1;                      // "matid_eq": 0 Equals, 1 Difference
    bool complanarOn = false;             // "complanar"
    int combineMode = 1;                  // "conditions": 0 And, 1 Or
    int cellMult = 2;                     // "c_mult" (at least 1)
    bool matIdRangeOn = false;            // "matId_range"
    int rangeId1 = 0;                     // "MatId1" - 1 (0-based)
    int rangeId2 = 0;                     // "MatId2" - 1
};

class EdgeParamCopies {
  public:
    EdgeParamCopies() { Store(EdgeParams()); }
    explicit EdgeParamCopies(const EdgeParams& p) { Store(p); }
    EdgeParamCopies(const EdgeParamCopies& o) { Store(o.Load()); }
    EdgeParamCopies& operator=(const EdgeParamCopies& o) {
        Store(o.Load());
        return *this;
    }

    EdgeParams Load() const {
        EdgeParams p;
        p.distance = distance_.load(kOrder);
        p.angleRad = angleRad_.load(kOrder);
        p.selectionOnly = selectionOnly_.load(kOrder);
        p.openEdges = openEdges_.load(kOrder);
        p.smoothOn = smoothOn_.load(kOrder);
        p.smoothEq = smoothEq_.load(kOrder);
        p.matIdOn = matIdOn_.load(kOrder);
        p.matIdEq = matIdEq_.load(kOrder);
        p.complanarOn = complanarOn_.load(kOrder);
        p.combineMode = combineMode_.load(kOrder);
        p.cellMult = cellMult_.load(kOrder);
        p.matIdRangeOn = matIdRangeOn_.load(kOrder);
        p.rangeId1 = rangeId1_.load(kOrder);
        p.rangeId2 = rangeId2_.load(kOrder);
        return p;
    }
    void Store(const EdgeParams& p) {
        distance_.store(p.distance, kOrder);
        angleRad_.store(p.angleRad, kOrder);
        selectionOnly_.store(p.selectionOnly, kOrder);
        openEdges_.store(p.openEdges, kOrder);
        smoothOn_.store(p.smoothOn, kOrder);
        smoothEq_.store(p.smoothEq, kOrder);
        matIdOn_.store(p.matIdOn, kOrder);
        matIdEq_.store(p.matIdEq, kOrder);
        complanarOn_.store(p.complanarOn, kOrder);
        combineMode_.store(p.combineMode, kOrder);
        cellMult_.store(p.cellMult, kOrder);
        matIdRangeOn_.store(p.matIdRangeOn, kOrder);
        rangeId1_.store(p.rangeId1, kOrder);
        rangeId2_.store(p.rangeId2, kOrder);
    }
    // The one copy the shading reads per call, and the rollout's direct write.
    float Distance() const { return distance_.load(kOrder); }
    void SetDistance(float d) { distance_.store(d, kOrder); }

  private:
    static constexpr std::memory_order kOrder = std::memory_order_relaxed;
    std::atomic<float> distance_, angleRad_;
    std::atomic<bool> selectionOnly_, openEdges_, smoothOn_;
    std::atomic<int> smoothEq_;
    std::atomic<bool> matIdOn_;
    std::atomic<int> matIdEq_;
    std::atomic<bool> complanarOn_;
    std::atomic<int> combineMode_, cellMult_;
    std::atomic<bool> matIdRangeOn_;
    std::atomic<int> rangeId1_, rangeId2_;
};
