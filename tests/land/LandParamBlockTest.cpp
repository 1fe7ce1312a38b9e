// The land object's block description: identity, rollouts, every parameter's id,
// name, type, table size, flags, defaults, ranges and controls, and the engine
// tests' copy of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineFixtures.h"
#include "land/LandObjectClassDesc.h"
#include "land/LandParamBlock.h"
#include "land/SplineObjectDlgProc.h"

namespace {

// Narrow strings compare with plain literals and print readably when a check fails.
std::string Utf8(const MSTR& s) {
    return MStrToUtf8(s);
}

TEST(LandParamBlockDesc, BlockIdentityAndRollouts) {
    const ParamBlockDesc2& d = landParamBlockDesc;
    EXPECT_EQ(d.Error(), "");
    EXPECT_EQ(d.ID, 0);
    EXPECT_EQ(Utf8(d.int_name), "parameters");
    EXPECT_EQ(d.local_name, 0);
    EXPECT_EQ(d.flags, 0x26);
    EXPECT_EQ(d.refno, 0);
    EXPECT_EQ(d.cd, GetLandObjectDesc());
    // An ASSERT, because later checks in a test mean little with another number of parameters.
    ASSERT_EQ(d.Count(), 22);

    struct Rollout {
        int mapId, dialog, title;
    };
    // Rows stand in declaration order, which is not the order of the map IDs: map ID 4 comes
    // fourth and map ID 3 fifth.
    const Rollout expected[] = {{0, 148, 6}, {1, 149, 7}, {2, 150, 8}, {4, 151, 9}, {3, 125, 4}};
    // The "Parameters" rollout names the module's one SplineObjectDlgProc.
    EXPECT_EQ(d.GetUserDlgProc(3), GetSplineObjectDlgProc());
    // The size must be right before the loop below indexes five entries.
    ASSERT_EQ(d.rollouts.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.rollouts[i].mapId, expected[i].mapId);
        EXPECT_EQ(d.rollouts[i].dialogId, expected[i].dialog);
        EXPECT_EQ(d.rollouts[i].titleId, expected[i].title);
        EXPECT_EQ(d.rollouts[i].conditionFlags, 0);
        EXPECT_EQ(d.rollouts[i].rollupFlags, 0);
    }
}

TEST(LandParamBlockDesc, ClassDescriptorRegistersTheBlock) {
    LandObjectClassDesc* cd = GetLandObjectDesc();
    EXPECT_EQ(Utf8(cd->ClassName()), "Orvelt");
    EXPECT_EQ(cd->SuperClassID(), 0x10u);
    // The numbers are written out instead of using kLandObjectClassID, so a changed constant
    // cannot slip through unnoticed.
    EXPECT_EQ(cd->ClassID(), Class_ID(0x14EC440D, 0x700C139B));
    // The new object belongs to the test, which ends it with DeleteThis.
    auto* made = static_cast<Animatable*>(cd->Create(FALSE));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->ClassID(), kLandObjectClassID);
    made->DeleteThis();
    EXPECT_EQ(cd->GetParamBlockDescByID(0), &landParamBlockDesc);
}

// One row per parameter, in declaration order.
struct ParamRow {
    int id;
    const char* name;
    // The 0x800 bit marks a table and the rest is the element type: 0 for float, 1 for int, 0x11
    // for a node. So 0x801 is a table of ints. The table size is 0 for a single value.
    int type;
    int tableSize;
    int flags;
    int displayName;
    // A double holds every int and float exactly, so one column serves both kinds and the casts in
    // the test lose nothing.
    double def;    // default (ints compared as ints); node tables: unused
    double lo, hi; // range; node tables: unused
    bool hasUi;
    // These and the remaining fields are compared only when hasUi is set; in other rows they are
    // zero and unused.
    int mapId, editType, editId, spinId;
    float scale;
};

// The order matters, because row i is compared with params[i]. It does not follow the IDs: 21
// stands before 17, and 19 before 18. A new parameter needs its row at the same position as in the
// description.
const ParamRow kRows[] = {
    {0, "Spline_Node", 0x811, 200, 8, 0, 0, 0, 0, false, 0, 0, 0, 0, 0},
    {1, "Spline_ID", 1, 0, 0, 0, 1, 1, 256, true, 0, 0, 1119, 1120, -1.0f},
    {2, "Platform_Node", 0x811, 200, 8, 0, 0, 0, 0, false, 0, 0, 0, 0, 0},
    {3, "Slope_Up", 0x800, 200, 0, 0, 45.0, 5.0, 85.0, false, 0, 0, 0, 0, 0},
    {4, "Slope_Down", 0x800, 200, 0, 0, 45.0, 5.0, 85.0, false, 0, 0, 0, 0, 0},
    {5, "Platform_ID", 0x801, 200, 0, 0, 2, 1, 256, false, 0, 0, 0, 0, 0},
    {6, "SlopeUp_ID", 0x801, 200, 0, 0, 3, 1, 256, false, 0, 0, 0, 0, 0},
    {7, "SlopeDown_ID", 0x801, 200, 0, 0, 4, 1, 256, false, 0, 0, 0, 0, 0},
    {8, "Interations", 1, 0, 0, 0, 10, 1, 16, true, 3, 0, 1088, 1089, -1.0f},
    {9, "Dummy_Size", 0, 0, 0, 0, 100.0, 0.0001f, 1e8, true, 3, 2, 1090, 1091, -1.0f},
    {10, "Insert_Node", 0x811, 200, 8, 0, 0, 0, 0, false, 0, 0, 0, 0, 0},
    {11, "Insert_ID", 0x801, 200, 0, 0, 2, 1, 256, false, 0, 0, 0, 0, 0},
    {12, "Insert_type", 0x801, 200, 0, 0, 0, 0, 2, false, 0, 0, 0, 0, 0},
    {13, "Insert_split", 0x801, 200, 0, 0, 0, 0, 1, false, 0, 0, 0, 0, 0},
    {14, "UVW_Node", 0x811, 200, 8, 0, 0, 0, 0, false, 0, 0, 0, 0, 0},
    {15, "Map_ch", 0x801, 200, 0, 0, 2, 1, 99, false, 0, 0, 0, 0, 0},
    {16, "UVW_width", 0x800, 200, 0, 0, 1.0, 0.0, 1e7, false, 0, 0, 0, 0, 0},
    {21, "UVW_zone", 0x800, 200, 0, 0, 1.0, 0.0, 1e7, false, 0, 0, 0, 0, 0},
    {17, "UVW_angle", 0x800, 200, 0, 0, 0.0, 0.0, 360.0, false, 0, 0, 0, 0, 0},
    {19, "Width", 0, 0, 1, kStrWidthName, 10.0, 0.0001f, 1e7, true, 4, 2, 1133, 1134, 0.01f},
    {18, "MapCh", 1, 0, 1, kStrMapChName, 1, 1, 99, true, 4, 0, 1131, 1132, 1.0f},
    {20, "globalangle", 0, 0, 1, kStrGlobalAngleName, 0.0, 0.0, 360.0, true, 4, 2, 1135, 1136,
     0.01f},
};

bool IsNodeTable(const ParamRow& r) {
    return r.type == 0x811;
}
// Clearing the table bit lets single ints and int tables pass alike: 1 and 0x801 both give 1. A
// node table gives 0x11 and a float table 0, so both are refused.
bool IsIntType(const ParamRow& r) {
    return (r.type & ~0x800) == 1;
}

TEST(LandParamBlockDesc, EveryParameterAsDeclared) {
    const ParamBlockDesc2& d = landParamBlockDesc;
    ASSERT_EQ(d.Count(), 22);
    for (int i = 0; i < 22; ++i) {
        const ParamRow& r = kRows[i];
        const ParamDef& p = d.params[i];
        // Names the parameter in each failure message, since the loop runs the same checks for all
        // rows.
        SCOPED_TRACE(r.name);
        EXPECT_EQ(p.id, r.id);
        EXPECT_EQ(Utf8(p.internalName), r.name);
        EXPECT_EQ(p.type, r.type);
        EXPECT_EQ(p.tableSize, r.tableSize);
        EXPECT_EQ(p.flags, r.flags);
        EXPECT_EQ(p.displayName, r.displayName);
        // Node tables have no number to compare, so their default and range columns are skipped.
        if (!IsNodeTable(r)) {
            EXPECT_TRUE(p.hasRange);
            if (IsIntType(r)) {
                EXPECT_EQ(p.defInt, static_cast<int>(r.def));
                EXPECT_EQ(p.rangeLowI, static_cast<int>(r.lo));
                EXPECT_EQ(p.rangeHighI, static_cast<int>(r.hi));
            } else {
                // Exact equality is right here, as both sides are the same literal rounded to
                // float.
                EXPECT_EQ(p.defFloat, static_cast<float>(r.def));
                EXPECT_EQ(p.rangeLowF, static_cast<float>(r.lo));
                EXPECT_EQ(p.rangeHighF, static_cast<float>(r.hi));
            }
        }
        EXPECT_EQ(p.ui.present, r.hasUi);
        if (r.hasUi) {
            EXPECT_EQ(p.ui.mapId, r.mapId);
            EXPECT_EQ(p.ui.controlType, TYPE_SPINNER);
            EXPECT_EQ(p.ui.editType, r.editType);
            // The edit field comes first and its spinner second, for example 1088 and 1089 for
            // "Interations".
            EXPECT_EQ(p.ui.ctrlIds, (std::vector<int>{r.editId, r.spinId}));
            EXPECT_EQ(p.ui.scale, r.scale);
        }
    }
}

TEST(LandParamBlockDesc, NewBlockHoldsTheDefaults) {
    // The block has no owner here, so the test itself must end it with DeleteThis.
    IParamBlock2* pb = CreateParameterBlock2(&landParamBlockDesc, nullptr);
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(pb->GetInt(kSplineId), 1);
    EXPECT_EQ(pb->GetInt(kInterations), 10);
    EXPECT_EQ(pb->GetFloat(kDummySize), 100.0f);
    EXPECT_EQ(pb->GetFloat(kGlobalWidth), 10.0f);
    EXPECT_EQ(pb->GetInt(kGlobalMapCh), 1);
    EXPECT_EQ(pb->GetFloat(kGlobalAngle), 0.0f);
    for (ParamID table : {kSplineNode, kPlatformNode, kInsertNode, kUvwNode}) {
        // All 200 slots exist from the start and hold null; a table does not grow as nodes are
        // added.
        EXPECT_EQ(pb->Count(table), 200);
        for (int i = 0; i < 200; ++i)
            EXPECT_EQ(pb->GetINode(table, 0, i), nullptr);
    }
    struct IntTable {
        ParamID id;
        int value;
    };
    for (IntTable t : {IntTable{kPlatformId, 2},
                       {kSlopeUpId, 3},
                       {kSlopeDownId, 4},
                       {kInsertId, 2},
                       {kInsertType, 0},
                       {kInsertSplit, 0},
                       {kMapCh, 2}}) {
        // Checked before the loop, so that its 200 reads stay inside the table.
        ASSERT_EQ(pb->Count(t.id), 200);
        for (int i = 0; i < 200; ++i)
            EXPECT_EQ(pb->GetInt(t.id, 0, i), t.value) << t.id << " " << i;
    }
    struct FloatTable {
        ParamID id;
        float value;
    };
    for (FloatTable t : {FloatTable{kSlopeUp, 45.0f},
                         {kSlopeDown, 45.0f},
                         {kUvwWidth, 1.0f},
                         {kUvwZone, 1.0f},
                         {kUvwAngle, 0.0f}}) {
        ASSERT_EQ(pb->Count(t.id), 200);
        // Every slot is read, not just the first, because the default has to fill the whole table.
        for (int i = 0; i < 200; ++i)
            EXPECT_EQ(pb->GetFloat(t.id, 0, i), t.value) << t.id << " " << i;
    }
    pb->DeleteThis();
}

// A stand-in owner with the land object's one reference.
class BlockOwner : public ReferenceMaker {
  public:
    IParamBlock2* pb = nullptr;
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return i == 0 ? pb : nullptr; }
    // The description has reference number 0, so the automatic block arrives with index 0; other
    // indices are ignored.
    void SetReference(int i, RefTargetHandle t) override {
        if (i == 0) pb = static_cast<IParamBlock2*>(t);
    }
};

TEST(LandParamBlockDesc, AutomaticBlockBecomesReferenceZero) {
    BlockOwner owner;
    // No block is passed in: the class descriptor creates it from the registered description and
    // hands it to the owner as a reference.
    GetLandObjectDesc()->MakeAutoParamBlocks(&owner);
    ASSERT_NE(owner.pb, nullptr);
    EXPECT_EQ(owner.pb->GetDesc(), &landParamBlockDesc);
    EXPECT_EQ(owner.pb->GetInt(kInterations), 10);
    EXPECT_EQ(owner.pb->Count(kUvwNode), 200);
    // The owner lives on the stack and cannot be deleted, so it drops its reference instead, and
    // the block goes with it.
    owner.DeleteAllRefs();
}

TEST(LandParamBlockDesc, RangesHoldWritesInside) {
    IParamBlock2* pb = CreateParameterBlock2(&landParamBlockDesc, nullptr);
    // Values outside the range are moved to the nearest limit, not refused: 0 becomes 1 and 17
    // becomes 16, each just one step outside 1 to 16.
    pb->SetValue(kInterations, 0, 0);
    EXPECT_EQ(pb->GetInt(kInterations), 1);
    pb->SetValue(kInterations, 0, 17);
    EXPECT_EQ(pb->GetInt(kInterations), 16);
    // The lower limit is slightly above zero, so the size can never become 0.
    pb->SetValue(kDummySize, 0, 0.0f);
    EXPECT_EQ(pb->GetFloat(kDummySize), 0.0001f);
    pb->SetValue(kSlopeUp, 0, 90.0f, 7);
    EXPECT_EQ(pb->GetFloat(kSlopeUp, 0, 7), 85.0f);
    // The neighbouring slot keeps its default of 45, so a write to slot 7 changes slot 7 alone.
    EXPECT_EQ(pb->GetFloat(kSlopeUp, 0, 6), 45.0f);
    pb->DeleteThis();
}

TEST(LandParamBlockDesc, ScriptsFindParameterEightAsInterations) {
    // The internal name is the key for this lookup, letter by letter. Changing its spelling would
    // break callers that use it, and the other spelling must find nothing.
    const ParamDef* p = landParamBlockDesc.FindByName(_M("Interations"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->id, kInterations);
    EXPECT_EQ(landParamBlockDesc.FindByName(_M("Iterations")), nullptr);
}

// The engine tests read blocks of their own copy of this description; it must
// match the land object's in everything the engine reads.
TEST(LandParamBlockDesc, EngineTestCopyMatches) {
    const ParamBlockDesc2& real = landParamBlockDesc;
    const ParamBlockDesc2& copy = enginetest::LandDesc();
    EXPECT_EQ(copy.Error(), "");
    // Equal counts are needed before both lists are read with the same index.
    ASSERT_EQ(copy.Count(), real.Count());
    for (int i = 0; i < real.Count(); ++i) {
        const ParamDef& a = real.params[i];
        const ParamDef& b = copy.params[i];
        SCOPED_TRACE(Utf8(a.internalName));
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.internalName, b.internalName);
        EXPECT_EQ(a.type, b.type);
        EXPECT_EQ(a.tableSize, b.tableSize);
        EXPECT_EQ(a.flags, b.flags);
        // Float and int fields are both compared whatever the type is, so the fields a parameter
        // does not use must agree too. Display names and controls are not compared.
        EXPECT_EQ(a.defFloat, b.defFloat);
        EXPECT_EQ(a.defInt, b.defInt);
        EXPECT_EQ(a.hasRange, b.hasRange);
        EXPECT_EQ(a.rangeLowF, b.rangeLowF);
        EXPECT_EQ(a.rangeHighF, b.rangeHighF);
        EXPECT_EQ(a.rangeLowI, b.rangeLowI);
        EXPECT_EQ(a.rangeHighI, b.rangeHighI);
    }
}

} // namespace
