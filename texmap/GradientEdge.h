// The edge-gradient texture map "OrveltBorder": colours a shading point by its
// distance d, in the shaded node's object space, to the nearest qualifying edge
// of the node's mesh, through its gradient ramp at t = d / "Distance" (0 on an
// edge, 1 at "Distance" and beyond), passed through its output filter.
//
// References: 0 the coordinates generator, 1 the parameter block, 2 the output
// filter, then per ramp marker k: 3 + 2k its colour map and 4 + 2k its
// transparency map. NumRefs is 3 + 2 x markers; SetReference and GetReference of a
// marker slot at or beyond the marker count do nothing and answer null. Sub-maps:
// sub-map i is reference i + 3. Sub-animatables: all 3 + 2 x markers objects, in
// reference order (sub-animatable i is reference i): "Coordinates", "Parameters",
// "Output", then the marker maps by their track-view names.
//
// Marker edits that add, drop, merge or reorder markers must go through the map's
// own operations (InsertMarker, DuplicateSelected, DeleteMarkerAt, MoveMarker,
// SortAndMerge, Reset, Load): they carry the marker maps' references along with the
// markers (a dropped marker's maps lose the map's references, a duplicate's shared
// maps gain real ones), keep "marker_map" at 2 x markers and release the viewport
// texture. Edits that leave the list's shape alone (selection, colours, shapes,
// map switches) may use Ramp() directly.
//
// A map taken off a marker stays alive while a render thread may still read it
// through a ramp snapshot: the map keeps a reference on it (RetainedMaps) until no
// snapshot from before its removal is in use, checked at every later edit, update
// and reset of the map (and ReleaseUnusedMaps).
//
// Threads. EvalColor, EvalMono and EvalNormalPerturb run on render threads, several
// at once; they read the parameter copies (relaxed atomics, written by Update and
// the rollout's SetDistance), the ramp's snapshots and the edge cache (locked
// build, per-thread fast path) and change nothing shared. Everything else runs on
// the user-interface thread, between renders of the same map.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "osmng/CMutex.h"
#include "platform/render/ISubMap.h"
#include "platform/render/MultiTex.h"
#include "texmap/EdgeCache.h"
#include "texmap/EdgeParams.h"
#include "texmap/GradientRamp.h"
#include "texmap/RetainedMaps.h"

class Bitmap;
class IParamBlock2;
class TexHandle;
class TextureOutput;
class UVGen;

// The map's open rollout as the map sees it (its dialog procedure offers it): the
// map asks it to show the selected marker's maps on its two buttons whenever one
// of its sub-maps is set.
class GradientEdgeRollout {
  public:
    virtual void UpdateMapButtons() = 0;

  protected:
    ~GradientEdgeRollout() = default;
};

constexpr USHORT kGradientEdgeMarkersChunk = 0x4001;
constexpr ULONG kMarkerRecordBytes = 82;
constexpr int kFirstMarkerRef = 3;

class GradientEdge : public MultiTex, public ISubMap {
  public:
    // A fresh map: default coordinates generator and output filter, the ramp's
    // three markers without maps, an empty edge cache, no viewport texture.
    GradientEdge();
    ~GradientEdge() override;
    // False when the map's lock could not be created (the descriptor then makes
    // no map).
    bool LockValid() const { return edgeCacheLock.IsValid(); }

    Class_ID ClassID() override;
    void GetClassName(MSTR& s) override;
    int NumSubs() override;
    Animatable* SubAnim(int i) override;
    MSTR SubAnimName(int i) override;
    int SubNumToRefNum(int subNum) override;
    int NumParamBlocks() override { return 1; }
    IParamBlock2* GetParamBlock(int i) override { return pblock; }
    IParamBlock2* GetParamBlockByID(BlockID id) override;

    int NumRefs() override;
    RefTargetHandle GetReference(int i) override;
    void SetReference(int i, RefTargetHandle rtarg) override;
    RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle hTarget, PartID& partID,
                               RefMessage message, BOOL propagate) override;
    int RemapRefOnLoad(int iref) override { return iref; }
    // Chunk 0x4000 (the base data) and chunk 0x4001 (count, then 82 bytes per
    // marker). Save answers IO_ERROR at the first write the stream refuses. Load
    // reads chunk 0x4001 record by record and stops at the first read that fails
    // (answering IO_ERROR, keeping the records read before it); it never reserves
    // more records than the chunk can hold, drops records with a non-finite field,
    // keeps only MarkerSelected of the flags, takes the map switches as 0 or 1,
    // clamps positions (above 1 to 1, below 0.0001 to 0), sorts and merges, leaves
    // exactly one marker selected (the first that was, else marker 0) and falls
    // back to the three default markers when no record is left. A file without
    // chunk 0x4001 keeps the markers. The edge cache is emptied in every case.
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;
    ReferenceTarget* Clone(RemapDir& remap) override;

    ULONG Requirements(int subMtlNum) override;
    void MappingsRequired(int subMtlNum, BitArray& mapreq, BitArray& bumpreq) override;
    void Update(TimeValue t, Interval& valid) override;
    void Reset() override;
    Interval Validity(TimeValue t) override;
    // The automatic dialog of the block (rollout "Parameters" on dialog 101, run
    // by a new GradientEdgeDlgProc as its user procedure) with the output filter's
    // sub-dialog added; keeps the material editor's window.
    ParamDlg* CreateParamDlg(HWND hwMtlEdit, IMtlParams* imp) override;
    BOOL SupportTexDisplay() override { return TRUE; }
    // The viewport texture, made once per release from GetVPDisplayDIB; 0 when no
    // image can be made (no texture is made from a null image).
    DWORD_PTR GetActiveTexHandle(TimeValue t, TexHandleMaker& thmaker) override;
    void ActivateTexDisplay(BOOL onoff) override;

    AColor EvalColor(ShadeContext& sc) override;
    Point3 EvalNormalPerturb(ShadeContext& sc) override;
    UVGen* GetTheUVGen() override { return uvGen; }
    void SetOutputLevel(TimeValue t, float v) override;
    BOOL IsOutputMeaningful(ShadeContext& sc) override { return TRUE; }
    // The ramp's image: every row the ramp's plain colour at column x / n, n the
    // texture maker's size; null when the bitmap cannot be made.
    BITMAPINFO* GetVPDisplayDIB(TimeValue t, TexHandleMaker& thmaker, Interval& valid,
                                BOOL mono = FALSE, int forceW = 0, int forceH = 0) override;
    void GetUVTransform(Matrix3& uvtrans) override;
    int GetTextureTiling() override;
    int GetUVWSource() override;
    int GetMapChannel() override;
    int MapSlotType() override;

    int NumSubTexmaps() override;
    Texmap* GetSubTexmap(int i) override;
    void SetSubTexmap(int i, Texmap* m) override;
    MSTR GetSubTexmapSlotName(int i) override;
    BOOL SetDlgThing(ParamDlg* dlg) override;
    ReferenceTarget* GetRefTarget() override { return this; }

    // The node's edge-cache entry (found or built under the map's lock), and the
    // emptying of the cache.
    std::shared_ptr<const EdgeCacheEntry> GetEdgeCache(ULONG nodeHandle, TimeValue t);
    void ClearEdgeCache();
    int EdgeCacheSize() { return edgeCache.Size(); }
    void ReleaseViewportTexture();
    // The ramp's image as a 64-bit bitmap "GradientEdgeTemp" of n x n pixels; null
    // when the manager cannot make it.
    Bitmap* BuildRampBitmap(int n);

    // The ramp, for edits that leave its list's shape alone (see above).
    GradientRamp& Ramp() { return ramp; }
    RampMarker* InsertMarker(float position, const AColor& color);
    RampMarker* DuplicateSelected(float position);
    void DeleteMarkerAt(float position, float tolerance);
    RampMarker* MoveMarker(int index, float position);
    void SortAndMerge();

    // The parameter copies of the last update (and the rollout's direct write of
    // "Distance").
    EdgeParams Params() const { return params.Load(); }
    void SetDistance(float d) { params.SetDistance(d); }

    // Gives up the maps kept alive for render threads that no snapshot in use can
    // name any more; answers how many are still kept.
    int ReleaseUnusedMaps();

    // The material editor's window of the last rollout creation (the rollout posts
    // its map requests to it), and the open rollout (null while none is open; set
    // and cleared by the rollout).
    HWND mtlEditorWnd = nullptr;
    GradientEdgeRollout* dlgProc = nullptr;

  private:
    // Runs a ramp operation that may add, drop or reorder markers with the marker
    // maps' references taken off before and set again after it, then keeps the
    // table and the viewport texture in step. Answers what the operation answered.
    template <class Op> auto EditMarkers(Op&& op);
    void unhookMarkerRefs(std::vector<ReferenceTarget*>& old);
    void rehookMarkerRefs(const std::vector<ReferenceTarget*>& old, std::uint64_t versionBefore);
    void keepMarkerMapTableInStep();
    int markerCount() const { return ramp.MarkerCount(); }

    IParamBlock2* pblock = nullptr;
    TextureOutput* texout = nullptr;
    UVGen* uvGen = nullptr;
    Interval validity;
    EdgeParamCopies params;
    TexHandle* vpTexture = nullptr;
    Interval vpTextureValid;
    OsMng::CMutex edgeCacheLock;
    EdgeCache edgeCache{edgeCacheLock};
    GradientRamp ramp;
    RetainedMaps retained;
    bool syncingRefs = false; // SetReference leaves the ramp alone meanwhile
};

template <class Op> auto GradientEdge::EditMarkers(Op&& op) {
    const std::uint64_t versionBefore = ramp.Version();
    std::vector<ReferenceTarget*> old;
    unhookMarkerRefs(old);
    auto rehook = [&] {
        rehookMarkerRefs(old, versionBefore);
        keepMarkerMapTableInStep();
        ReleaseViewportTexture();
        retained.ReleaseUnused(ramp);
    };
    if constexpr (std::is_void_v<decltype(op())>) {
        op();
        rehook();
    } else {
        auto result = op();
        rehook();
        return result;
    }
}

// The module-wide values of the map: its default colour (transparent black) and
// the output filter's sub-dialog of the last rollout creation (null before it).
const AColor& GradientEdgeOtherColor();
ParamDlg* GradientEdgeOutputSubDialog();
