// Block descriptions from the tag stream and the blocks made from them: declared
// values kept exactly, defaults in every table entry, clamping on set, node entries
// as references, table resizing, class-descriptor plumbing.
#include "platform/params/ParamBlock2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/base/CallLog.h"
#include "platform/base/ChunkStream.h"
#include "platform/params/ClassDesc2.h"
#include "platform/scene/Scene.h"

namespace {

// An id is neither a declaration index nor contiguous: 2 is unused, which the tests rely on for
// their "no such id" checks. Code that needs a row's position has to go through IDtoIndex.
enum : ParamID {
    kSplineNode = 0, kSplineId = 1, kSlopeUp = 3, kPlatformId = 5, kIterations = 8, kDummySize = 9,
    kUvwAngle = 17, kWidth = 19, kUvwZone = 21,
};
// Size of each table in LandBlock, so valid table indices run from 0 to 199 and kTab itself is the
// first index past the end.
constexpr int kTab = 200;

// Supplies just enough identity for descriptions and blocks to attach to. Create returns null
// because the tests make blocks, not objects, through this descriptor.
class TestClassDesc : public ClassDesc2 {
public:
    void* Create(BOOL) override { return nullptr; }
    const MCHAR* ClassName() override { return u"TestLand"; }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x1234, 0x5678); }
};

// Owner of a block at reference 0 (and of one more reference at 1), counting the
// change messages it hears.
class Owner : public ReferenceTarget {
public:
    int NumRefs() override { return 2; }
    RefTargetHandle GetReference(int i) override { return refs[i]; }
    void SetReference(int i, RefTargetHandle t) override { refs[i] = t; }
    // Only REFMSG_CHANGE counts. Other messages are accepted without moving the counter, so the
    // tests can compare exact differences in it.
    RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage m, BOOL) override {
        if (m == REFMSG_CHANGE) ++changes;
        return REF_SUCCEED;
    }
    // The cast is unchecked, so this is meaningful only while slot 0 holds a parameter block or
    // null.
    IParamBlock2* pblock() { return static_cast<IParamBlock2*>(refs[0]); }
    RefTargetHandle refs[2] = {nullptr, nullptr};
    int changes = 0;
};

// A small land-like block: rows taken from the land object's block, with the
// declaration order differing from the id order at the end (21 before 17).
struct LandBlock : ::testing::Test {
    TestClassDesc cd;
    // The stream is positional. After the header come the reference number, the rollout count and
    // the rollout rows, then one row per parameter: id, name, type, table size for tables only,
    // flags, display name, and tags up to p_end. The last p_end closes the whole description.
    // P_MULTIMAP changes the layout: each rollout row starts with a map id and each p_ui is
    // followed by the map id it belongs to, so the flag and the rows must change together.
    ParamBlockDesc2 desc{0, u"parameters", 0, &cd, P_AUTO_CONSTRUCT | P_AUTO_UI | P_MULTIMAP,
        0,   // reference number
        2,   // rollouts: map id, dialog, title, condition flags, rollup flags, procedure
        0, 148, 6, 0, 0, nullptr,
        3, 125, 4, 0, 0, nullptr,
        kSplineNode, u"Spline_Node", TYPE_INODE_TAB, kTab, P_COMPUTED_NAME, 0, p_end,
        kSplineId, u"Spline_ID", TYPE_INT, 0, 0, p_default, 1, p_range, 1, 256,
            p_ui, 0, TYPE_SPINNER, EDITTYPE_INT, 1119, 1120, SPIN_AUTOSCALE, p_end,
        kSlopeUp, u"Slope_Up", TYPE_FLOAT_TAB, kTab, 0, 0, p_default, 45.0f, p_range, 5.0f, 85.0f, p_end,
        kPlatformId, u"Platform_ID", TYPE_INT_TAB, kTab, 0, 0, p_default, 2, p_range, 1, 256, p_end,
        kIterations, u"Interations", TYPE_INT, 0, 0, p_default, 10, p_range, 1, 16,
            p_ui, 3, TYPE_SPINNER, EDITTYPE_INT, 1088, 1089, SPIN_AUTOSCALE, p_end,
        kDummySize, u"Dummy_Size", TYPE_FLOAT, 0, 0, p_default, 100.0f, p_range, 0.0001f, 1e8f,
            p_ui, 3, TYPE_SPINNER, EDITTYPE_UNIVERSE, 1090, 1091, SPIN_AUTOSCALE, p_end,
        kUvwZone, u"UVW_zone", TYPE_FLOAT_TAB, kTab, 0, 0, p_default, 1.0f, p_range, 0.0f, 1e7f, p_end,
        kUvwAngle, u"UVW_angle", TYPE_FLOAT_TAB, kTab, 0, 0, p_default, 0.0f, p_range, 0.0f, 360.0f, p_end,
        kWidth, u"Width", TYPE_FLOAT, P_ANIMATABLE, 301, p_default, 10.0f, p_range, 0.0001f, 1e7f,
            p_ui, 3, TYPE_SPINNER, EDITTYPE_UNIVERSE, 1133, 1134, 0.01f, p_end,
        p_end};
    // Allocated on the heap because TearDown ends its life with DeleteThis.
    Owner* owner = new Owner;
    IParamBlock2* pb = nullptr;

    void SetUp() override {
        // P_AUTO_CONSTRUCT makes the descriptor build the block and hook it in at the
        // description's reference number 0, which is where pblock() looks on the next line.
        cd.MakeAutoParamBlocks(owner);
        pb = owner->pblock();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use pb
        // without checking it again.
        ASSERT_NE(pb, nullptr);
    }
    void TearDown() override { owner->DeleteThis(); }   // the block goes with its owner
};

TEST_F(LandBlock, DescriptionKeepsTheStreamExactly) {
    EXPECT_EQ(desc.Error(), "");
    EXPECT_EQ(cd.NumParamBlockDescs(), 1);
    EXPECT_EQ(cd.GetParamBlockDescByID(0), &desc);
    // The raw value is pinned, not the named flags, so a renumbered constant fails here even
    // though the declaration still compiles.
    EXPECT_EQ(desc.flags, 0x26);
    EXPECT_EQ(desc.refno, 0);
    ASSERT_EQ(desc.rollouts.size(), 2u);
    EXPECT_EQ(desc.rollouts[1].mapId, 3);
    EXPECT_EQ(desc.rollouts[1].dialogId, 125);
    EXPECT_EQ(desc.rollouts[1].titleId, 4);
    ASSERT_EQ(desc.Count(), 9);
    // The index follows declaration order, not id order: id 21 is declared seventh and gets index
    // 6, while id 17 comes after it and gets 7.
    EXPECT_EQ(desc.IDtoIndex(kUvwZone), 6);
    EXPECT_EQ(desc.IDtoIndex(kUvwAngle), 7);
    EXPECT_EQ(desc.IDtoIndex(2), -1);

    const ParamDef* node = desc.GetParamDef(kSplineNode);
    // Type and flags are again compared as raw numbers. The 8 is P_COMPUTED_NAME, the only flag in
    // that row.
    EXPECT_EQ(node->type, 0x811);
    EXPECT_EQ(node->tableSize, kTab);
    EXPECT_EQ(node->flags, 8);

    const ParamDef* it = desc.FindByName(u"Interations");
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->id, kIterations);
    EXPECT_EQ(it->rangeLowI, 1);
    EXPECT_EQ(it->rangeHighI, 16);
    EXPECT_EQ(it->ui.mapId, 3);
    EXPECT_EQ(it->ui.ctrlIds, (std::vector<int>{1088, 1089}));

    const ParamDef* dummy = desc.GetParamDef(kDummySize);
    EXPECT_EQ(dummy->defFloat, 100.0f);
    EXPECT_EQ(dummy->rangeLowF, 0.0001f);   // single precision, bit for bit
    EXPECT_EQ(dummy->rangeHighF, 1e8f);
    EXPECT_EQ(dummy->ui.editType, EDITTYPE_UNIVERSE);
    // SPIN_AUTOSCALE is stored as the scale -1, whereas an explicit scale such as the 0.01 of
    // kWidth below is kept as given.
    EXPECT_EQ(dummy->ui.scale, -1.0f);
    const ParamDef* width = desc.GetParamDef(kWidth);
    EXPECT_EQ(width->flags, P_ANIMATABLE);
    EXPECT_EQ(width->displayName, 301);
    EXPECT_EQ(width->ui.scale, 0.01f);
}

TEST_F(LandBlock, NewBlockHoldsTheDefaultsInEveryEntry) {
    EXPECT_EQ(pb->GetOwner(), owner);
    EXPECT_EQ(pb->ID(), 0);
    EXPECT_EQ(pb->GetInt(kSplineId), 1);
    EXPECT_EQ(pb->GetInt(kIterations), 10);
    EXPECT_EQ(pb->GetFloat(kDummySize), 100.0f);
    EXPECT_EQ(pb->GetFloat(kWidth), 10.0f);
    // A block has one reference per node slot. The node table is the only reference parameter
    // here, so its 200 slots are all the references there are.
    EXPECT_EQ(pb->NumRefs(), kTab);
    for (ParamID id : {kSplineNode, kSlopeUp, kPlatformId, kUvwZone, kUvwAngle}) EXPECT_EQ(pb->Count(id), kTab);
    // Count reports 0 for a parameter that is not a table, although it holds one value.
    EXPECT_EQ(pb->Count(kIterations), 0);
    for (int i = 0; i < kTab; ++i) {
        EXPECT_EQ(pb->GetINode(kSplineNode, 0, i), nullptr);
        EXPECT_EQ(pb->GetFloat(kSlopeUp, 0, i), 45.0f);
        EXPECT_EQ(pb->GetInt(kPlatformId, 0, i), 2);
        EXPECT_EQ(pb->GetFloat(kUvwZone, 0, i), 1.0f);
    }
}

// One write and the value it should leave behind. asFloat picks the SetValue overload, not the
// parameter's type, and tab stays 0 for parameters that are not tables. Doubles carry both the int
// and the float cases and are cast back just before use.
struct SetCase {
    const char* name;
    ParamID id;
    int tab;
    bool asFloat;
    double written;
    double expected;
};

TEST_F(LandBlock, SetClampsIntoTheDeclaredRange) {
    // The cases run in order on the same block, so a later one sees what an earlier one stored.
    // Both ends of a range are checked, for example 17 becomes 16 for the range 1 to 16, and 4.9
    // becomes 5.0 for the range 5 to 85. Infinity is clamped like any other value below the range.
    const SetCase cases[] = {
        {"iterations below", kIterations, 0, false, 0, 1},
        {"iterations above", kIterations, 0, false, 17, 16},
        {"iterations inside", kIterations, 0, false, 7, 7},
        {"slope below", kSlopeUp, 4, true, 4.9, 5.0},
        {"slope above", kSlopeUp, 199, true, 90.0, 85.0},
        {"slope inside", kSlopeUp, 0, true, 30.5, 30.5},
        {"dummy at zero", kDummySize, 0, true, 0.0, 0.0001f},
        {"dummy negative infinity", kDummySize, 0, true, -std::numeric_limits<double>::infinity(), 0.0001f},
        {"int into float", kDummySize, 0, false, 250, 250.0},
        {"platform id above", kPlatformId, 10, false, 1000, 256},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = owner->changes;
        // The casts matter: they choose between the float and the int overload of SetValue.
        if (c.asFloat) {
            EXPECT_TRUE(pb->SetValue(c.id, 0, static_cast<float>(c.written), c.tab));
        }
        else EXPECT_TRUE(pb->SetValue(c.id, 0, static_cast<int>(c.written), c.tab));
        // Reading goes by the declared type, not by the type written. The "int into float" case
        // writes the int 250 and reads back the float 250.0.
        if (desc.GetParamDef(c.id)->type == TYPE_INT || desc.GetParamDef(c.id)->type == TYPE_INT_TAB) {
            EXPECT_EQ(pb->GetInt(c.id, 0, c.tab), static_cast<int>(c.expected));
        }
        else
            EXPECT_EQ(pb->GetFloat(c.id, 0, c.tab), static_cast<float>(c.expected));
        // Each accepted write sends exactly one change message, even when nothing changes in the
        // end: "dummy negative infinity" stores the 0.0001 that "dummy at zero" has already left
        // there.
        EXPECT_EQ(owner->changes, before + 1);
        EXPECT_EQ(pb->LastNotifyParamID(), c.id);
        EXPECT_EQ(pb->LastNotifyTabIndex(), c.tab);
    }
}

TEST_F(LandBlock, RefusedReadsAndWritesLeaveEverythingAsItWas) {
    // NaN is refused instead of clamped. It compares false with both limits, so a plain range
    // check would let it through.
    EXPECT_FALSE(pb->SetValue(kSlopeUp, 0, std::nanf(""), 3));
    // Conversion works one way only: an int may be written to a float parameter, but a float is
    // not cut down to an int, even a whole one such as 5.0.
    EXPECT_FALSE(pb->SetValue(kIterations, 0, 5.0f));      // float into an int parameter
    EXPECT_FALSE(pb->SetValue(kSlopeUp, 0, 50.0f, kTab));  // past the table's end
    EXPECT_FALSE(pb->SetValue(kSlopeUp, 0, 50.0f, -1));
    EXPECT_FALSE(pb->SetValue(2, 0, 1));                    // no such id
    // A refused write must stay silent as well, otherwise the owner would react to a change that
    // never happened.
    EXPECT_EQ(owner->changes, 0);
    EXPECT_EQ(pb->GetFloat(kSlopeUp, 0, 3), 45.0f);

    // Marker values that no parameter here holds, so a failed read that still writes its output
    // shows up below.
    int i = -7;
    float f = -7.0f;
    INode* n = nullptr;
    Interval valid(10, 20);
    // Reads are stricter than writes: an int read of a float parameter fails, although an int
    // write to one succeeds.
    EXPECT_FALSE(pb->GetValue(kSlopeUp, 0, i, valid, 0));
    EXPECT_FALSE(pb->GetValue(kIterations, 0, f, valid));
    EXPECT_FALSE(pb->GetValue(kSlopeUp, 0, n, valid, 0));
    EXPECT_FALSE(pb->GetValue(kPlatformId, 0, i, valid, kTab));
    EXPECT_EQ(i, -7);
    EXPECT_EQ(f, -7.0f);
    // Values are constant: a successful read leaves the validity as it was.
    EXPECT_TRUE(pb->GetValue(kIterations, 1234, i, valid));
    EXPECT_EQ(i, 10);
    EXPECT_EQ(valid, Interval(10, 20));
}

TEST_F(LandBlock, DeletedNodeReadsBackNullAndKeepsItsSlot) {
    Scene scene;
    INode* nodes[5];
    for (int k = 0; k < 5; ++k) {
        nodes[k] = scene.CreateObjectNode(nullptr);
        // Node k goes into slot k + 1 with slope 10 + k beside it, so nodes[2] sits in slot 3 next
        // to the slope 12.
        ASSERT_TRUE(pb->SetValue(kSplineNode, 0, nodes[k], k + 1));
        pb->SetValue(kSlopeUp, 0, 10.0f + k, k + 1);
    }
    // The block is the node's only dependent, so the counts further down show exactly what the
    // block holds or lets go.
    EXPECT_EQ(nodes[2]->DependentCount(), 1);
    const int before = owner->changes;
    // Deletion clears slot 3 without closing the gap. If slots 4 and 5 moved down, each later node
    // would be paired with the wrong row of the parallel tables, such as the slope 12 still
    // expected at index 3.
    scene.DeleteNode(nodes[2]);
    EXPECT_EQ(pb->Count(kSplineNode), kTab);
    EXPECT_EQ(pb->GetINode(kSplineNode, 0, 3), nullptr);
    EXPECT_EQ(pb->GetINode(kSplineNode, 0, 4), nodes[3]);
    EXPECT_EQ(pb->GetINode(kSplineNode, 0, 5), nodes[4]);
    EXPECT_EQ(pb->GetFloat(kSlopeUp, 0, 3), 12.0f);
    // The emptied slot is not reported to the owner as a change.
    EXPECT_EQ(owner->changes, before);

    // The slot can be filled again; replacing a node releases the old reference.
    INode* fresh = scene.CreateObjectNode(nullptr);
    EXPECT_TRUE(pb->SetValue(kSplineNode, 0, fresh, 3));
    EXPECT_EQ(pb->GetINode(kSplineNode, 0, 3), fresh);
    // The cast selects the node overload for a null value. Writing null is a normal, accepted
    // write that empties the slot and drops the reference to nodes[3].
    EXPECT_TRUE(pb->SetValue(kSplineNode, 0, static_cast<INode*>(nullptr), 4));
    EXPECT_FALSE(nodes[3]->HasDependents());
    // A change of a held node reaches the owner, naming the node's parameter.
    fresh->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    EXPECT_EQ(pb->LastNotifyParamID(), kSplineNode);
    EXPECT_EQ(pb->LastNotifyTabIndex(), 3);
    // Three messages since the snapshot: filling slot 3, clearing slot 4 and the node's own change
    // passed on by the block.
    EXPECT_EQ(owner->changes, before + 3);
    // The owner outlives the scene here: the block must let go of the nodes first.
    scene.Reset();
    // Slot 1 held nodes[0], which was still alive until the reset.
    EXPECT_EQ(pb->GetINode(kSplineNode, 0, 1), nullptr);
}

TEST_F(LandBlock, FixedTablesKeepTheirSize) {
    // SetCount returns the count in force afterwards, not the one asked for. Without
    // P_VARIABLE_SIZE neither shrinking nor growing has an effect, and a parameter that is not a
    // table answers 0.
    EXPECT_EQ(pb->SetCount(kSlopeUp, 10), kTab);
    EXPECT_EQ(pb->SetCount(kSplineNode, 300), kTab);
    EXPECT_EQ(pb->SetCount(kIterations, 3), 0);
    EXPECT_EQ(pb->Count(kSlopeUp), kTab);
}

// Variable-size tables: resizing a node table moves the reference numbers of every
// later node slot, which must keep their nodes.
TEST(ParamBlock, ResizingANodeTableKeepsLaterReferences) {
    Owner owner;
    // The order of the rows matters: the single node "pick" follows the resizable node table, so
    // its reference number depends on that table's size.
    ParamBlockDesc2 desc(1, u"lists", 0, nullptr, 0,
        0, u"nodes", TYPE_INODE_TAB, 2, P_VARIABLE_SIZE, 0, p_end,
        1, u"pick", TYPE_INODE, 0, 0, p_end,
        2, u"weights", TYPE_FLOAT_TAB, 2, P_VARIABLE_SIZE, 0, p_default, 0.5f, p_end,
        3, u"coords", TYPE_REFTARG, P_OWNERS_REF, 0, p_refno, 1, p_end,
        p_end);
    ASSERT_EQ(desc.Error(), "");
    IParamBlock2* pb = CreateParameterBlock2(&desc, &owner);   // refno -1: not hooked
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(owner.refs[0], nullptr);

    Scene scene;
    INode* a = scene.CreateObjectNode(nullptr);
    INode* b = scene.CreateObjectNode(nullptr);
    INode* c = scene.CreateObjectNode(nullptr);
    pb->SetValue(0, 0, a, 0);
    pb->SetValue(0, 0, b, 1);
    pb->SetValue(1, 0, c);
    // Two table slots plus "pick" make three references, with "pick" at number 2. The float table
    // holds none, and the P_OWNERS_REF parameter uses a reference of the owner instead of the
    // block.
    EXPECT_EQ(pb->NumRefs(), 3);

    // Growing from 2 to 4 slots moves "pick" from reference 2 to reference 4, and the added slots
    // start out null.
    EXPECT_EQ(pb->SetCount(0, 4), 4);
    EXPECT_EQ(pb->NumRefs(), 5);
    EXPECT_EQ(pb->GetINode(0, 0, 0), a);
    EXPECT_EQ(pb->GetINode(0, 0, 1), b);
    EXPECT_EQ(pb->GetINode(0, 0, 3), nullptr);
    EXPECT_EQ(pb->GetINode(1), c);
    EXPECT_EQ(pb->GetReference(4), c);
    // The move must neither drop the registration with the node nor add a second one.
    EXPECT_EQ(c->DependentCount(), 1);

    // Shrinking to one slot releases b and moves "pick" down to reference 1. Deleting c afterwards
    // shows that the node's message finds the slot under its new number.
    EXPECT_EQ(pb->SetCount(0, 1), 1);
    EXPECT_FALSE(b->HasDependents());
    EXPECT_EQ(pb->GetINode(1), c);
    scene.DeleteNode(c);   // reference 1 now
    EXPECT_EQ(pb->GetINode(1), nullptr);
    // A negative count is refused, and the unchanged size comes back.
    EXPECT_EQ(pb->SetCount(0, -1), 1);

    EXPECT_EQ(pb->SetCount(2, 3), 3);
    // The entry added by the resize takes the declared default, not zero.
    EXPECT_EQ(pb->GetFloat(2, 0, 2), 0.5f);

    // P_OWNERS_REF: the value is the owner's reference 1.
    auto* coords = new Owner;
    EXPECT_TRUE(pb->SetValue(3, 0, static_cast<ReferenceTarget*>(coords)));
    EXPECT_EQ(owner.refs[1], coords);
    EXPECT_EQ(pb->GetReferenceTarget(3), coords);
    // A node parameter checks what it is given: a ReferenceTarget that is not an INode is turned
    // down.
    EXPECT_FALSE(pb->SetValue(1, 0, static_cast<ReferenceTarget*>(coords)));   // not a node
    owner.DeleteAllRefs();   // frees coords
    // The block keeps no copy of this value. It reads through to the owner's slot, which is null
    // by now.
    EXPECT_EQ(pb->GetReferenceTarget(3), nullptr);

    scene.Reset();
    // The block was never hooked into the owner, so DeleteAllRefs did not reach it and it has to
    // be deleted here.
    pb->DeleteThis();
}

// Flags 6 (one rollout, no map ids) as the modifier declares them, plus a version.
TEST(ParamBlock, SingleRolloutStreamWithVersion) {
    TestClassDesc cd;
    // The flags shape the stream. P_VERSION puts a version number before the reference number.
    // Without P_MULTIMAP there is no rollout count, the single rollout row has no map id, and p_ui
    // is followed directly by the control type. A radio control states its number of ids first,
    // here 2, then lists them.
    ParamBlockDesc2 desc(0, u"params", 0, &cd, P_VERSION | P_AUTO_CONSTRUCT | P_AUTO_UI,
        7,                          // version
        1,                          // reference number
        124, 5, 0, 0, nullptr,      // dialog, title, condition flags, rollup flags, procedure
        0, u"Node", TYPE_INODE, 0, 0, p_ui, TYPE_PICKNODEBUTTON, 1001, p_end,
        1, u"Offset", TYPE_WORLD, P_ANIMATABLE, 0, p_default, 2.5f, p_range, -1e4f, 1e4f,
            p_ui, TYPE_SPINNER, EDITTYPE_UNIVERSE, 1002, 1003, SPIN_AUTOSCALE, p_end,
        2, u"Mode", TYPE_INT, 0, 0, p_default, 1, p_ui, TYPE_RADIO, 2, 1004, 1005, p_end,
        p_end);
    ASSERT_EQ(desc.Error(), "");
    EXPECT_EQ(desc.version, 7);
    EXPECT_EQ(desc.refno, 1);
    ASSERT_EQ(desc.rollouts.size(), 1u);
    EXPECT_EQ(desc.rollouts[0].dialogId, 124);
    ASSERT_EQ(desc.Count(), 3);
    EXPECT_EQ(desc.GetParamDef(0)->ui.ctrlIds, std::vector<int>{1001});
    EXPECT_EQ(desc.GetParamDef(1)->ui.ctrlIds, (std::vector<int>{1002, 1003}));
    EXPECT_EQ(desc.GetParamDef(1)->rangeLowF, -1e4f);
    EXPECT_EQ(desc.GetParamDef(2)->ui.ctrlIds, (std::vector<int>{1004, 1005}));

    Owner owner;
    IParamBlock2* pb = CreateParameterBlock2(&desc, &owner);
    ASSERT_NE(pb, nullptr);
    // With no number passed in, the block goes to the description's own reference number, 1 here.
    EXPECT_EQ(owner.refs[1], pb);
    EXPECT_EQ(pb->GetFloat(1), 2.5f);
    owner.DeleteAllRefs();   // frees the block

    // A reference number outside the owner's table: no block is kept.
    desc.refno = 2;
    // Owner has two references, numbered 0 and 1, so 2 is the first number out of range.
    EXPECT_EQ(CreateParameterBlock2(&desc, &owner), nullptr);
}

TEST(ParamBlock, MalformedStreamStopsWithAnError) {
    // 0x12345 stands where a tag is expected. The reader cannot tell how many arguments an unknown
    // tag takes, so it cannot skip it and has to stop there.
    ParamBlockDesc2 bad(2, u"bad", 0, nullptr, 0,
        0, u"fine", TYPE_INT, 0, 0, p_default, 3, p_end,
        1, u"broken", TYPE_INT, 0, 0, 0x12345, p_end,
        p_end);
    EXPECT_NE(bad.Error(), "");
    // Rows completed before the error stay. The broken one is left out, not kept half filled.
    EXPECT_EQ(bad.Count(), 1);
    ParamBlockDesc2 dup(3, u"dup", 0, nullptr, 0,
        0, u"a", TYPE_INT, 0, 0, p_end,
        0, u"b", TYPE_INT, 0, 0, p_end,
        p_end);
    EXPECT_NE(dup.Error(), "");
    // A repeated id is an error too, and the first row with that id is the one that stays.
    EXPECT_EQ(dup.Count(), 1);
}

// Counts the calls and keeps the descriptions it is told to invalidate, as plain pointers it does
// not own.
class RecordingService : public RolloutService {
public:
    void BeginEditParams(ClassDesc2*, IObjParam*, ReferenceMaker*, ULONG) override { ++begins; }
    void EndEditParams(ClassDesc2*, IObjParam*, ReferenceMaker*, ULONG) override { ++ends; }
    void InvalidateUI(ParamBlockDesc2* d) override { invalidated.push_back(d); }
    int begins = 0, ends = 0;
    std::vector<ParamBlockDesc2*> invalidated;
};

TEST_F(LandBlock, EditParamsGoToTheServiceOrTheCallLog) {
    // The log is shared by the whole process, so entries from earlier tests would upset the
    // positions and counts below.
    CallLog::Clear();
    cd.BeginEditParams(nullptr, owner, 0, nullptr);
    cd.InvalidateUI();
    cd.EndEditParams(nullptr, owner, 0, nullptr);
    // Entries from the descriptor carry its class name, while the InvalidateUI entry carries the
    // name of the description. at() throws when the entry is missing, which fails the test instead
    // of reading past the end.
    EXPECT_EQ(CallLog::Entries("BeginEditParams").at(0).text, "TestLand");
    EXPECT_EQ(CallLog::Entries("InvalidateUI").at(0).text, "parameters");
    EXPECT_EQ(CallLog::Count("EndEditParams"), 1);

    RecordingService service;
    SetRolloutService(&service);
    cd.BeginEditParams(nullptr, owner, 0, nullptr);
    cd.InvalidateUI();
    cd.EndEditParams(nullptr, owner, 0, nullptr);
    // The service is a local object, so the global pointer to it has to be cleared before the test
    // returns.
    SetRolloutService(nullptr);
    EXPECT_EQ(service.begins, 1);
    EXPECT_EQ(service.ends, 1);
    EXPECT_EQ(service.invalidated, (std::vector<ParamBlockDesc2*>{&desc}));
    // Still the one entry from before the service was installed: a call goes to the service or to
    // the log, not to both.
    EXPECT_EQ(CallLog::Count("BeginEditParams"), 1);
}

// Offset, in a saved block chunk, of the record of the parameter at declaration
// index k (id, type, count, then the values).
size_t RecordAt(const std::vector<BYTE>& b, int k) {
    // Ten bytes come before the first record: the six-byte chunk header, whose length field starts
    // at byte 2, and four more.
    size_t at = 10;
    for (int i = 0; i < k; ++i) {
        LONG type;
        ULONG n;
        // Copied out byte by byte because a ULONG in a byte vector need not be aligned.
        std::memcpy(&type, &b[at + 4], 4);
        std::memcpy(&n, &b[at + 8], 4);
        // Id, type and count take 12 bytes, followed by 4 bytes per value. Node records have no
        // values, so they add 12 bytes whatever their count: record 1 starts at 10 + 12 = 22. The
        // slope table takes 12 + 4 * 200 = 812.
        at += 12 + (BaseType(type) == TYPE_INODE ? 0 : 4 * n);
    }
    return at;
}

TEST_F(LandBlock, SavedValuesLoadBackAndDamageIsRefused) {
    // The values differ from the defaults and include a table's last index, so a load that skips a
    // record or stops early is noticed.
    pb->SetValue(kSplineId, 0, 7);
    pb->SetValue(kSlopeUp, 0, 30.0f, 3);
    pb->SetValue(kPlatformId, 0, 9, 199);
    pb->SetValue(kDummySize, 0, 25.0f);
    pb->SetValue(kWidth, 0, 3.5f);
    ChunkSaveStream out;
    ASSERT_EQ(pb->Save(&out), IO_OK);
    const std::vector<BYTE> good = out.Data();

    // Made without an owner, so the test must delete it itself.
    IParamBlock2* back = CreateParameterBlock2(&desc, nullptr);
    ChunkLoadStream in(good);
    ASSERT_EQ(back->Load(&in), IO_OK);
    EXPECT_EQ(back->GetInt(kSplineId), 7);
    EXPECT_EQ(back->GetFloat(kSlopeUp, 0, 3), 30.0f);
    EXPECT_EQ(back->GetFloat(kSlopeUp, 0, 4), 45.0f);
    EXPECT_EQ(back->GetInt(kPlatformId, 0, 199), 9);
    EXPECT_EQ(back->GetFloat(kDummySize), 25.0f);
    EXPECT_EQ(back->GetFloat(kWidth), 3.5f);
    back->DeleteThis();

    // Returns a copy of the good chunk with four bytes of record k replaced. The field is a byte
    // offset in the record: 0 is the id, 4 the type, 8 the count and 12 the first value. k is a
    // declaration index, not an id, so 4 means kIterations.
    auto patched = [&](int k, size_t field, ULONG value) {
        std::vector<BYTE> b = good;
        std::memcpy(&b[RecordAt(b, k) + field], &value, 4);
        return b;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // patched takes raw bits, so the NaN is passed as its bit pattern. A conversion to ULONG would
    // not keep it.
    ULONG nanBits;
    std::memcpy(&nanBits, &nan, 4);
    std::vector<BYTE> cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    const ULONG cutLength = static_cast<ULONG>(cut.size() - 6);
    // The length is rewritten to match the shortened data, so the header agrees with it and only
    // the records are incomplete.
    std::memcpy(&cut[2], &cutLength, 4);
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        IOResult result;
    };
    const Case cases[] = {
        {"type changed", patched(1, 4, TYPE_FLOAT), IO_ERROR},
        {"table count changed", patched(2, 8, kTab - 1), IO_ERROR},
        {"unknown id", patched(4, 0, 99), IO_ERROR},
        {"NaN", patched(5, 12, nanBits), IO_ERROR},
        {"cut", cut, IO_ERROR},
        {"no chunk", {}, IO_ERROR},
        {"out of range", patched(4, 12, 50), IO_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new block for each case, so that the defaults checked after a refused load cannot be
        // left over from another case.
        IParamBlock2* b = CreateParameterBlock2(&desc, nullptr);
        ChunkLoadStream l(c.bytes);
        // Loading is all or nothing. In the "NaN" case the damage is in record 5, yet the spline
        // id from the intact record 1 must not be applied: it still reads 1, not the saved 7.
        EXPECT_EQ(b->Load(&l), c.result);
        // A refused load leaves the defaults; a value beyond the range is kept inside it.
        EXPECT_EQ(b->GetInt(kSplineId), c.result == IO_OK ? 7 : 1);
        if (c.result == IO_OK) {
            // The patched 50 is clamped to the upper limit 16, just as SetValue would do.
            EXPECT_EQ(b->GetInt(kIterations), 16);
        }
        b->DeleteThis();
    }
}

TEST_F(LandBlock, CloneKeepsValuesAndNodesAndHasNoOwner) {
    Scene scene;
    INode* n = scene.CreateObjectNode(nullptr, u"N");
    pb->SetValue(kSplineNode, 0, n, 5);
    pb->SetValue(kSlopeUp, 0, 30.0f, 2);
    RemapDir* remap = NewRemapDir();
    // CloneRef returns a general reference type. The dynamic_cast gives null if the clone is not a
    // parameter block, which the assertion below catches.
    auto* c = dynamic_cast<IParamBlock2*>(remap->CloneRef(pb));
    remap->DeleteThis();
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, pb);
    EXPECT_EQ(c->GetDesc(), &desc);
    EXPECT_EQ(c->GetOwner(), nullptr);
    // The node itself is not cloned. Both blocks refer to the same one, which is why its dependent
    // count rises to 2.
    EXPECT_EQ(c->GetINode(kSplineNode, 0, 5), n);
    EXPECT_EQ(c->GetFloat(kSlopeUp, 0, 2), 30.0f);
    EXPECT_EQ(c->GetFloat(kSlopeUp, 0, 3), 45.0f);
    EXPECT_EQ(n->DependentCount(), 2);
    c->SetOwner(owner);
    EXPECT_EQ(c->GetOwner(), owner);
    // Nobody else deletes the clone. Deleting it must release its reference to the node, leaving
    // only that of the original block.
    c->DeleteThis();
    EXPECT_EQ(n->DependentCount(), 1);
}

TEST(ClassDesc, EitherOfDescriptorAndDescriptionMayGoFirst) {
    for (bool descriptorFirst : {false, true}) {
        auto* cd = new TestClassDesc;
        // Constructing the description with a descriptor registers it there, so each of the two
        // now points to the other.
        auto* desc = new ParamBlockDesc2(0, u"p", 0, cd, 0, 0, u"v", TYPE_INT, 0, 0, p_end, p_end);
        EXPECT_EQ(cd->NumParamBlockDescs(), 1);
        if (descriptorFirst) {
            delete cd;
            // The descriptor clears the pointer back to itself on its way out. Otherwise the
            // description's destructor would try to unregister from a deleted object.
            EXPECT_EQ(desc->cd, nullptr);
            delete desc;
        } else {
            delete desc;
            // In the other order the description takes itself off the list, so the descriptor
            // keeps no pointer to deleted memory.
            EXPECT_EQ(cd->NumParamBlockDescs(), 0);
            delete cd;
        }
    }
}

}  // namespace
