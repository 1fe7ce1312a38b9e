// The land object ("Orvelt", a geometric object): it owns the land parameter block
// (reference 0), the terrain mesh of the last "Generate Surface", the outline shape
// of its mapping strips and the height query over the mesh.
//
// Scene evaluation never builds anything: the object hands its stored mesh out
// unchanged, converts it to triangle, map and polygon objects on request (deep
// copies the caller owns) and saves it in chunk 10. The only build is
// GenerateSurface, which the "Generate Surface" button of the "Parameters" rollout
// runs; ReapplyMapping maps the stored mesh again; HeightAt answers the terrain's
// height for the conform modifier.
//
// A clone copies only the block: it has no terrain until "Generate Surface" runs
// on it. Loading restores the mesh and the height query but no outline.
//
// All operations run on the host's user-interface thread; no locks.
#pragma once

#include "ILandTerrain.h"
#include "engine/HeightQuery.h"
#include "module/HostRelease.h"
#include "platform/mesh/Mesh.h"
#include "platform/mesh/PolyShape.h"
#include "platform/params/ParamBlock2.h"
#include "platform/scene/Object.h"

// The scene chunk of the terrain mesh.
constexpr USHORT kChunkTerrainMesh = 10;

class LandObject : public GeomObject, public ILandTerrain {
  public:
    // Empty mesh, outline and height query, icon size 100; the class descriptor
    // then builds the block as reference 0.
    LandObject();
    ~LandObject() override;

    // --- identity, sub-animatables, references ---------------------------------
    void DeleteThis() override { delete this; }
    void GetClassName(MSTR& s) override { s = u"Orvelt"; }
    Class_ID ClassID() override;
    int NumSubs() override { return 1; }
    Animatable* SubAnim(int) override { return pblock; }
    MSTR SubAnimName(int) override { return u"Orvelt"; }
    int NumParamBlocks() override { return 1; }
    IParamBlock2* GetParamBlock(int) override { return pblock; }
    IParamBlock2* GetParamBlockByID(BlockID id) override {
        return pblock && pblock->ID() == id ? pblock : nullptr;
    }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return pblock; }
    // Stores the target as the block (a target that is no block stores null).
    void SetReference(int, RefTargetHandle rtarg) override;
    RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle hTarget, PartID& partID,
                               RefMessage message, BOOL propagate) override {
        return REF_SUCCEED;
    }
    void* GetInterface(ULONG id) override;

    // --- rollouts -----------------------------------------------------------------
    // Points the rollouts' dialog procedures at this object, then opens the five
    // rollouts of the block through the class descriptor.
    void BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) override;
    void EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) override;

    // --- scene chunks ---------------------------------------------------------------
    // Chunk 10 with the mesh; answers the mesh save's result (which includes its
    // writes).
    IOResult Save(ISave* isave) override;
    // Reads chunk 10 into the mesh and builds the height query from it only when
    // the mesh loaded and passed a check (every face index below the vertex count,
    // every position finite); otherwise the terrain is cleared (empty mesh and
    // height query) and the error is answered, as it is for a chunk that cannot be
    // opened. Other chunks are skipped; without chunk 10 the terrain is empty. The
    // outline is not stored.
    IOResult Load(ILoad* iload) override;

    // --- cloning ----------------------------------------------------------------------
    // A new land object whose block is the remap directory's clone of this one's;
    // no terrain. Null when memory runs out.
    ReferenceTarget* Clone(RemapDir& remap) override;

    // --- object -------------------------------------------------------------------------
    // The module's one creation callback, pointed at this object.
    CreateMouseCallBack* GetCreateMouseCallBack() override;
    const MCHAR* GetObjectName() override { return u"Orvelt"; }
    void InitNodeName(MSTR& s) override { s = u"Orvelt_"; }
    ObjectState Eval(TimeValue t) override { return ObjectState(this); }
    // "Dummy_Size" at t into the icon size; the list entries read at t narrow the
    // interval (they are constant, so it stays forever).
    Interval ObjectValidity(TimeValue t) override;
    BOOL PolygonCount(TimeValue t, int& numFaces, int& numVerts) override;
    BOOL IsMappable() override { return TRUE; }
    int NumMapChannels() override { return MAX_MESHMAPS; }
    int NumMapsUsed() override { return 1; }
    // True exactly for triangle, map and polygon objects.
    int CanConvertToType(Class_ID obtype) override;
    // A new triangle object (for triangle and map objects) holding a deep copy of
    // the mesh over all channels, or a new polygon object made from it; null for
    // any other class and when memory runs out. The time is not used.
    Object* ConvertToType(TimeValue t, Class_ID obtype) override;
    Class_ID PreferredCollapseType() override { return triObjectClassID; }
    Mesh* GetRenderMesh(TimeValue t, INode* inode, View& view, BOOL& needDelete) override;

    // --- viewports (LandObjectDisplay.cpp) ------------------------------------------
    // The icon (a square of half-size iconSize with a glyph of seven curves) shows in
    // every state, the outline only while the node is selected (in user-interface
    // colour 25, then the rest in colour 0; otherwise all in the node's wire colour).
    // The mesh goes to the display driver as render items; Display draws it only
    // when the driver is not in retained mode (always, in builds before the driver).
#if KESTRUM_HAS_DISPLAY_DRIVER
    bool RequiresSupportForLegacyDisplayMode() const override { return true; }
    using GeomObject::UpdateDisplay;
    // No vertices: clears the render items and answers false; otherwise the mesh's
    // items replace them.
#if KESTRUM_RENDER_ITEMS_FROM_MATERIAL_STREAMS
    bool UpdateDisplay(const Graphics::MaterialRequiredStreams& requiredStreams, TimeValue t) override;
#else
    bool UpdateDisplay(const Graphics::MaxContext& maxContext,
                       const Graphics::UpdateDisplayContext& displayContext) override;
#endif
#endif
    int Display(TimeValue t, INode* inode, ViewExp* vpt, int flags) override;
    // The icon first (a hit logs the node with the hit distance), then the mesh
    // (Mesh::select, nothing logged); the graphics window's render limits and hit
    // code are as before afterwards.
    int HitTest(TimeValue t, INode* inode, int type, int crossing, int flags, IPoint2* p, ViewExp* vpt) override;
    // The icon's four corners and, with a terrain, the eight corners of the mesh's
    // box; the world box takes them through the node's object transform. The deform
    // box is the local box whatever transform and selection flag it is given.
    void GetLocalBoundBox(TimeValue t, INode* inode, ViewExp* vpt, Box3& box) override;
    void GetWorldBoundBox(TimeValue t, INode* inode, ViewExp* vpt, Box3& box) override;
    void GetWorldBoundBox(TimeValue t, INode* inode, ViewExp* vpt, Box3& box, ModContext* mc) override;
    void GetDeformBBox(TimeValue t, Box3& box, Matrix3* tm = nullptr, BOOL useSel = FALSE) override;
    // The icon as one batch of segments in gw's transform and line colour; nothing
    // for an icon size below 0.1 (or one that is not a number).
    void DrawIcon(GraphicsWindow* gw);

    // --- the terrain ------------------------------------------------------------------
    // The terrain's height at p's x and y (land-local coordinates); 0 where no face
    // lies below or nothing is built.
    float HeightAt(const Point3& p) const;
    // Runs a build on this object's block and stores its result; a build that finds
    // no height line changes nothing. Neither notifies nor redraws.
    void GenerateSurface();
    // Maps the stored mesh again with the object transform at t of the first
    // selected node showing this object (identity when none) and rebuilds the
    // height query. Notifies nobody.
    void ReapplyMapping(TimeValue t);
    // Rebuilds only the outline shape (object transform at time 0).
    void BuildOutlineShape();

    // ILandTerrain.
    const PolyShape& OutlineShape() override { return outline; }
    const TerrainBuildReport& LastBuild() override { return lastBuild; }

    float iconSize = 100.0f;
    IParamBlock2* pblock = nullptr;
    PolyShape outline;
    Mesh mesh;
    HeightQuery heightQuery;

  private:
    void clearTerrain();
    // The points the bounding boxes enclose (4 or 12), in local coordinates.
    int BoxPoints(Point3 (&pts)[12]);
    TerrainBuildReport lastBuild;
};
