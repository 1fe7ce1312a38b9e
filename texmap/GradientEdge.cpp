// The edge-gradient map as a host object: construction and destruction, its
// references, sub-animatables and sub-maps, notifications, update, reset,
// validity, the rollout creation and the coordinate questions it passes on.
#include "GradientEdge.h"

#include "module/ModuleInitOrder.h"
#include "module/ModuleInstance.h"
#include "platform/params/ParamBlock2.h"
#include "platform/render/ParamDlg.h"
#include "platform/render/TexHandle.h"
#include "platform/render/TextureOutput.h"
#include "platform/render/UVGen.h"
#include "texmap/GradientEdgeBlock.h"
#include "texmap/GradientEdgeClassDesc.h"
#include "texmap/GradientEdgeDlgProc.h"

namespace {

const AColor othercolor KESTRUM_MODULE_OBJECT(kInitGradientEdgeValues)(0.0f, 0.0f, 0.0f, 0.0f);
// One pointer serves the whole module: each rollout creation with an output filter overwrites it,
// and SetDlgThing accepts no other dialog.
ParamDlg* outputSubDialog = nullptr;

// These numbers are repeated as the reference and p_refno values of the block description, where
// "marker_map" starts at kFirstMarkerRef; the two places must change together.
constexpr int kUVGenRef = 0;
constexpr int kBlockRef = 1;
constexpr int kTexoutRef = 2;

// A string the resources cannot supply becomes an empty name, so a null pointer never reaches the
// MSTR constructor.
MSTR Text(int id) {
    const MCHAR* s = GetString(id);
    return s ? MSTR(s) : MSTR();
}

} // namespace

const AColor& GradientEdgeOtherColor() {
    return othercolor;
}
ParamDlg* GradientEdgeOutputSubDialog() {
    return outputSubDialog;
}

// The ramp gets its default markers first, because the reference count and the marker slots depend
// on them while the block is being made. Reset then finds no coordinates generator or output
// filter in a fresh map and creates both.
GradientEdge::GradientEdge() {
    ramp.Reset();
    GetGradientEdgeDesc()->MakeAutoParamBlocks(this);
    Reset();
}

GradientEdge::~GradientEdge() {
    ClearEdgeCache();
    ReleaseViewportTexture();
}

Class_ID GradientEdge::ClassID() {
    return kGradientEdgeClassID;
}

void GradientEdge::GetClassName(MSTR& s) {
    s = Text(kStrClassName);
}

// ---- sub-animatables: every reference, in reference order ----

int GradientEdge::NumSubs() {
    return NumRefs();
}

Animatable* GradientEdge::SubAnim(int i) {
    return GetReference(i);
}

MSTR GradientEdge::SubAnimName(int i) {
    switch (i) {
    case kUVGenRef:
        return Text(kStrCoordinates);
    case kBlockRef:
        return Text(kStrParameters);
    case kTexoutRef:
        return Text(kStrOutput);
    default:
        // Marker slots count from 0 here: with three markers, i = 3 asks for the name of sub-map 0
        // and i = 8 for that of sub-map 5, while i = 9 gives an empty name.
        return i >= kFirstMarkerRef && i < NumRefs() ? GetSubTexmapTVName(i - kFirstMarkerRef)
                                                     : MSTR();
    }
}

int GradientEdge::SubNumToRefNum(int subNum) {
    return subNum >= 0 && subNum < NumRefs() ? subNum : -1;
}

IParamBlock2* GradientEdge::GetParamBlockByID(BlockID id) {
    return pblock && pblock->ID() == id ? pblock : nullptr;
}

// ---- references ----

int GradientEdge::NumRefs() {
    return kFirstMarkerRef + 2 * markerCount();
}

RefTargetHandle GradientEdge::GetReference(int i) {
    switch (i) {
    case kUVGenRef:
        return uvGen;
    case kBlockRef:
        return pblock;
    case kTexoutRef:
        return texout;
    default: {
        // Two slots per marker: reference 6 gives k = (6 - 3) / 2 = 1 with remainder 1, the
        // transparency map of marker 1. The lower bound is tested separately because a negative i
        // gives a k that passes the upper test.
        const int k = (i - kFirstMarkerRef) / 2;
        if (i < kFirstMarkerRef || k >= markerCount()) return nullptr;
        const RampMarker& m = ramp.Markers()[k];
        return (i - kFirstMarkerRef) % 2 == 0 ? m.colorMap : m.transparencyMap;
    }
    }
}

// Stores the pointer for a slot; a target of the wrong type is stored as null by dynamic_cast.
// ReplaceReference ends up here, so a marker's map changes in the ramp through this path.
void GradientEdge::SetReference(int i, RefTargetHandle rtarg) {
    switch (i) {
    case kUVGenRef:
        uvGen = dynamic_cast<UVGen*>(rtarg);
        return;
    case kBlockRef:
        pblock = dynamic_cast<IParamBlock2*>(rtarg);
        // The block's owner-held parameters ("coords", "output", "marker_map") live
        // in this map's references.
        if (pblock) pblock->SetOwner(this);
        return;
    case kTexoutRef:
        texout = dynamic_cast<TextureOutput*>(rtarg);
        return;
    default:
        break;
    }
    const int k = (i - kFirstMarkerRef) / 2;
    // While syncingRefs is set, marker slots are ignored even when in range, so the references can
    // be taken off and set again without wiping the maps out of the ramp.
    if (i < kFirstMarkerRef || k >= markerCount() || syncingRefs) return;
    const RampMarker& m = ramp.Markers()[k];
    Texmap* map = dynamic_cast<Texmap*>(rtarg);
    const bool colour = (i - kFirstMarkerRef) % 2 == 0;
    Texmap* old = colour ? m.colorMap : m.transparencyMap;
    if (old == map) return;
    // The snapshot current now may name the old map: keep it for its readers.
    retained.Retain(old, ramp.Version());
    // Both maps are passed together, the untouched one as it was. This must follow Retain, which
    // needs the ramp's version from before the change.
    ramp.SetMarkerMaps(k, colour ? map : m.colorMap, colour ? m.transparencyMap : map);
}

RefResult GradientEdge::NotifyRefChanged(const Interval& changeInt, RefTargetHandle hTarget,
                                         PartID& partID, RefMessage message, BOOL propagate) {
    switch (message) {
    case REFMSG_CHANGE:
        // The table must hold two entries per marker, so 6 for three markers. The count test
        // leaves a table of the right length alone when merely one of its entries changed.
        if (pblock && pblock->LastNotifyParamID() == kEdgeMarkerMap &&
            pblock->Count(kEdgeMarkerMap) != 2 * markerCount())
            keepMarkerMapTableInStep();
        ReleaseViewportTexture();
        return REF_SUCCEED;
    case REFMSG_SUBMAP_SLOT_NAME:
        // For this message partID carries a pointer to the record whose name is to be filled in; a
        // null one is skipped.
        if (auto* record = reinterpret_cast<SubMapSlotNameRecord*>(partID))
            record->name = GetSubTexmapSlotName(record->index);
        return REF_STOP;
    case REFMSG_SUBMAP_SLOT_DIM:
        return REF_STOP;
    default:
        return REF_SUCCEED;
    }
}

// ---- sub-maps ----

int GradientEdge::NumSubTexmaps() {
    return 2 * markerCount();
}

Texmap* GradientEdge::GetSubTexmap(int i) {
    // The sign test matters: i = -1 would otherwise become reference 2, the output filter, which
    // is not a sub-map.
    return i >= 0 ? dynamic_cast<Texmap*>(GetReference(i + kFirstMarkerRef)) : nullptr;
}

void GradientEdge::SetSubTexmap(int i, Texmap* m) {
    if (i < 0 || i >= NumSubTexmaps()) return;
    keepMarkerMapTableInStep();
    // The ramp is written by SetReference, which also retains the old map; that is why
    // ReleaseUnused comes afterwards, to give the map up at once if no snapshot needs it.
    ReplaceReference(i + kFirstMarkerRef, m);
    validity.SetEmpty();
    retained.ReleaseUnused(ramp);
    if (dlgProc) dlgProc->UpdateMapButtons();
}

MSTR GradientEdge::GetSubTexmapSlotName(int i) {
    return i == 0 ? Text(kStrMarkerColor) : MSTR();
}

BOOL GradientEdge::SetDlgThing(ParamDlg* dlg) {
    // Null is refused explicitly, since outputSubDialog is itself null before the first rollout
    // and would compare equal.
    if (!dlg || dlg != outputSubDialog) return FALSE;
    dlg->SetThing(texout);
    return TRUE;
}

// ---- update, reset, validity ----

void GradientEdge::Update(TimeValue t, Interval& valid) {
    // Starts from the widest interval; the block, the generator, the filter and the marker maps
    // are then each handed the same interval to narrow.
    validity = FOREVER;
    if (pblock) {
        // Starting from the current copies means that a value the block fails to deliver keeps its
        // previous setting. The switches go through int variables because the block's values are
        // not read as bool.
        EdgeParams p = params.Load();
        float angleDeg = 0.1f;
        int selectionOnly = p.selectionOnly, smoothOn = p.smoothOn, matIdOn = p.matIdOn;
        int complanarOn = p.complanarOn, openEdges = p.openEdges, matIdRangeOn = p.matIdRangeOn;
        int matId1 = p.rangeId1 + 1, matId2 = p.rangeId2 + 1;
        pblock->GetValue(kEdgeDistance, t, p.distance, validity);
        // The angle is converted only after a successful read, so a failed one keeps the old
        // radians instead of the 0.1 placeholder. An angle of 90 degrees becomes about 1.5708.
        if (pblock->GetValue(kEdgeAngle, t, angleDeg, validity))
            p.angleRad = angleDeg * 0.017453292f;
        pblock->GetValue(kEdgeSelectionOnly, t, selectionOnly, validity);
        pblock->GetValue(kEdgeSmooth, t, smoothOn, validity);
        pblock->GetValue(kEdgeMatId, t, matIdOn, validity);
        pblock->GetValue(kEdgeComplanar, t, complanarOn, validity);
        pblock->GetValue(kEdgeOpenEdges, t, openEdges, validity);
        pblock->GetValue(kEdgeSmoothEq, t, p.smoothEq, validity);
        pblock->GetValue(kEdgeMatIdEq, t, p.matIdEq, validity);
        pblock->GetValue(kEdgeConditions, t, p.combineMode, validity);
        pblock->GetValue(kEdgeCellMult, t, p.cellMult, validity);
        pblock->GetValue(kEdgeMatIdRange, t, matIdRangeOn, validity);
        pblock->GetValue(kEdgeMatId1, t, matId1, validity);
        pblock->GetValue(kEdgeMatId2, t, matId2, validity);
        p.selectionOnly = selectionOnly != 0;
        p.smoothOn = smoothOn != 0;
        p.matIdOn = matIdOn != 0;
        p.complanarOn = complanarOn != 0;
        p.openEdges = openEdges != 0;
        p.matIdRangeOn = matIdRangeOn != 0;
        // The user counts material IDs from 1 and the copies from 0, so 1 is stored as 0. The + 1
        // on loading undoes this, which lets an unread ID survive the round trip.
        p.rangeId1 = matId1 - 1;
        p.rangeId2 = matId2 - 1;
        params.Store(p);
    }
    // Every update starts the cache afresh, whatever changed.
    ClearEdgeCache();
    if (uvGen) uvGen->Update(t, validity);
    if (texout) texout->Update(t, validity);
    for (const RampMarker& m : ramp.Markers()) {
        if (m.colorMap) m.colorMap->Update(t, validity);
        if (m.transparencyMap) m.transparencyMap->Update(t, validity);
    }
    ReleaseViewportTexture();
    retained.ReleaseUnused(ramp);
    // The caller's interval is intersected, not replaced, so limits it already carries remain.
    valid &= validity;
}

void GradientEdge::Reset() {
    if (uvGen)
        uvGen->Reset();
    else
        ReplaceReference(kUVGenRef, GetNewDefaultUVGen());
    if (texout)
        texout->Reset();
    else
        ReplaceReference(kTexoutRef, GetNewDefaultTextureOutput());
    // The ramp is reset inside EditMarkers because the old markers may hold maps: their references
    // come off before the list changes, and the table and viewport texture are brought in step
    // after it.
    EditMarkers([&] { ramp.Reset(); });
    ClearEdgeCache();
    validity.SetEmpty();
}

// Runs a full Update at t, with its side effects: the parameter copies are rewritten and the edge
// cache and viewport texture dropped. The scratch interval is discarded, since the answer is the
// member that Update has just computed.
Interval GradientEdge::Validity(TimeValue t) {
    Interval scratch = FOREVER;
    Update(t, scratch);
    return validity;
}

ParamDlg* GradientEdge::CreateParamDlg(HWND hwMtlEdit, IMtlParams* imp) {
    // The rollout's procedure is installed before the automatic dialog opens the
    // rollout, so that its WM_INITDIALOG reaches the procedure.
    auto* proc = new GradientEdgeDlgProc(this, imp, hwMtlEdit);
    dlgProc = proc;
    // The procedure is set on the block description, which all maps of the class share, so it has
    // to be set anew for each rollout creation.
    GetGradientEdgeBlockDesc()->SetUserDlgProc(kGradientEdgeMapId, proc);
    IAutoMParamDlg* masterDlg = GetGradientEdgeDesc()->CreateParamDlgs(hwMtlEdit, imp, this);
    // Without an opened rollout nobody will end the procedure.
    if (!proc->Opened()) delete proc;
    if (masterDlg && texout) {
        // The sub-dialog is remembered before it joins the master dialog, so that SetDlgThing can
        // recognise it later and point it at another map's output filter.
        outputSubDialog = texout->CreateParamDlg(hwMtlEdit, imp);
        masterDlg->AddDlg(outputSubDialog);
    }
    mtlEditorWnd = hwMtlEdit;
    return masterDlg;
}

// ---- what the coordinates generator and the output filter answer ----

ULONG GradientEdge::Requirements(int subMtlNum) {
    return uvGen ? uvGen->Requirements(subMtlNum) : 0;
}

void GradientEdge::MappingsRequired(int subMtlNum, BitArray& mapreq, BitArray& bumpreq) {
    if (uvGen) uvGen->MappingsRequired(subMtlNum, mapreq, bumpreq);
}

void GradientEdge::SetOutputLevel(TimeValue t, float v) {
    if (texout) texout->SetOutputLevel(t, v);
}

void GradientEdge::GetUVTransform(Matrix3& uvtrans) {
    // Without a generator the base class answers, as in the three questions below.
    if (uvGen)
        uvGen->GetUVTransform(uvtrans);
    else
        Texmap::GetUVTransform(uvtrans);
}

int GradientEdge::GetTextureTiling() {
    return uvGen ? uvGen->GetTextureTiling() : Texmap::GetTextureTiling();
}
int GradientEdge::GetUVWSource() {
    return uvGen ? uvGen->GetUVWSource() : Texmap::GetUVWSource();
}
int GradientEdge::GetMapChannel() {
    return uvGen ? uvGen->GetMapChannel() : Texmap::GetMapChannel();
}
int GradientEdge::MapSlotType() {
    return uvGen ? uvGen->GetSlotType() : Texmap::MapSlotType();
}

// ---- the edge cache ----

std::shared_ptr<const EdgeCacheEntry> GradientEdge::GetEdgeCache(ULONG nodeHandle, TimeValue t) {
    // The shared pointer keeps the entry alive for its holder even if ClearEdgeCache empties the
    // cache meanwhile. The live copies are passed, so an entry built now takes the values of the
    // last Update or SetDistance.
    return edgeCache.Get(nodeHandle, t, params);
}

void GradientEdge::ClearEdgeCache() {
    edgeCache.Clear();
}
