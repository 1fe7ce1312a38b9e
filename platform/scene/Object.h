// Scene objects: the evaluated object state, the object base classes and the
// built-in objects the engine reads (triangle objects, polygon objects, spline
// shapes).
//
// Conversion: ConvertToType hands back either the object itself (when it already
// is of the asked type) or a new copy that the caller deletes with DeleteThis.
#pragma once

#include "../geom/Box3.h"
#include "../geom/Matrix3.h"
#include "../mesh/MNMesh.h"
#include "../mesh/Mesh.h"
#include "../mesh/PolyShape.h"
#include "../geom/IPoint2.h"
#include "Reference.h"
#include "RenderItemHandleArray.h"

class ViewExp;
class ModContext;
namespace Graphics {
class MaxContext;
class UpdateDisplayContext;
class MaterialRequiredStreams;
}  // namespace Graphics
class Object;
class INode;
class IObjParam;
class View;
class CreateMouseCallBack;

// Channel numbers for UpdateValidity.
constexpr int TOPO_CHAN_NUM = 0;
constexpr int GEOM_CHAN_NUM = 1;

class ObjectState {
public:
    Object* obj = nullptr;
    ObjectState() = default;
    explicit ObjectState(Object* o) : obj(o) {}
};

class BaseObject : public ReferenceTarget {
public:
    // --- viewports (the host's viewport layer calls these, platform/viewport) ----------
    // Legacy drawing through the viewport's graphics window; answers 0.
    virtual int Display(TimeValue t, INode* inode, ViewExp* vpt, int flags);
    // Non-zero when the object is under the hit region made from type, crossing and
    // the screen point(s) p (MakeHitRegion, platform/viewport/HitRegion.h).
    virtual int HitTest(TimeValue t, INode* inode, int type, int crossing, int flags, IPoint2* p,
                        ViewExp* vpt);
    // Boxes in the object's space and in world space (through the node's object
    // transform). The defaults take the object's deform box; the modifier-context
    // form answers what the plain form answers.
    virtual void GetLocalBoundBox(TimeValue t, INode* inode, ViewExp* vpt, Box3& box);
    virtual void GetWorldBoundBox(TimeValue t, INode* inode, ViewExp* vpt, Box3& box);
    virtual void GetWorldBoundBox(TimeValue t, INode* inode, ViewExp* vpt, Box3& box, ModContext* mc) {
        GetWorldBoundBox(t, inode, vpt, box);
    }
    // The display driver: an object that answers true to UpdateDisplay has filled
    // renderItems, which the host draws while the driver is in retained mode; the
    // host calls Display as well when RequiresSupportForLegacyDisplayMode answers
    // true or UpdateDisplay answered false. The context form is what the host calls;
    // its default reaches the built-in objects' items and otherwise the
    // required-streams form (the form of the first release with a display driver),
    // whose default makes no items.
    virtual bool RequiresSupportForLegacyDisplayMode() const { return false; }
    virtual bool UpdateDisplay(const Graphics::MaxContext& maxContext,
                               const Graphics::UpdateDisplayContext& displayContext);
    virtual bool UpdateDisplay(const Graphics::MaterialRequiredStreams& requiredStreams, TimeValue t) {
        return false;
    }
    Graphics::RenderItemHandleArray renderItems;

    virtual const MCHAR* GetObjectName() { return u""; }
    virtual void InitNodeName(MSTR& s) { s = u"Object"; }
    // The host opens and closes the object's rollouts in the command panel.
    virtual void BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) {}
    virtual void EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) {}
    // The callback that makes the object by mouse (CreateMouseCallBack.h); null for
    // objects that are not made so.
    virtual CreateMouseCallBack* GetCreateMouseCallBack() { return nullptr; }
};

class Object : public BaseObject {
public:
    // The object's state at time t; the default is the object itself.
    virtual ObjectState Eval(TimeValue t) { return ObjectState(this); }
    virtual Interval ObjectValidity(TimeValue t) { return FOREVER; }
    virtual int CanConvertToType(Class_ID obtype) { return obtype == ClassID() ? 1 : 0; }
    virtual Object* ConvertToType(TimeValue t, Class_ID obtype) {
        return obtype == ClassID() ? this : nullptr;
    }
    // True for the object's own class and the classes it derives from.
    virtual BOOL IsSubClassOf(Class_ID classID) { return classID == ClassID(); }
    virtual Class_ID PreferredCollapseType() { return Class_ID(0, 0); }
    virtual BOOL IsShapeObject() { return FALSE; }
    virtual void GetDeformBBox(TimeValue t, Box3& box, Matrix3* tm = nullptr, BOOL useSel = FALSE) {
        box.Init();
    }
    // A modifier tells the object over which times a channel it changed stays
    // valid. Recorded in the call log under "UpdateValidity" as "chan=1 [s, e]".
    virtual void UpdateValidity(int chanNum, Interval v);
    virtual BOOL IsMappable() { return FALSE; }
    virtual int NumMapChannels() { return 0; }
    virtual int NumMapsUsed() { return 0; }
    // Face and vertex counts for the host's statistics; FALSE when the object
    // cannot tell.
    virtual BOOL PolygonCount(TimeValue t, int& numFaces, int& numVerts) {
        numFaces = numVerts = 0;
        return FALSE;
    }
};

class GeomObject : public Object {
public:
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    // The mesh the renderer draws; needDelete tells whether the caller deletes it.
    virtual Mesh* GetRenderMesh(TimeValue t, INode* inode, View& view, BOOL& needDelete) {
        needDelete = FALSE;
        return nullptr;
    }
};

// A triangle-mesh object. Converts to itself and to a polygon object.
class TriObject : public GeomObject {
public:
    Mesh mesh;
    Mesh& GetMesh() { return mesh; }
    Class_ID ClassID() override { return triObjectClassID; }
    void GetClassName(MSTR& s) override { s = u"Editable Mesh"; }
    const MCHAR* GetObjectName() override { return u"Mesh"; }
    BOOL IsSubClassOf(Class_ID id) override { return id == triObjectClassID; }
    int CanConvertToType(Class_ID obtype) override {
        return obtype == triObjectClassID || obtype == polyObjectClassID;
    }
    Object* ConvertToType(TimeValue t, Class_ID obtype) override;
    void GetDeformBBox(TimeValue t, Box3& box, Matrix3* tm = nullptr, BOOL useSel = FALSE) override {
        box = mesh.getBoundingBox(tm);
    }
    ReferenceTarget* Clone(RemapDir& remap) override;
    // The mesh's own chunks (Mesh::Save / Load).
    IOResult Save(ISave* isave) override { return mesh.Save(isave); }
    IOResult Load(ILoad* iload) override { return mesh.Load(iload); }
};

TriObject* CreateNewTriObject();

// A polygon-mesh object. Converts to itself and to a triangle object.
class PolyObject : public GeomObject {
public:
    MNMesh mm;
    MNMesh& GetMesh() { return mm; }
    Class_ID ClassID() override { return polyObjectClassID; }
    void GetClassName(MSTR& s) override { s = u"Editable Poly"; }
    BOOL IsSubClassOf(Class_ID id) override { return id == polyObjectClassID; }
    int CanConvertToType(Class_ID obtype) override {
        return obtype == triObjectClassID || obtype == polyObjectClassID;
    }
    Object* ConvertToType(TimeValue t, Class_ID obtype) override;
    // The box of the polygon mesh's vertices (through tm when given).
    void GetDeformBBox(TimeValue t, Box3& box, Matrix3* tm = nullptr, BOOL useSel = FALSE) override;
    ReferenceTarget* Clone(RemapDir& remap) override;
};

class ShapeObject : public GeomObject {
public:
    SClass_ID SuperClassID() override { return SHAPE_CLASS_ID; }
    BOOL IsShapeObject() override { return TRUE; }
    // Fills `shape` with one polyline per spline. steps -2 means the shape's own
    // interpolation steps; the stand-in's shapes hold polylines, so steps and
    // optimize have no effect.
    virtual void MakePolyShape(TimeValue t, PolyShape& shape, int steps = -2, BOOL optimize = FALSE) {
        shape.NewShape();
    }
};

// A spline shape of the stand-in, held as polylines (each knot a polyline point).
class SplineShape : public ShapeObject {
public:
    PolyShape shape;
    Class_ID ClassID() override { return splineShapeClassID; }
    void GetClassName(MSTR& s) override { s = u"Editable Spline"; }
    BOOL IsSubClassOf(Class_ID id) override { return id == splineShapeClassID; }
    int CanConvertToType(Class_ID obtype) override {
        return obtype == splineShapeClassID || obtype == genericShapeClassID;
    }
    Object* ConvertToType(TimeValue t, Class_ID obtype) override;
    void MakePolyShape(TimeValue t, PolyShape& out, int steps = -2, BOOL optimize = FALSE) override {
        out = shape;
    }
    // The box of the polylines' points (through tm when given).
    void GetDeformBBox(TimeValue t, Box3& box, Matrix3* tm = nullptr, BOOL useSel = FALSE) override;
    ReferenceTarget* Clone(RemapDir& remap) override;
    // The polylines' own chunks (PolyShape::Save / Load).
    IOResult Save(ISave* isave) override { return shape.Save(isave); }
    IOResult Load(ILoad* iload) override { return shape.Load(iload); }
};
