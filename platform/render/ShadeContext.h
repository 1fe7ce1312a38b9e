// The shading context of one sample: which node is shaded at what time, the
// shading point, its conversion between camera, world and object space, a colour
// cache per map for this point, the G-buffer id, the material-editor flag and
// whether maps are to be evaluated.
//
// The renderer makes one context per sample and thread; nothing in it is shared,
// so maps use it without a lock. Spaces: P() is in camera space; world = camera
// point times the camera-to-world matrix; object space is the node's object space
// (the space of its mesh vertices): world times the inverse of the node's object
// transform at the context's time. Without a node, object space is world space.
#pragma once

#include "platform/base/MaxTypes.h"
#include "platform/geom/Color.h"
#include "platform/geom/Matrix3.h"
#include "platform/geom/Point3.h"

class INode;
class Texmap;

enum RefFrame { REF_CAMERA = 0, REF_WORLD = 1, REF_OBJECT = 2 };

class ShadeContext {
  public:
    BOOL doMaps = TRUE; // maps are to be evaluated (bump mapping reads it)

    ShadeContext() = default;
    virtual ~ShadeContext() = default;

    // Set-up by the renderer (or a test). SetNode takes the node's object transform
    // at t; SetPoint moves to a new shading point and empties the colour cache.
    void SetNode(INode* node, TimeValue t);
    // The same with the node's object transform and its inverse already worked out
    // (a renderer making one context per sample computes them once per node).
    void SetNode(INode* node, TimeValue t, const Matrix3& objToWorld, const Matrix3& worldToObj);
    void SetCameraToWorld(const Matrix3& camToWorld);
    void SetPoint(const Point3& pointCamera);
    void SetInMtlEditor(BOOL on) { inMtlEditor_ = on; }

    virtual INode* Node() { return node_; }
    virtual TimeValue CurTime() { return time_; }
    virtual BOOL InMtlEditor() { return inMtlEditor_; }
    virtual Point3 P() { return p_; }
    // A point given in camera space, expressed in frame `to`.
    virtual Point3 PointTo(const Point3& p, RefFrame to);
    // A point given in frame `from`, expressed in camera space.
    virtual Point3 PointFrom(const Point3& p, RefFrame from);

    virtual void SetGBufferID(int id) { gbufferId_ = id; }
    int GBufferID() const { return gbufferId_; }

    // Colour cache of the current point: GetCache answers TRUE and the colour that
    // PutCache stored for the map since the last SetPoint. Holds up to kCacheSize
    // maps; a further map replaces the oldest entry.
    virtual BOOL GetCache(Texmap* map, AColor& c);
    virtual void PutCache(Texmap* map, const AColor& c);
    static constexpr int kCacheSize = 8;

  private:
    INode* node_ = nullptr;
    TimeValue time_ = 0;
    BOOL inMtlEditor_ = FALSE;
    Point3 p_;
    Matrix3 camToWorld_, worldToCam_;
    Matrix3 objToWorld_, worldToObj_;
    int gbufferId_ = 0;
    struct CacheEntry {
        Texmap* map = nullptr;
        AColor color;
    };
    CacheEntry cache_[kCacheSize];
    int cacheCount_ = 0;
    int cacheNext_ = 0;
};
