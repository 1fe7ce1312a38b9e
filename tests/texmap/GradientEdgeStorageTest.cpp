// The edge-gradient map's storage: its two chunks round trip (332 bytes for four
// markers), positions are clamped and merged on load, every write of the save is
// checked, damaged marker chunks load what they soundly can, a clone shares
// nothing with its source, and a scene file keeps a node's map and its markers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "GradientEdgeFixtures.h"
#include "platform/base/ChunkStream.h"
#include "platform/core/ClassDirectory.h"
#include "platform/core/SceneStore.h"
#include "platform/params/ParamBlock2.h"
#include "texmap/GradientEdgeBlock.h"

namespace {

using namespace gradienttest;

// One marker as the chunk stores it. The defaults are valid, so each test changes just the fields
// it is about.
struct Record {
    float position = 0.5f;
    AColor color = AColor(0.2f, 0.4f, 0.6f, 1.0f), transparency = AColor(0.0f, 0.0f, 0.0f, 0.0f);
    BYTE colorMapOn = 1, transparencyMapOn = 0;
    LONG inShape = 2, outShape = 3;
    AColor active = AColor(1.0f, 0.0f, 0.0f, 0.0f), inactive = AColor(0.0f, 1.0f, 0.0f, 0.0f);
    ULONG flags = 0;
};

void Put(std::vector<BYTE>& out, const void* p, size_t n) {
    const auto* b = static_cast<const BYTE*>(p);
    out.insert(out.end(), b, b + n);
}

// The fields go out one by one, so the struct's padding stays out of the chunk. A record is 4 + 16
// + 16 + 1 + 1 + 4 + 4 + 16 + 16 + 4 = 82 bytes.
std::vector<BYTE> Bytes(const Record& r) {
    std::vector<BYTE> out;
    Put(out, &r.position, 4);
    Put(out, &r.color, 16);
    Put(out, &r.transparency, 16);
    Put(out, &r.colorMapOn, 1);
    Put(out, &r.transparencyMapOn, 1);
    Put(out, &r.inShape, 4);
    Put(out, &r.outShape, 4);
    Put(out, &r.active, 16);
    Put(out, &r.inactive, 16);
    Put(out, &r.flags, 4);
    return out;
}

// A stream holding only a marker chunk of this content.
std::vector<BYTE> MarkerChunk(ULONG count, const std::vector<Record>& records, size_t cut = 0) {
    std::vector<BYTE> content;
    Put(content, &count, 4);
    for (const Record& r : records) {
        const std::vector<BYTE> b = Bytes(r);
        content.insert(content.end(), b.begin(), b.end());
    }
    // The cut is taken before the chunk is written, so the chunk itself stays well formed and only
    // its content is short. Two records are 4 + 164 = 168 bytes; a cut of 41 leaves 127, the
    // count, one whole record and half of the second. The cut must not exceed the content.
    content.resize(content.size() - cut);
    ChunkSaveStream s;
    s.BeginChunk(kGradientEdgeMarkersChunk);
    s.Write(content.data(), static_cast<ULONG>(content.size()), nullptr);
    s.EndChunk();
    return s.Data();
}

std::vector<BYTE> Saved(GradientEdge* map) {
    ChunkSaveStream s;
    EXPECT_EQ(map->Save(&s), IO_OK);
    EXPECT_TRUE(s.Balanced());
    return s.Data();
}

// Offset and length of the marker chunk's content in saved data.
std::pair<size_t, ULONG> MarkerContent(const std::vector<BYTE>& data) {
    // Walks the top-level chunks. Each takes 6 bytes of header plus its content, so the content
    // starts at the chunk's offset + 6. Without a marker chunk the answer is {0, 0}, which a
    // caller can tell from a found one by the offset.
    ChunkLoadStream l(data);
    size_t at = 0;
    while (l.OpenChunk() == IO_OK) {
        const ULONG len = l.CurChunkLength();
        const bool markers = l.CurChunkID() == kGradientEdgeMarkersChunk;
        l.CloseChunk();
        if (markers) return {at + 6, len};
        at += 6 + len;
    }
    return {0, 0};
}

// Compares every stored field exactly, with no tolerance. The map pointers are left out, since two
// maps' markers do not share them. The size check comes first because the loop indexes both lists;
// when it fails it leaves this helper only, not the calling test.
void ExpectSameMarkers(const RampMarkers& a, const RampMarkers& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(a[k].position, b[k].position);
        EXPECT_EQ(a[k].color, b[k].color);
        EXPECT_EQ(a[k].transparencyColor, b[k].transparencyColor);
        EXPECT_EQ(a[k].colorMapOn, b[k].colorMapOn);
        EXPECT_EQ(a[k].transparencyMapOn, b[k].transparencyMapOn);
        EXPECT_EQ(a[k].inShape, b[k].inShape);
        EXPECT_EQ(a[k].outShape, b[k].outShape);
        EXPECT_EQ(a[k].activeColor, b[k].activeColor);
        EXPECT_EQ(a[k].inactiveColor, b[k].inactiveColor);
        EXPECT_EQ(a[k].flags, b[k].flags);
    }
}

class StorageTest : public MapTest {
  protected:
    // A map of four markers with settings of their own, marker 2 selected.
    void FourMarkers(GradientEdge* m) {
        // The new marker lands between 0 and 0.5 of the fresh ramp, so from here on index 1 is
        // 0.25, index 2 is 0.5 and index 3 is 1. The indices below rely on that order.
        m->InsertMarker(0.25f, AColor(0.9f, 0.1f, 0.2f, 1.0f));
        m->Ramp().MutableMarker(1)->transparencyColor = AColor(0.5f, 0.25f, 0.125f, 0.0f);
        m->Ramp().MutableMarker(1)->inShape = RampGamma;
        m->Ramp().MutableMarker(3)->outShape = RampSolid;
        m->Ramp().MutableMarker(2)->colorMapOn = 0;
        m->Ramp().SetDisplayColors(AColor(0.0f, 0.0f, 1.0f, 0.0f), AColor(1.0f, 1.0f, 0.0f, 0.0f));
        m->Ramp().SelectMarker(2);
        m->SetName(u"Border");
    }
    // Holds the second map of a test, the loaded or cloned one, so that its lifetime is separate
    // from that of the map in the fixture's holder.
    Holder second;
};

TEST_F(StorageTest, FourMarkersRoundTripInThreeHundredAndThirtyTwoBytes) {
    FourMarkers(map);
    const std::vector<BYTE> data = Saved(map);
    EXPECT_EQ(MarkerContent(data).second, 4u + 4u * 82u);
    GradientEdge* loaded = NewMap();
    second.ReplaceReference(0, loaded);
    INode* node = GridNode(2, 2);
    // Fills the edge cache before the load, so the size of 0 checked at the end shows that loading
    // emptied it.
    loaded->GetEdgeCache(node->GetHandle(), 0);
    ChunkLoadStream l(data);
    ASSERT_EQ(loaded->Load(&l), IO_OK);
    ExpectSameMarkers(loaded->Ramp().Markers(), map->Ramp().Markers());
    EXPECT_EQ(loaded->GetName(), u"Border");
    // Three fixed references plus two map slots for each of the four markers; the fresh map had 9.
    // The block's table must have grown along with it, to 8 slots.
    EXPECT_EQ(loaded->NumRefs(), 11);
    EXPECT_EQ(loaded->GetParamBlock(0)->Count(kEdgeMarkerMap), 8);
    EXPECT_EQ(loaded->EdgeCacheSize(), 0);
}

TEST_F(StorageTest, LoadedPositionsAreClampedThenSortedAndMerged) {
    Record high, tiny, mid, near;
    high.position = 1.5f;
    tiny.position = 0.00005f;
    tiny.flags = MarkerSelected;
    mid.position = 0.5f;
    near.position = 0.50005f;
    near.flags = MarkerSelected | MarkerDragging;
    // The records are stored out of order, and two of them claim to be selected. 1.5 comes back as
    // 1 and 0.00005 as exactly 0.
    ChunkLoadStream l(MarkerChunk(4, {high, near, tiny, mid}));
    ASSERT_EQ(map->Load(&l), IO_OK);
    const RampMarkers& m = map->Ramp().Markers();
    ASSERT_EQ(m.size(), 3u); // 0.50005 lies within 0.0001 of 0.5
    EXPECT_EQ(m[0].position, 0.0f);
    EXPECT_EQ(m[1].position, 0.5f);
    EXPECT_EQ(m[2].position, 1.0f);
    EXPECT_EQ(m[0].flags, MarkerSelected); // exactly one selected, nothing dragged
    EXPECT_EQ(m[1].flags | m[2].flags, 0u);
}

// What a damaged marker chunk leaves: the records read soundly, or the default
// ramp when none is left; IO_ERROR when a read failed.
TEST_F(StorageTest, DamagedMarkerChunksLoadWhatTheySoundlyCan) {
    // One unsound value drops its whole record: a position that is NaN, or a single infinite
    // colour component. Flags and switches out of range do not drop the record; they are brought
    // back into range.
    Record one, nan, infinite, all;
    one.position = 0.3f;
    nan.position = NAN;
    infinite.color.g = INFINITY;
    all.position = 0.7f;
    all.flags = 0xFFFFFFFF;
    all.colorMapOn = 7;
    const struct {
        const char* what;
        std::vector<BYTE> data;
        IOResult result;
        std::vector<float> positions;
    } cases[] = {
        {"count 0xFFFFFFFF, one record", MarkerChunk(0xFFFFFFFF, {one}), IO_ERROR, {0.3f}},
        {"truncated mid-record", MarkerChunk(2, {one, all}, 41), IO_ERROR, {0.3f}},
        {"NaN position", MarkerChunk(2, {nan, one}), IO_OK, {0.3f}},
        {"flags 0xFFFFFFFF", MarkerChunk(1, {all}), IO_OK, {0.7f}},
        {"nothing finite", MarkerChunk(2, {nan, infinite}), IO_OK, {0.0f, 0.5f, 1.0f}},
        {"no count", MarkerChunk(0, {}, 2), IO_ERROR, {0.0f, 0.5f, 1.0f}},
        {"no records", MarkerChunk(0, {}), IO_OK, {0.0f, 0.5f, 1.0f}},
        {"count beyond the records", MarkerChunk(3, {one, all}), IO_ERROR, {0.3f, 0.7f}},
        {"no marker chunk", {}, IO_OK, {0.0f, 0.5f, 1.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GradientEdge* m = NewMap();
        second.ReplaceReference(0, m);
        // The load has to release this map as well, also when it fails or falls back to the
        // default ramp. The count of living maps after the loop would show one left behind.
        m->SetSubTexmap(0, new CountedMap); // a map on the default ramp, loaded over
        ChunkLoadStream l(c.data);
        EXPECT_EQ(m->Load(&l), c.result);
        std::vector<float> positions;
        int selected = 0;
        for (const RampMarker& k : m->Ramp().Markers()) {
            positions.push_back(k.position);
            // None of the sound records but the one with all flags set is stored as selected, yet
            // each case must end with exactly one selected marker and no other flag.
            selected += (k.flags & MarkerSelected) != 0;
            EXPECT_EQ(k.flags & ~MarkerSelected, 0u);
            EXPECT_LE(k.colorMapOn, 1);
        }
        EXPECT_EQ(positions, c.positions);
        EXPECT_EQ(selected, 1);
        EXPECT_EQ(m->NumRefs(), 3 + 2 * m->Ramp().MarkerCount());
        // The references the system records must match the slots that are filled, even after a
        // load that answered IO_ERROR.
        EXPECT_EQ(RecordedRefs(m), NonNullRefs(m));
        // Lets go of this case's map before the next one, so nothing is still held when the living
        // maps are counted.
        second.DeleteAllRefs();
    }
    EXPECT_EQ(CountedMap::alive, 0);
}

TEST_F(StorageTest, SaveAnswersTheFirstRefusedWrite) {
    FourMarkers(map);
    const std::vector<BYTE> full = Saved(map);
    // A complete save gives the offset at which the marker content starts, so the failures below
    // can be placed inside it.
    const size_t content = MarkerContent(full).first;
    // 0 refuses the count and 4 the first record. 50 is 46 bytes into the first record, at its
    // active colour; 300 is 4 + 3 x 82 + 50, inside the fourth. The chunk must still be closed
    // each time, which the balance check shows.
    for (size_t k : {0, 4, 50, 300}) {
        ChunkSaveStream s;
        s.FailAfterBytes(static_cast<long long>(content + k));
        EXPECT_EQ(map->Save(&s), IO_ERROR) << "failing at byte " << k;
        EXPECT_TRUE(s.Balanced());
    }
    // A failing base chunk answers at once: no marker chunk is begun.
    ChunkSaveStream s;
    s.FailAfterWrites(0);
    EXPECT_EQ(map->Save(&s), IO_ERROR);
    EXPECT_EQ(MarkerContent(s.Data()).second, 0u);
    EXPECT_EQ(map->Save(nullptr), IO_ERROR);
}

TEST_F(StorageTest, AClonesMapsAreClonesAndItsMarkerZeroIsSelected) {
    FourMarkers(map);
    auto* colour = new CountedMap(AColor(1.0f, 0.0f, 0.0f, 1.0f));
    // Slot 2k is marker k's colour map and slot 2k + 1 its transparency map, so 2 is marker 1's
    // colour and 7 is marker 3's transparency.
    map->SetSubTexmap(2, colour);
    map->SetSubTexmap(7, new CountedMap);
    map->GetParamBlock(0)->SetValue(kEdgeDistance, 0, 3.0f);
    Interval valid = FOREVER;
    // The map's copies of the parameters change only on an update. The clone is never updated
    // here, yet its own copy must read 3.
    map->Update(0, valid);
    RemapDir* remap = NewRemapDir();
    auto* clone = dynamic_cast<GradientEdge*>(map->Clone(*remap));
    remap->DeleteThis();
    ASSERT_NE(clone, nullptr);
    second.ReplaceReference(0, clone);
    // Two maps of the source and two of the clone. A clone that shared them would leave the count
    // at 2.
    EXPECT_EQ(CountedMap::alive, 4);
    EXPECT_NE(clone->GetSubTexmap(2), colour);
    EXPECT_EQ(static_cast<CountedMap*>(clone->GetSubTexmap(2))->color, colour->color);
    EXPECT_NE(clone->GetSubTexmap(7), nullptr);
    EXPECT_NE(clone->GetParamBlock(0), map->GetParamBlock(0));
    EXPECT_EQ(clone->GetParamBlock(0)->GetFloat(kEdgeDistance), 3.0f);
    EXPECT_EQ(clone->GetParamBlock(0)->GetOwner(), clone);
    EXPECT_NE(clone->GetTheUVGen(), map->GetTheUVGen());
    EXPECT_EQ(clone->Params().distance, 3.0f);
    EXPECT_EQ(clone->GetName(), u"Border");
    EXPECT_EQ(RecordedRefs(clone), NonNullRefs(clone));
    ASSERT_EQ(clone->Ramp().MarkerCount(), 4);
    // The source has marker 2 selected; the selection is not carried over.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(clone->Ramp().Markers()[k].flags, k == 0 ? MarkerSelected : 0u);

    holder.DeleteAllRefs(); // the source goes; the clone keeps its own maps
    EXPECT_EQ(CountedMap::alive, 2);
    ShadeContext sc;
    // The source's maps are gone, so the expected colour is spelled out rather than read through
    // the old pointer. Red comes from the clone's own map; marker 1's plain colour is (0.9, 0.1,
    // 0.2).
    EXPECT_EQ(clone->Ramp().Markers()[1].Color(sc), AColor(1.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(StorageTest, ASceneFileKeepsANodesMapWithItsMarkersAndMarkerMaps) {
    ClassDirectory& classes = GetClassDirectory();
    // Loading finds the map's class through this directory, so the class has to be registered
    // first. It is removed at the end because the directory is shared with other tests.
    classes.Add(GetGradientEdgeDesc());
    FourMarkers(map);
    map->GetParamBlock(0)->SetValue(kEdgeCellMult, 0, 7);
    GradientEdge* inner = NewMap(); // a map as a marker's colour map
    inner->GetParamBlock(0)->SetValue(kEdgeDistance, 0, 9.0f);
    map->SetSubTexmap(4, inner);
    INode* node = GridNode(2, 2);
    node->SetMtl(map);
    // Must follow SetMtl: once the holder lets go, the node's reference alone keeps the map alive.
    holder.DeleteAllRefs(); // the node holds the map now

    Scene& scene = GetCOREInterface()->GetScene();
    ChunkSaveStream out;
    std::string error;
    ASSERT_TRUE(SaveScene(scene, classes, &out, error)) << error;
    // Copied before the reset, which releases the node and with it the map being compared against.
    const RampMarkers before = map->Ramp().Markers();
    scene.Reset();
    std::vector<INode*> nodes;
    ASSERT_TRUE(LoadScene(out.Data(), scene, classes, error, &nodes)) << error;
    ASSERT_EQ(nodes.size(), 1u);
    auto* back = dynamic_cast<GradientEdge*>(nodes[0]->GetMtl());
    ASSERT_NE(back, nullptr);
    // The copied markers still carry pointers to maps the reset has released, so they are cleared
    // before the comparison, which looks at the stored fields only.
    ExpectSameMarkers(back->Ramp().Markers(), [&] {
        RampMarkers m = before;
        for (RampMarker& k : m)
            k.colorMap = k.transparencyMap = nullptr;
        return m;
    }());
    EXPECT_EQ(back->GetParamBlock(0)->GetInt(kEdgeCellMult), 7);
    EXPECT_EQ(back->GetParamBlock(0)->GetOwner(), back);
    // Slot 4 is marker 2's colour map. Its distance of 9 shows that the nested map came back with
    // its own parameters and not just as a fresh one at 0.1.
    auto* innerBack = dynamic_cast<GradientEdge*>(back->GetSubTexmap(4));
    ASSERT_NE(innerBack, nullptr);
    EXPECT_EQ(innerBack->GetParamBlock(0)->GetFloat(kEdgeDistance), 9.0f);
    EXPECT_EQ(RecordedRefs(back), NonNullRefs(back));
    // Releases the loaded node and its maps while their class is still registered.
    scene.Reset();
    classes.Remove(GetGradientEdgeDesc());
}

} // namespace
