// The conform modifier through the node's pipeline as the host evaluates it: a
// draped mesh sits exactly on HeightAt, the cases where the object passes through
// unchanged, transformed land and modified nodes, vertices outside the terrain and
// non-finite ones, the mesh's caches, validity while editing, the block
// description, cloning, and save and load of a scene with the modifier.
#include "land/ConformModifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/EngineFixtures.h"
#include "land/KestrumClassDesc.h"
#include "land/KestrumParamBlock.h"
#include "land/LandObject.h"
#include "land/LandObjectClassDesc.h"
#include "platform/base/CallLog.h"
#include "platform/base/ChunkStream.h"
#include "platform/core/ClassDirectory.h"
#include "platform/core/SceneStore.h"

namespace {

using namespace enginetest;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A hill over [0, 100] x [0, 100], 20 x 20 cells, in the land object's own frame.
void MakeHill(LandObject* land) {
    // Vertices are stored row by row, 21 to a row, so the one at column i and row j has index j *
    // 21 + i.
    Mesh& m = land->mesh;
    const int n = 20;
    m.setNumVerts((n + 1) * (n + 1));
    m.setNumFaces(2 * n * n);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float x = i * 5.0f, y = j * 5.0f;
            const float dx = x - 50.0f, dy = y - 50.0f;
            // The peak of 30 falls on the vertex at (50, 50), index 10 * 21 + 10 = 220. At a
            // corner the height is 30 * exp(-5000 / 800), about 0.06, so the hill nearly meets the
            // plane z = 0 that applies outside it.
            m.setVert(j * (n + 1) + i, x, y, 30.0f * std::exp(-(dx * dx + dy * dy) / 800.0f));
        }
    int f = 0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // The first cell has a = 0, b = 1, d = 21 and c = 22, giving faces (0, 1, 22) and (0,
            // 22, 21). Both run counterclockwise seen from above, so their normals point up.
            const DWORD a = j * (n + 1) + i, b = a + 1, d = a + n + 1, c = d + 1;
            m.faces[f++].setVerts(a, b, c);
            m.faces[f++].setVerts(a, c, d);
        }
    // The height query is built from the mesh as it stands, so this must follow the last vertex
    // and face.
    m.buildNormals();
    land->heightQuery.Build(m);
}

// A flat box over the hill's middle, two layers of 6 x 6 vertices at z 0 and 1,
// plus one vertex beyond the terrain; its box and normals are cached.
TriObject* FlatBox() {
    TriObject* tri = CreateNewTriObject();
    Mesh& m = tri->GetMesh();
    const int n = 6;
    // That makes 2 * 36 + 1 = 73 vertices; the last one, index 72, belongs to no face. The steps
    // of 8.1 and 9.3 keep the vertices off the hill's 5-unit grid lines, apart from the first
    // column at x = 30, so most heights must be interpolated inside a triangle.
    m.setNumVerts(2 * n * n + 1);
    for (int layer = 0; layer < 2; ++layer)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                m.setVert(layer * n * n + j * n + i, 30.0f + 8.1f * i, 27.0f + 9.3f * j,
                          float(layer));
    m.setVert(2 * n * n, 150.0f, 40.0f, 0.5f);
    // Two layers of 25 cells with two triangles each: 100 faces.
    m.setNumFaces(2 * (n - 1) * (n - 1) * 2);
    int f = 0;
    for (int layer = 0; layer < 2; ++layer)
        for (int j = 0; j + 1 < n; ++j)
            for (int i = 0; i + 1 < n; ++i) {
                const DWORD a = layer * n * n + j * n + i, b = a + 1, d = a + n, c = d + 1;
                m.faces[f++].setVerts(a, b, c);
                m.faces[f++].setVerts(a, c, d);
            }
    // Both caches are filled on purpose before any modifier runs, so a test can tell whether
    // draping leaves stale ones behind.
    m.getBoundingBox();
    m.buildNormals();
    return tri;
}

// An object-space modifier that changes nothing.
class Untouched : public OSModifier {
  public:
    // With both masks empty and no work done, the only effect of adding this modifier is that a
    // derived object stands between the node and its base object.
    ChannelMask ChannelsUsed() override { return 0; }
    ChannelMask ChannelsChanged() override { return 0; }
    Class_ID InputType() override { return triObjectClassID; }
    void ModifyObject(TimeValue, ModContext&, ObjectState*, INode*) override {}
};

// Each test starts with a hill node and a box node that carries the modifier, both with untouched
// transforms and with no node picked. The members are public because the parameter tables'
// functions reach into the fixture.
class ConformTest : public SceneTest {
  public:
    void SetUp() override {
        SceneTest::SetUp();
        land = new LandObject;
        MakeHill(land);
        landNode = TheScene().CreateObjectNode(land, u"Orvelt_01");
        box = FlatBox();
        node = TheScene().CreateObjectNode(box, u"Box");
        mod = new Kestrum;
        // Pick writes through this block, so a modifier made without one must end the setup here.
        ASSERT_NE(mod->pblock, nullptr);
        ASSERT_TRUE(GetCOREInterface()->AddModifier(*node, *mod));
    }
    void Pick(INode* n) { mod->pblock->SetValue(kLandObject, 0, n); }
    // Evaluates the node's whole pipeline and returns a copy of the vertices, so a result stays
    // comparable after the next evaluation. If the outcome is not a triangle mesh the list is
    // empty, which is why callers check the size before indexing.
    std::vector<Point3> Draped(TimeValue t = 0) {
        auto* tri = dynamic_cast<TriObject*>(node->EvalWorldState(t).obj);
        return tri ? tri->GetMesh().verts : std::vector<Point3>();
    }
    // A reference to the base object's own vertices: it shows what a test writes into the box and
    // must never show draped heights.
    const std::vector<Point3>& Input() { return box->GetMesh().verts; }
    // Every draped vertex keeps its world x and y, and in the land object's frame
    // it lies on the terrain (the plane z = 0 outside it).
    void ExpectOnTerrain(const std::vector<Point3>& out, float tol) {
        // Points are multiplied from the left, so a vertex reaches the land's frame by its node's
        // transform first and the inverse of the land node's second.
        const Matrix3 modTM = node->GetObjectTM(0), landInv = Inverse(landNode->GetObjectTM(0));
        ASSERT_EQ(out.size(), Input().size());
        for (size_t i = 0; i < out.size(); ++i) {
            const Point3 before = Input()[i] * modTM, after = out[i] * modTM;
            EXPECT_NEAR(after.x, before.x, tol) << i;
            EXPECT_NEAR(after.y, before.y, tol) << i;
            // The height is looked up at the draped point's place in the land's frame. If the land
            // were turned and the lookup used world x and y, this would find a different height.
            const Point3 l = after * landInv;
            EXPECT_NEAR(l.z, land->HeightAt(l), tol) << i;
        }
    }

    LandObject* land = nullptr;
    INode* landNode = nullptr;
    TriObject* box = nullptr;
    INode* node = nullptr;
    Kestrum* mod = nullptr;
};

TEST_F(ConformTest, DrapedVerticesSitExactlyOnTheHeightsAndTheBoxFollows) {
    Pick(landNode);
    const std::vector<Point3> out = Draped();
    ASSERT_EQ(out.size(), Input().size());
    float top = -kInf;
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].x, Input()[i].x);
        EXPECT_EQ(out[i].y, Input()[i].y);
        EXPECT_EQ(out[i].z, land->HeightAt(out[i])) << i;
        top = std::max(top, out[i].z);
    }
    // The vertex nearest the peak, (46.2, 45.6), lies at about 28.8, so a result above 20 proves
    // that the hill was sampled and not just the plane.
    EXPECT_GT(top, 20.0f);
    EXPECT_EQ(out.back().z, 0.0f); // beyond the terrain: the land object's plane
    // The caches the box's mesh had before follow the new heights.
    Mesh& m = static_cast<TriObject*>(node->EvalWorldState(0).obj)->GetMesh();
    // Moved vertices make the old normals wrong, so they must be dropped. The bounding box must
    // span the new heights: its top is the highest draped vertex, and its bottom of 0 comes from
    // the vertex outside the terrain, as the hill is above 0 everywhere.
    EXPECT_FALSE(m.normalsBuilt());
    EXPECT_EQ(m.getBoundingBox().pmax.z, top);
    EXPECT_EQ(m.getBoundingBox().pmin.z, 0.0f);
    // The base object is the user's: untouched.
    EXPECT_EQ(Input().front().z, 0.0f);
}

// The function runs after SetUp and may change the scene before it names a node.
struct PassCase {
    const char* name;
    std::function<INode*(ConformTest&)> pick; // the node to pick (null: none)
};

class PassThroughTest : public ConformTest, public ::testing::WithParamInterface<PassCase> {};

// The object comes out as it went in and its validity is not touched.
TEST_P(PassThroughTest, LeavesTheObjectAsItCame) {
    // A null result leaves the block as the case left it, which is either never set or holding
    // what remains of a deleted node.
    if (INode* n = GetParam().pick(*this)) Pick(n);
    // Setup and picking may have logged calls of their own; only those of the evaluation are to be
    // counted.
    CallLog::Clear();
    EXPECT_EQ(Draped(), Input());
    EXPECT_EQ(CallLog::Count("UpdateValidity"), 0);
    // The modifier did run as the single step, so the unchanged object is its own decision and not
    // the result of the pipeline skipping it.
    ASSERT_EQ(node->LastPipelineSteps().size(), 1u);
    EXPECT_TRUE(node->LastPipelineSteps()[0].applied);
}

INSTANTIATE_TEST_SUITE_P(
    Conform, PassThroughTest,
    ::testing::Values(PassCase{"NothingPicked", [](ConformTest&) -> INode* { return nullptr; }},
                      PassCase{"ABoxPicked",
                               [](ConformTest&) {
                                   // A plain mesh of one vertex and no faces: a valid node, but
                                   // not one with a land object.
                                   return AddTriObjectNode({{0, 0, 0}}, {});
                               }},
                      PassCase{"ALandNodeCarryingItsOwnModifier",
                               [](ConformTest& t) {
                                   // Its object reference becomes a derived object over the land
                                   // object.
                                   GetCOREInterface()->AddModifier(*t.landNode, *new Untouched);
                                   return t.landNode;
                               }},
                      PassCase{"ADeletedLandNode",
                               [](ConformTest& t) {
                                   // The node is picked while it still exists and deleted
                                   // afterwards. Returning null keeps the test from picking the
                                   // dead pointer again.
                                   INode* n = t.landNode;
                                   t.Pick(n);
                                   TheScene().DeleteNode(n);
                                   return static_cast<INode*>(nullptr);
                               }}),
    [](const ::testing::TestParamInfo<PassCase>& i) { return i.param.name; });

// landTM places the terrain's node and modTM the node that carries the modifier.
struct FrameCase {
    const char* name;
    Matrix3 landTM, modTM;
};

class FrameTest : public ConformTest, public ::testing::WithParamInterface<FrameCase> {};

// Heights are looked up in the land object's frame; each vertex goes to world space
// and back, and only its world z changes.
TEST_P(FrameTest, VerticesKeepTheirWorldXYAndLieOnTheTerrain) {
    landNode->SetObjectTM(GetParam().landTM);
    node->SetObjectTM(GetParam().modTM);
    Pick(landNode);
    // The trip through two transforms and back rounds, so exact equality cannot be asked for here.
    ExpectOnTerrain(Draped(), 1e-3f);
}

// Scales first, then turns about z, then moves, so the move is in world units and is not affected
// by the scale.
Matrix3 Turned(float angle, Point3 move, Point3 scale = Point3(1, 1, 1)) {
    Matrix3 m = ScaleMatrix(scale);
    m.RotateZ(angle);
    m.Translate(move);
    return m;
}

// Each frame is first varied alone, so a failure tells which transform is mishandled. In the case
// with both, a land height of 20 is halved by the scale and lowered by 6, which puts the vertex at
// world z 4.
INSTANTIATE_TEST_SUITE_P(
    Conform, FrameTest,
    ::testing::Values(FrameCase{"Identity", Matrix3(), Matrix3()},
                      FrameCase{"LandTurnedAboutZ", Turned(0.7f, {60, -20, 4}), Matrix3()},
                      FrameCase{"ModifiedNodeTurnedAndScaled", Matrix3(),
                                Turned(-0.4f, {5.0f, 8.0f, 3.0f}, {1.5f, 0.5f, 2.0f})},
                      FrameCase{"ModifiedNodeTilted", Matrix3(),
                                [] {
                                    // With a tilt about x, the node's own z is no longer the
                                    // world's vertical. A modifier that only replaced the local z
                                    // would shift the vertices in world y, so this case requires
                                    // the way through world space.
                                    Matrix3 m;
                                    m.RotateX(0.3f);
                                    m.Translate(Point3(2, 3, 1));
                                    return m;
                                }()},
                      FrameCase{"Both", Turned(-1.1f, {80.0f, 30.0f, -6.0f}, {2.0f, 2.0f, 0.5f}),
                                Turned(0.25f, {-3.0f, 4.0f, 2.0f}, {1.2f, 1.2f, 1.2f})}),
    [](const ::testing::TestParamInfo<FrameCase>& i) { return i.param.name; });

TEST_F(ConformTest, ALandNodeMovedUpLiftsEveryVertexByThatMuch) {
    Pick(landNode);
    const std::vector<Point3> atZero = Draped();
    landNode->SetObjectTM(Translation(0, 0, 10));
    // Evaluated at the same time as before and with the box node untouched, so a result kept from
    // the first run must not be reused once the land node has moved.
    const std::vector<Point3> lifted = Draped();
    ASSERT_EQ(lifted.size(), atZero.size());
    for (size_t i = 0; i < lifted.size(); ++i)
        EXPECT_EQ(lifted[i].z, atZero[i].z + 10.0f) << i;
}

// With no mesh the land object still defines a plane, z = 0 in its own frame. Moving its node to
// -7 takes that plane along, and turning it about z leaves the plane level.
TEST_F(ConformTest, ALandObjectNeverGeneratedTakesEveryVertexToItsPlane) {
    auto* empty = new LandObject;
    INode* emptyNode = TheScene().CreateObjectNode(empty);
    Pick(emptyNode);
    for (const Point3& p : Draped())
        EXPECT_EQ(p.z, 0.0f);
    emptyNode->SetObjectTM(Turned(0.5f, {0, 0, -7}));
    for (const Point3& p : Draped())
        EXPECT_NEAR(p.z, -7.0f, 1e-5f);
}

TEST_F(ConformTest, NonFiniteVerticesAndTransformsLeaveVerticesAsTheyWere) {
    Mesh& in = box->GetMesh();
    // One NaN and both infinities, each in a different coordinate, written into the base mesh
    // before the first evaluation.
    in.verts[0].z = kNaN;
    in.verts[1].x = kInf;
    in.verts[2].y = -kInf;
    Pick(landNode);
    std::vector<Point3> out = Draped();
    // NaN is not equal to itself, so this needs isnan and not a comparison.
    EXPECT_TRUE(std::isnan(out[0].z));
    EXPECT_EQ(out[1].x, kInf);
    EXPECT_EQ(out[2].y, -kInf);
    // Vertex 3 is finite and must still be draped; one bad vertex does not stop the rest.
    EXPECT_EQ(out[3].z, land->HeightAt(out[3]));
    // A modified node flattened to a plane cannot take vertices back: they stay.
    node->SetObjectTM(ScaleMatrix(Point3(1, 1, 0)));
    // A zero z scale has no inverse, so no world position can be carried back into the node's
    // frame. The loop starts at 3 because vertex 0 holds the NaN and would fail the comparison
    // even if unchanged.
    out = Draped();
    for (size_t i = 3; i < out.size(); ++i)
        EXPECT_EQ(out[i], Input()[i]) << i;
}

// Calls the modifier directly, outside any pipeline, with a null node. The vertices then count as
// world positions, while the land node's own transform still applies.
TEST_F(ConformTest, WithoutANodeTheVerticesAreTakenAsWorldPositions) {
    Pick(landNode);
    landNode->SetObjectTM(Translation(0, 0, 10));
    TriObject* tri = CreateNewTriObject();
    // Works on a copy, because ModifyObject changes the mesh it is given and the box must keep the
    // original positions for the comparison.
    tri->GetMesh() = box->GetMesh();
    ObjectState os(tri);
    ModContext mc;
    mod->ModifyObject(0, mc, &os, nullptr);
    // Vertex 7 is the second of the second row in the lower layer, at (38.1, 36.3), well within
    // the hill.
    EXPECT_EQ(tri->GetMesh().verts[7].z, land->HeightAt(Input()[7]) + 10.0f);
    // No node holds this object, so the test has to delete it.
    tri->DeleteThis();
}

// The local validity is the single asked time when the rollout is closed and empty while it is
// open. The empty interval is what forces a fresh evaluation on each request, so edits in the
// rollout show at once.
TEST_F(ConformTest, IsValidAtNoTimeWhileItsRolloutIsOpen) {
    Pick(landNode);
    IObjParam* ip = GetIObjParam();
    ip->SetTime(160);
    EXPECT_EQ(mod->LocalValidity(160), Interval(160, 160));
    CallLog::Clear();
    mod->BeginEditParams(ip, 0, nullptr);
    EXPECT_TRUE(mod->TestAFlag(kConformEditFlag));
    for (TimeValue t : {0, 160, -5})
        EXPECT_TRUE(mod->LocalValidity(t).Empty()) << t;
    // While editing the node evaluates anew whenever it is asked.
    Draped();
    Draped();
    // Four updates for two evaluations at the same time: the second ran the modifier again instead
    // of using a kept state.
    EXPECT_EQ(CallLog::Count("UpdateValidity"), 4);
    mod->EndEditParams(ip, 0, nullptr);
    EXPECT_FALSE(mod->TestAFlag(kConformEditFlag));
    EXPECT_EQ(mod->LocalValidity(7), Interval(7, 7));
    // The log was cleared just before the rollout opened, so these are the messages of opening,
    // evaluating and closing. Their order is part of the check, and evaluating must add none.
    std::vector<std::string> calls;
    for (const LoggedCall& c : CallLog::Entries("NotifyDependents"))
        calls.push_back(c.text);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "msg=0x90 part=0x800037FF", "msg=0xF2 part=0x800037FF",
                         "msg=0xA0 part=0x800037FF", "msg=0xF3 part=0x800037FF"}));
    // Closed again, the state is kept for its one time.
    Draped();
    // The evaluation before this line may still do work, since the last state came from the
    // editing phase. Only the one after it must be answered from the kept state.
    CallLog::Clear();
    Draped();
    EXPECT_EQ(CallLog::Count("UpdateValidity"), 0);
}

TEST_F(ConformTest, AnswersItsIdentityReferencesAndBlock) {
    MSTR name;
    mod->GetClassName(name);
    EXPECT_EQ(name, u"Orvelt");
    EXPECT_EQ(MSTR(mod->GetObjectName()), u"Orvelt");
    EXPECT_EQ(mod->ClassID(), Class_ID(0x14292E5E, 0x16395A25));
    EXPECT_EQ(mod->SuperClassID(), 0x820u);
    EXPECT_EQ(mod->InputType(), triObjectClassID);
    EXPECT_EQ(mod->ChannelsUsed(), 0x23FFu);
    EXPECT_EQ(mod->ChannelsChanged(), 0x23FFu);
    EXPECT_FALSE(mod->ChangeTopology());
    EXPECT_EQ(mod->GetCreateMouseCallBack(), nullptr);
    EXPECT_EQ(mod->Display(0, node, nullptr, 0, nullptr), 0);
    EXPECT_EQ(mod->NumSubs(), 1);
    EXPECT_EQ(mod->NumRefs(), 1);
    EXPECT_EQ(mod->NumParamBlocks(), 1);
    // The name does not depend on the index; even 5, beyond the single sub-animatable, gets the
    // same answer, while SubAnim itself returns null past 0.
    for (int i : {0, 5})
        EXPECT_EQ(mod->SubAnimName(i), u"Params");
    EXPECT_EQ(mod->SubAnim(0), mod->pblock);
    EXPECT_EQ(mod->SubAnim(1), nullptr);
    EXPECT_EQ(mod->GetParamBlock(1), nullptr);
    EXPECT_EQ(mod->GetParamBlockByID(0), mod->pblock);
    EXPECT_EQ(mod->GetParamBlockByID(1), nullptr);
    EXPECT_EQ(mod->GetReference(1), nullptr);
    IParamBlock2* pb = mod->pblock;
    // Setting a reference other than 0 must be ignored, or the block would be lost here.
    mod->SetReference(1, nullptr);
    EXPECT_EQ(mod->pblock, pb);
    PartID part = PART_ALL;
    EXPECT_EQ(mod->NotifyRefChanged(FOREVER, pb, part, REFMSG_CHANGE, TRUE), REF_SUCCEED);

    // The block: id 0 "parameters", flags 6, reference 0, one rollout of dialog 124
    // titled with string 5, and the pick-node button 1016 of "Land_Object".
    const ParamBlockDesc2& d = kestrumParamBlockDesc;
    // The descriptor reports its own construction errors as text, so a bad table shows its reason
    // in the test output.
    EXPECT_TRUE(d.Error().empty()) << d.Error();
    EXPECT_EQ(pb->GetDesc(), &d);
    EXPECT_EQ(d.cd, GetKestrumDesc());
    EXPECT_EQ(d.ID, 0);
    EXPECT_EQ(d.int_name, u"parameters");
    EXPECT_EQ(d.local_name, 0);
    EXPECT_EQ(d.flags, 6);
    EXPECT_EQ(d.refno, 0);
    // The size is asserted because the next lines index the first rollout; the parameter count
    // below is asserted for the same reason.
    ASSERT_EQ(d.rollouts.size(), 1u);
    EXPECT_EQ(d.rollouts[0].dialogId, 124);
    EXPECT_EQ(d.rollouts[0].titleId, 5);
    EXPECT_EQ(d.rollouts[0].proc, nullptr);
    ASSERT_EQ(d.Count(), 1);
    const ParamDef& p = d.params[0];
    EXPECT_EQ(p.id, 0);
    EXPECT_EQ(p.internalName, u"Land_Object");
    EXPECT_EQ(p.type, 17);
    EXPECT_EQ(p.flags, 0);
    EXPECT_EQ(p.displayName, 0);
    EXPECT_EQ(p.ui.controlType, 7);
    EXPECT_EQ(p.ui.ctrlIds, std::vector<int>{1016});
    // SetUp picks nothing, so a fresh block must hold no node.
    EXPECT_EQ(pb->GetINode(kLandObject), nullptr);
}

// The block is copied but the node is only referred to: both modifiers point to the one land node
// in the scene. Sharing the block instead would make a new pick in one change the other.
TEST_F(ConformTest, AClonePicksTheSameNodeThroughABlockOfItsOwn) {
    Pick(landNode);
    RemapDir* remap = NewRemapDir();
    CallLog::Clear();
    auto* clone = dynamic_cast<Kestrum*>(remap->CloneRef(mod));
    remap->DeleteThis();
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone->pblock, nullptr);
    EXPECT_NE(clone->pblock, mod->pblock);
    EXPECT_EQ(clone->pblock->GetINode(kLandObject), landNode);
    // The last entry must name the modifier first and its clone second, which is the direction of
    // the copy.
    EXPECT_EQ(CallLog::Entries("BaseClone").back().text,
              CallLog::AddressText(mod) + " -> " + CallLog::AddressText(clone));
    // The clone was never added to a node, so nothing else will release it.
    clone->DeleteThis();
}

TEST_F(ConformTest, ASavedSceneComesBackWithTheModifierAndItsPick) {
    Pick(landNode);
    node->SetObjectTM(Turned(0.3f, {1, 2, 3}));
    const std::vector<Point3> before = Draped();
    // Saving and loading go through this directory, so the classes of both the land object and the
    // modifier are entered before either call.
    ClassDirectory classes;
    classes.Add(GetLandObjectDesc());
    classes.Add(GetKestrumDesc());
    ChunkSaveStream saved;
    std::string error;
    ASSERT_TRUE(SaveScene(TheScene(), classes, &saved, error)) << error;
    // Clearing the scene makes the fixture's pointers stale. That is why node is looked up again
    // by name below and land, box and mod are not used after this point.
    GetCOREInterface()->Reset();

    ASSERT_TRUE(LoadScene(saved.Data(), TheScene(), classes, error)) << error;
    node = TheScene().GetINodeByName(u"Box");
    ASSERT_NE(node, nullptr);
    // The modifier hangs in the node's world-space derived object, as its first entry.
    ASSERT_NE(node->GetWSMDerivedObject(), nullptr);
    auto* loaded = dynamic_cast<Kestrum*>(node->GetWSMDerivedObject()->GetModifier(0));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->pblock, nullptr);
    EXPECT_EQ(loaded->pblock->GetINode(kLandObject), TheScene().GetINodeByName(u"Orvelt_01"));
    // The comparison is exact, so terrain, transform, vertices and pick must all come back without
    // loss.
    EXPECT_EQ(Draped(), before);
}

} // namespace
