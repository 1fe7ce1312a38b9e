// The edge-gradient map as a host object: a fresh map, its block description,
// references and sub-animatables in one numbering, sub-maps and slot names,
// notifications, update / validity / reset, and marker edits carried through the
// reference system with counted maps (duplicates, merges, deletions, a render
// thread's snapshot keeping a removed map alive).
#include "texmap/GradientEdge.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "GradientEdgeFixtures.h"
#include "platform/params/ParamBlock2.h"
#include "platform/render/TexHandle.h"
#include "platform/render/TextureOutput.h"
#include "platform/render/UVGen.h"
#include "texmap/GradientEdgeBlock.h"

namespace {

using namespace gradienttest;

struct ButtonsLink : GradientEdgeRollout {
    void UpdateMapButtons() override { ++updates; }
    int updates = 0;
};

TEST_F(MapTest, AFreshMapHasItsPartsAndOneNumberingOfReferencesAndSubAnims) {
    MSTR name;
    map->GetClassName(name);
    EXPECT_EQ(name, u"OrveltBorder");
    EXPECT_EQ(map->ClassID(), Class_ID(0x51DC051A, 0x866D966F));
    EXPECT_EQ(map->SuperClassID(), TEXMAP_CLASS_ID);
    ASSERT_EQ(map->Ramp().MarkerCount(), 3);
    ASSERT_EQ(map->NumRefs(), 9);
    EXPECT_NE(dynamic_cast<UVGen*>(map->GetReference(0)), nullptr);
    auto* pb = dynamic_cast<IParamBlock2*>(map->GetReference(1));
    ASSERT_NE(pb, nullptr);
    EXPECT_NE(dynamic_cast<TextureOutput*>(map->GetReference(2)), nullptr);
    EXPECT_EQ(map->GetTheUVGen(), map->GetReference(0));
    EXPECT_EQ(pb->GetDesc()->int_name, u"Parameters");
    EXPECT_EQ(pb->GetOwner(), map);
    EXPECT_EQ(pb->Count(kEdgeMarkerMap), 6);
    EXPECT_EQ(map->GetParamBlock(7), pb);
    EXPECT_EQ(map->GetParamBlockByID(0), pb);
    EXPECT_EQ(map->GetParamBlockByID(1), nullptr);
    EXPECT_EQ(RecordedRefs(map), 3);

    // Sub-animatable i is reference i; the marker maps are named by their slots.
    ASSERT_EQ(map->NumSubs(), 9);
    const MSTR names[] = {u"Coordinates", u"Parameters", u"Output", u"Marker color", u""};
    for (int i = 0; i < map->NumSubs(); ++i) {
        EXPECT_EQ(map->SubAnim(i), map->GetReference(i)) << i;
        EXPECT_EQ(map->SubNumToRefNum(i), i);
        EXPECT_EQ(map->SubAnimName(i), names[std::min(i, 4)]) << i;
    }
    EXPECT_EQ(map->SubNumToRefNum(9), -1);
    EXPECT_EQ(map->NumSubTexmaps(), 6);
    EXPECT_EQ(map->GetSubTexmapSlotName(0), u"Marker color");
    EXPECT_EQ(map->GetSubTexmapSlotName(1), u"");
    EXPECT_EQ(map->GetSubTexmapTVName(0), u"Marker color");
    EXPECT_EQ(map->GetRefTarget(), map);
}

TEST_F(MapTest, TheBlockDescriptionDeclaresTheSeventeenParameters) {
    const ParamBlockDesc2* d = map->GetParamBlock(0)->GetDesc();
    EXPECT_TRUE(d->Error().empty()) << d->Error();
    EXPECT_EQ(d->ID, 0);
    EXPECT_EQ(d->flags, 0x26);
    EXPECT_EQ(d->refno, 1);
    ASSERT_EQ(d->rollouts.size(), 1u);
    EXPECT_EQ(d->rollouts[0].dialogId, 101);
    EXPECT_EQ(d->rollouts[0].titleId, 4);
    EXPECT_EQ(d->rollouts[0].proc, nullptr);
    const struct {
        ParamID id;
        const char16_t* name;
        int type, flags, displayName;
        float def, low, high; // ints as floats
        std::vector<int> controls;
    } rows[] = {
        {0, u"Distance", TYPE_FLOAT, 1, 203, 0.1f, 0.0f, 1e7f, {295, 302}},
        {1, u"Angle", TYPE_FLOAT, 1, 204, 0.1f, 0.0f, 360.0f, {296, 304}},
        {2, u"Selection_only", TYPE_BOOL, 1, 205, 0, 0, 0, {238}},
        {3, u"smooth", TYPE_BOOL, 1, 206, 0, 0, 0, {239}},
        {4, u"smooth_eq", TYPE_INT, 0, 207, 1, 0, 1, {240, 242}},
        {11, u"matid", TYPE_BOOL, 1, 208, 0, 0, 0, {257}},
        {12, u"matid_eq", TYPE_INT, 0, 209, 1, 0, 1, {258, 262}},
        {5, u"complanar", TYPE_BOOL, 1, 210, 0, 0, 0, {241}},
        {6, u"conditions", TYPE_INT, 0, 211, 1, 0, 1, {243, 244}},
        {7, u"open edges", TYPE_BOOL, 1, 212, 0, 0, 0, {246}},
        {8, u"coords", TYPE_REFTARG, 0x200, 201, 0, 0, 0, {}},
        {9, u"marker_map", TYPE_TEXMAP_TAB, 0x1200, 225, 0, 0, 0, {}},
        {10, u"output", TYPE_REFTARG, 0x200, 200, 0, 0, 0, {}},
        {13, u"c_mult", TYPE_INT, 1, 226, 2, 1, 1000000, {297, 306}},
        {14, u"matId_range", TYPE_BOOL, 1, 228, 0, 0, 0, {267}},
        {15, u"MatId1", TYPE_INT, 1, 230, 1, 1, 1000, {298, 307}},
        {16, u"MatId2", TYPE_INT, 1, 231, 1, 1, 1000, {299, 308}},
    };
    ASSERT_EQ(d->Count(), 17);
    for (size_t k = 0; k < std::size(rows); ++k) {
        const auto& r = rows[k];
        const ParamDef& p = d->params[k];
        SCOPED_TRACE(MStrToUtf8(r.name));
        EXPECT_EQ(p.id, r.id);
        EXPECT_EQ(p.internalName, r.name);
        EXPECT_EQ(p.type, r.type);
        EXPECT_EQ(p.flags, r.flags);
        EXPECT_EQ(p.displayName, r.displayName);
        EXPECT_EQ(p.ui.ctrlIds, r.controls);
        if (r.type == TYPE_FLOAT) {
            EXPECT_EQ(p.defFloat, r.def);
            EXPECT_EQ(p.rangeLowF, r.low);
            EXPECT_EQ(p.rangeHighF, r.high);
        } else if (r.type == TYPE_INT || r.type == TYPE_BOOL) {
            EXPECT_EQ(p.defInt, static_cast<int>(r.def));
            if (p.hasRange) {
                EXPECT_EQ(p.rangeHighI, static_cast<int>(r.high));
            }
        }
    }
    EXPECT_EQ(d->GetParamDef(kEdgeMarkerMap)->tableSize, 2);
    EXPECT_EQ(d->GetParamDef(kEdgeMarkerMap)->refno, 3);
    EXPECT_EQ(d->GetParamDef(kEdgeDistance)->ui.scale, 0.01f);
    EXPECT_EQ(d->GetParamDef(kEdgeDistance)->ui.editType, EDITTYPE_UNIVERSE);
    // The owner-held parameters read the map's references.
    IParamBlock2* pb = map->GetParamBlock(0);
    EXPECT_EQ(pb->GetReferenceTarget(kEdgeCoords), map->GetReference(0));
    EXPECT_EQ(pb->GetReferenceTarget(kEdgeOutput), map->GetReference(2));
}

TEST_F(MapTest, UpdateRefreshesTheCopiesAndStartsTheCacheAfresh) {
    EXPECT_EQ(map->Params().distance, 0.1f);
    IParamBlock2* pb = map->GetParamBlock(0);
    pb->SetValue(kEdgeDistance, 0, 2.5f);
    pb->SetValue(kEdgeAngle, 0, 30.0f);
    pb->SetValue(kEdgeOpenEdges, 0, 1);
    pb->SetValue(kEdgeConditions, 0, 0);
    pb->SetValue(kEdgeCellMult, 0, 5);
    pb->SetValue(kEdgeMatIdRange, 0, 1);
    pb->SetValue(kEdgeMatId1, 0, 3);
    pb->SetValue(kEdgeMatId2, 0, 7);
    EXPECT_EQ(map->Params().distance, 0.1f); // the copies follow only the update
    INode* node = GridNode(4, 4);
    ASSERT_NE(map->GetEdgeCache(node->GetHandle(), 0), nullptr);
    EXPECT_EQ(map->EdgeCacheSize(), 1);

    Interval valid(0, 100);
    map->Update(0, valid);
    EXPECT_EQ(valid, Interval(0, 100));
    const EdgeParams p = map->Params();
    EXPECT_EQ(p.distance, 2.5f);
    EXPECT_EQ(p.angleRad, 30.0f * 0.017453292f);
    EXPECT_TRUE(p.openEdges);
    EXPECT_FALSE(p.smoothOn);
    EXPECT_EQ(p.combineMode, 0);
    EXPECT_EQ(p.cellMult, 5);
    EXPECT_TRUE(p.matIdRangeOn);
    EXPECT_EQ(p.rangeId1, 2);
    EXPECT_EQ(p.rangeId2, 6);
    EXPECT_EQ(map->EdgeCacheSize(), 0);
    // A second update empties the cache again; the next request builds anew with
    // the copies in force.
    auto entry = map->GetEdgeCache(node->GetHandle(), 0);
    EXPECT_EQ(entry->params.distance, 2.5f);
    EXPECT_EQ(map->Validity(0), FOREVER);
    EXPECT_EQ(map->EdgeCacheSize(), 0);
    map->SetDistance(4.0f); // the rollout's direct write
    EXPECT_EQ(map->Params().distance, 4.0f);
}

TEST_F(MapTest, SubMapsAreMarkerMapsAndOnlyTheMarkersSlotsExist) {
    ButtonsLink link;
    map->dlgProc = &link;
    auto* m = new CountedMap;
    map->SetSubTexmap(5, m); // marker 2's transparency map
    EXPECT_EQ(map->GetReference(8), m);
    EXPECT_EQ(map->Ramp().Markers()[2].transparencyMap, m);
    EXPECT_EQ(map->GetSubTexmap(5), m);
    EXPECT_EQ(map->GetParamBlock(0)->Count(kEdgeMarkerMap), 6);
    EXPECT_EQ(map->GetParamBlock(0)->GetTexmap(kEdgeMarkerMap, 0, 5), m);
    EXPECT_EQ(link.updates, 1);
    EXPECT_EQ(RecordedRefs(map), NonNullRefs(map));

    // Slots beyond the markers: ignored, null.
    auto* stray = new CountedMap;
    Holder keep;
    keep.ReplaceReference(0, stray);
    map->SetSubTexmap(6, stray);
    map->SetSubTexmap(-1, stray);
    map->SetReference(9, stray);
    map->SetReference(1000, stray);
    EXPECT_EQ(map->GetReference(9), nullptr);
    EXPECT_EQ(map->GetReference(-1), nullptr);
    EXPECT_EQ(map->GetSubTexmap(6), nullptr);
    EXPECT_EQ(map->ReplaceReference(9, stray), REF_FAIL);
    EXPECT_EQ(map->NumRefs(), 9);
    EXPECT_EQ(link.updates, 1);
    map->dlgProc = nullptr;
    keep.DeleteAllRefs();
    EXPECT_EQ(CountedMap::alive, 1);
}

TEST_F(MapTest, NotificationsReleaseTheViewportTextureAndAnswerSlotNames) {
    TexHandleMaker maker;
    const DWORD_PTR first = map->GetActiveTexHandle(0, maker);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(map->GetActiveTexHandle(0, maker), first);
    map->GetParamBlock(0)->SetValue(kEdgeSmooth, 0, 1); // a change message from the block
    EXPECT_EQ(maker.LiveHandles(), 0);
    EXPECT_NE(map->GetActiveTexHandle(0, maker), first);

    // The table's size follows the markers even when it was changed elsewhere.
    IParamBlock2* pb = map->GetParamBlock(0);
    pb->SetCount(kEdgeMarkerMap, 10);
    auto* m = new CountedMap;
    pb->SetValue(kEdgeMarkerMap, 0, static_cast<Texmap*>(m), 2);
    EXPECT_EQ(pb->Count(kEdgeMarkerMap), 6);
    EXPECT_EQ(map->GetSubTexmap(2), m);

    SubMapSlotNameRecord record{0, u"x"};
    PartID part = reinterpret_cast<PartID>(&record);
    EXPECT_EQ(map->NotifyRefChanged(FOREVER, pb, part, REFMSG_SUBMAP_SLOT_NAME, TRUE), REF_STOP);
    EXPECT_EQ(record.name, u"Marker color");
    part = 0;
    EXPECT_EQ(map->NotifyRefChanged(FOREVER, pb, part, REFMSG_SUBMAP_SLOT_NAME, TRUE), REF_STOP);
    EXPECT_EQ(map->NotifyRefChanged(FOREVER, pb, part, REFMSG_SUBMAP_SLOT_DIM, TRUE), REF_STOP);
    EXPECT_EQ(map->NotifyRefChanged(FOREVER, pb, part, REFMSG_TARGET_DELETED, TRUE), REF_SUCCEED);
}

TEST_F(MapTest, ResetReleasesEveryMarkerMapAndKeepsTheParts) {
    UVGen* uv = map->GetTheUVGen();
    map->InsertMarker(0.25f, AColor(1.0f, 0.0f, 0.0f, 1.0f));
    for (int i = 0; i < map->NumSubTexmaps(); ++i)
        map->SetSubTexmap(i, new CountedMap);
    EXPECT_EQ(CountedMap::alive, 8);
    map->Reset();
    EXPECT_EQ(CountedMap::alive, 0);
    EXPECT_EQ(map->Ramp().MarkerCount(), 3);
    EXPECT_EQ(map->NumRefs(), 9);
    EXPECT_EQ(map->GetParamBlock(0)->Count(kEdgeMarkerMap), 6);
    EXPECT_EQ(map->GetTheUVGen(), uv); // reset, not replaced
    for (const RampMarker& m : map->Ramp().Markers())
        EXPECT_TRUE(!m.colorMap && !m.transparencyMap);
}

// Marker edits carry the maps' references: after each, NumRefs is 3 + 2 x markers,
// every reference is one the reference system records, and maps no marker holds
// any more are gone.
TEST_F(MapTest, MarkerEditsCarryTheMapsThroughTheReferenceSystem) {
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(map->NumRefs(), 3 + 2 * map->Ramp().MarkerCount());
        EXPECT_EQ(map->GetParamBlock(0)->Count(kEdgeMarkerMap), 2 * map->Ramp().MarkerCount());
        EXPECT_EQ(RecordedRefs(map), NonNullRefs(map));
    };
    auto* colour = new CountedMap(AColor(0.0f, 1.0f, 0.0f, 1.0f));
    auto* clear = new CountedMap;
    map->SetSubTexmap(2, colour); // marker 1 (0.5)
    map->SetSubTexmap(3, clear);
    map->Ramp().SelectMarker(1);

    // Duplicate, then clear the original's colour map: the copy still holds it and
    // evaluates it.
    RampMarker* copy = map->DuplicateSelected(0.75f);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(map->Ramp().IndexOf(copy), 2);
    check("duplicate");
    EXPECT_EQ(colour->DependentCount(), 2);
    map->SetSubTexmap(2, nullptr);
    check("clear");
    EXPECT_EQ(CountedMap::alive, 2);
    EXPECT_EQ(map->GetSubTexmap(4), colour);
    ShadeContext sc;
    EXPECT_EQ(map->Ramp().Markers()[2].Color(sc), colour->color);

    // Moving the copy just above marker 1 merges it away: its maps go with it.
    EXPECT_EQ(map->MoveMarker(2, 0.50005f), nullptr);
    check("merge");
    EXPECT_EQ(CountedMap::alive, 1); // the colour map was the copy's alone
    EXPECT_EQ(map->GetSubTexmap(3), clear);

    // Deleting marker 1 releases its transparency map.
    map->InsertMarker(0.9f, AColor(1.0f, 1.0f, 0.0f, 1.0f));
    check("insert");
    map->DeleteMarkerAt(0.5f, 0.001f);
    check("delete");
    EXPECT_EQ(CountedMap::alive, 0);
    EXPECT_EQ(map->ReleaseUnusedMaps(), 0);
}

// A map taken off a marker while a render thread holds a ramp snapshot naming it
// stays alive until that snapshot is let go.
TEST_F(MapTest, ARemovedMapOutlivesTheSnapshotsThatNameIt) {
    auto* m = new CountedMap;
    map->SetSubTexmap(0, m);
    std::mutex mu;
    std::condition_variable cv;
    bool holding = false, release = false;
    std::thread render([&] {
        RampSnapshot snapshot = map->Ramp().Snapshot();
        std::unique_lock<std::mutex> lock(mu);
        holding = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        ShadeContext sc;
        EXPECT_EQ((*snapshot)[0].Color(sc), m->color); // the map is still whole
    });
    {
        std::unique_lock<std::mutex> lock(mu);
        cv.wait(lock, [&] { return holding; });
    }
    map->SetSubTexmap(0, nullptr);
    EXPECT_EQ(CountedMap::alive, 1);
    map->DeleteMarkerAt(0.5f, 0.001f); // a later edit: the snapshot is still held
    EXPECT_EQ(CountedMap::alive, 1);
    {
        std::lock_guard<std::mutex> lock(mu);
        release = true;
    }
    cv.notify_all();
    render.join();
    EXPECT_EQ(map->ReleaseUnusedMaps(), 0);
    EXPECT_EQ(CountedMap::alive, 0);
    EXPECT_EQ(RecordedRefs(map), NonNullRefs(map));
}

} // namespace
