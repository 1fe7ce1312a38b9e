// The edge-gradient map's shading evaluations, run on the renderer's threads.
//
// Both find the shaded node's edge-cache entry through the cache's per-thread fast
// path (the locked find-or-build when the thread has not seen the node since the
// last clearing), measure the distance from the shading point, in the node's
// object space, to the nearest qualifying edge and evaluate the ramp's snapshot.
#include <cmath>

#include "GradientEdge.h"
#include "engine/GeometryHelpers.h"
#include "platform/render/ShadeContext.h"
#include "platform/render/TextureOutput.h"
#include "platform/scene/INode.h"

namespace {

constexpr float kOffDistance = 0.00001f; // "Distance" below this switches the map off
constexpr float kSnap = 0.0001f;
constexpr float kOnEdge = 1e-12f;

} // namespace

AColor GradientEdge::EvalColor(ShadeContext& sc) {
    AColor c;
    if (sc.GetCache(this, c)) return c;
    if (GetGBufID() != 0) sc.SetGBufferID(static_cast<int>(GetGBufID()));
    const float distance = params.Distance();
    if (!(distance >= kOffDistance)) return GradientEdgeOtherColor();
    INode* node = sc.Node();
    if (!node || sc.InMtlEditor()) return GradientEdgeOtherColor();
    const EdgeEntryRef entry = edgeCache.Find(node->GetHandle(), sc.CurTime(), params);
    if (!entry) return GradientEdgeOtherColor();
    const Point3 p = sc.PointTo(sc.P(), REF_OBJECT);
    if (!IsFinite(p)) return GradientEdgeOtherColor();
    Point3 q;
    float t = entry->NearestEdgeDistance(p, q) / distance;
    if (t > 1.0f) t = 1.0f;
    if (t < kSnap) t = 0.0f;
    c = ramp.ColorAt(t, sc);
    if (texout) c = texout->Filter(c);
    sc.PutCache(this, c);
    return c;
}

Point3 GradientEdge::EvalNormalPerturb(ShadeContext& sc) {
    const Point3 none(0.0f, 0.0f, 0.0f);
    if (!sc.doMaps) return none;
    if (GetGBufID() != 0) sc.SetGBufferID(static_cast<int>(GetGBufID()));
    const float distance = params.Distance();
    if (!(distance >= kOffDistance)) return none;
    INode* node = sc.Node();
    if (!node || sc.InMtlEditor()) return none;
    const EdgeEntryRef entry = edgeCache.Find(node->GetHandle(), sc.CurTime(), params);
    if (!entry) return none;
    const Point3 p = sc.PointTo(sc.P(), REF_OBJECT);
    if (!IsFinite(p)) return none;
    Point3 q;
    const float d = entry->NearestEdgeDistance(p, q);
    // No segment near the point: there is no direction away from an edge.
    if (d == kNoEdgeDistance) return none;
    const Point3 away = p - q;
    const float length = Length(away);
    // On the edge itself the direction is undefined.
    if (!(length > kOnEdge)) return none;
    return ramp.PerturbAt(d / distance, sc, away / length);
}
