// Shading contexts: frames and the per-point colour cache.
#include "ShadeContext.h"

#include "platform/scene/INode.h"

void ShadeContext::SetNode(INode* node, TimeValue t) {
    node_ = node;
    time_ = t;
    // Without a node the default matrix is used, which makes object space the same as world space.
    objToWorld_ = node ? node->GetObjectTM(t) : Matrix3();
    worldToObj_ = Inverse(objToWorld_);
}

void ShadeContext::SetNode(INode* node, TimeValue t, const Matrix3& objToWorld,
                           const Matrix3& worldToObj) {
    node_ = node;
    time_ = t;
    objToWorld_ = objToWorld;
    worldToObj_ = worldToObj;
}

void ShadeContext::SetCameraToWorld(const Matrix3& camToWorld) {
    camToWorld_ = camToWorld;
    worldToCam_ = Inverse(camToWorld);
}

void ShadeContext::SetPoint(const Point3& pointCamera) {
    p_ = pointCamera;
    // Cached colours hold for one point only; zeroing the count hides the old entries without
    // clearing them.
    cacheCount_ = 0;
    cacheNext_ = 0;
}

Point3 ShadeContext::PointTo(const Point3& p, RefFrame to) {
    switch (to) {
    case REF_WORLD:
        return p * camToWorld_;
    case REF_OBJECT:
        // Points multiply from the left, so the left matrix acts first: camera to world, then
        // world to object. PointFrom runs the inverse chain.
        return (p * camToWorld_) * worldToObj_;
    default:
        return p;
    }
}

Point3 ShadeContext::PointFrom(const Point3& p, RefFrame from) {
    switch (from) {
    case REF_WORLD:
        return p * worldToCam_;
    case REF_OBJECT:
        return (p * objToWorld_) * worldToCam_;
    default:
        return p;
    }
}

BOOL ShadeContext::GetCache(Texmap* map, AColor& c) {
    for (int i = 0; i < cacheCount_; ++i)
        if (cache_[i].map == map) {
            c = cache_[i].color;
            return TRUE;
        }
    return FALSE;
}

void ShadeContext::PutCache(Texmap* map, const AColor& c) {
    // Overwriting in place keeps one entry per map, so the first match in GetCache is the only
    // one.
    for (int i = 0; i < cacheCount_; ++i)
        if (cache_[i].map == map) {
            cache_[i].color = c;
            return;
        }
    // The array is a ring: with kCacheSize 8, the ninth map lands at index 0, on the oldest entry,
    // and the count stays 8.
    cache_[cacheNext_] = {map, c};
    cacheNext_ = (cacheNext_ + 1) % kCacheSize;
    if (cacheCount_ < kCacheSize) ++cacheCount_;
}
