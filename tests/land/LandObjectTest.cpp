// The land object: identity and defaults, references, conversions, cloning,
// validity, "Generate Surface" through the "Parameters" rollout's dialog procedure,
// re-mapping, and its scene chunk with damaged chunks and failing streams.
#include "land/LandObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "RecordedRollouts.h"
#include "engine/EngineFixtures.h"
#include "engine/Mapping.h"
#include "engine/TerrainBuilder.h"
#include "land/LandObjectClassDesc.h"
#include "land/LandParamBlock.h"
#include "land/SplineObjectDlgProc.h"
#include "platform/base/CallLog.h"
#include "platform/base/ChunkStream.h"

namespace {

using namespace enginetest;

// Equality is exact, with no tolerance, so both meshes must come from the same steps on the same
// input. Normals are left out, which is why a test that cares about them asks normalsBuilt()
// separately.
bool SameMesh(const Mesh& a, const Mesh& b) {
    return a.numVerts == b.numVerts && a.numFaces == b.numFaces && a.verts == b.verts &&
           a.faces == b.faces && a.maps == b.maps;
}

// Sends the rollout's button click straight to the dialog procedure, without a window. The low
// word of wParam is the control and the high word the notification code. It acts on whatever
// object SetThing or BeginEditParams last gave the procedure, so a caller must set the target
// first. The time t reaches the redraw: a press with 7 is logged as "t=7 flags=8".
void PressGenerateSurface(TimeValue t = 0) {
    GetSplineObjectDlgProc()->DlgProc(t, nullptr, nullptr, WM_COMMAND,
                                      MAKEWPARAM(kCtlGenerateSurface, BN_CLICKED), 0);
}

// The tests never delete `land`, which its scene node holds; objects they make without a node (a
// clone, a loose object, a loaded one) are ended with DeleteThis.
class LandObjectTest : public SceneTest {
  protected:
    // A land object held by a node, with two sloped height lines in its Splines
    // list and few heightfield levels.
    void SetUp() override {
        SceneTest::SetUp();
        land = new LandObject;
        node = TheScene().CreateObjectNode(land);
        low = AddPolylineNode({{0, 0, 0}, {100, 0, 0}, {100, 10, 2}}, false, Matrix3(), "Low");
        high = AddPolylineNode({{0, 100, 20}, {100, 100, 25}}, false, Matrix3(), "High");
        SetNodeList(land->pblock, kSplineNode, {low, high});
        // Five levels instead of the default ten keep each build small. DirectBuild reads the same
        // block, so both builds use this value.
        land->pblock->SetValue(kInterations, 0, 5);
    }
    // Builds through the rollout's procedure, pointed at the object as when its
    // rollouts open.
    void Generate() {
        // The procedure is one shared instance that keeps its last target, so it has to be pointed
        // at this test's object before the press.
        GetSplineObjectDlgProc()->SetThing(land);
        PressGenerateSurface();
    }
    // The road of "Generate Surface" run directly on the engine with transform tm.
    Mesh DirectBuild(const Matrix3& tm) {
        // Gives the expected mesh for the equality tests. The calls follow the order of the first
        // five step names in LastBuild(), and they have to change together with the object's own
        // build. It reads land's block even when the result is compared with another object, so
        // that object's block must hold the same values.
        Mesh m;
        PolyShape outline;
        TerrainBuilder builder;
        EXPECT_TRUE(builder.BuildSurface(land->pblock));
        builder.CollectInserts(land->pblock);
        builder.BuildFinalMesh(m, tm);
        ApplyMapping(m, land->pblock, tm, outline);
        m.buildNormals();
        return m;
    }
    // The check is EXPECT and not ASSERT because a Google Test ASSERT can only be used in a
    // function that returns void.
    std::vector<BYTE> Saved() {
        ChunkSaveStream s;
        EXPECT_EQ(land->Save(&s), IO_OK);
        return s.Data();
    }

    LandObject* land = nullptr;
    INode* node = nullptr;
    INode* low = nullptr;
    INode* high = nullptr;
};

TEST_F(LandObjectTest, NewObjectAnswersItsIdentityReferencesAndDefaults) {
    EXPECT_EQ(land->iconSize, 100.0f);
    ASSERT_NE(land->pblock, nullptr);
    EXPECT_EQ(land->pblock->GetDesc(), &landParamBlockDesc);
    EXPECT_EQ(land->pblock->GetFloat(kDummySize), 100.0f);
    EXPECT_EQ(land->ClassID(), kLandObjectClassID);
    EXPECT_EQ(land->SuperClassID(), GEOMOBJECT_CLASS_ID);
    MSTR name;
    land->GetClassName(name);
    EXPECT_EQ(name, u"Orvelt");
    EXPECT_EQ(MSTR(land->GetObjectName()), u"Orvelt");
    // rfind with start 0 finds the text at the very beginning or not at all, so this tests the
    // prefix and leaves the rest of the node's name open.
    EXPECT_EQ(MStrToUtf8(node->GetName()).rfind("Orvelt_", 0), 0u) << MStrToUtf8(node->GetName());
    // One reference, one sub-animatable, one block, whatever the index.
    EXPECT_EQ(land->NumRefs(), 1);
    EXPECT_EQ(land->NumSubs(), 1);
    EXPECT_EQ(land->NumParamBlocks(), 1);
    for (int i : {0, 1, 5}) {
        EXPECT_EQ(land->GetReference(i), land->pblock);
        EXPECT_EQ(land->SubAnim(i), land->pblock);
        EXPECT_EQ(land->SubAnimName(i), u"Orvelt");
        EXPECT_EQ(land->GetParamBlock(i), land->pblock);
    }
    // Unlike the lookups by index above, the lookup by ID is strict: ID 0 gives the block and ID 1
    // gives null.
    EXPECT_EQ(land->GetParamBlockByID(0), land->pblock);
    EXPECT_EQ(land->GetParamBlockByID(1), nullptr);
    EXPECT_EQ(land->Eval(0).obj, land);
    EXPECT_TRUE(land->IsMappable());
    EXPECT_EQ(land->NumMapChannels(), 100);
    EXPECT_EQ(land->NumMapsUsed(), 1);
    EXPECT_EQ(land->PreferredCollapseType(), triObjectClassID);
    // The counts start at -1 so that the zeros below prove that PolygonCount wrote them.
    int faces = -1, verts = -1;
    EXPECT_TRUE(land->PolygonCount(0, faces, verts));
    EXPECT_EQ(faces, 0);
    EXPECT_EQ(verts, 0);
    EXPECT_EQ(land->HeightAt(Point3(50, 50, 0)), 0.0f);
    EXPECT_NE(land->GetInterface(LAND_TERRAIN_INTERFACE), nullptr);
    // The neighbouring ID must give null, which shows that the ID is compared and not simply
    // accepted.
    EXPECT_EQ(land->GetInterface(LAND_TERRAIN_INTERFACE + 1), nullptr);
    PartID part = PART_ALL;
    EXPECT_EQ(land->NotifyRefChanged(FOREVER, land->pblock, part, REFMSG_CHANGE, TRUE),
              REF_SUCCEED);
}

TEST_F(LandObjectTest, ConvertsToTriangleMapAndPolygonObjectsOnly) {
    Generate();
    // Stops here when nothing was built, because the loop below reads and writes vertex 0.
    ASSERT_GT(land->mesh.numFaces, 0);
    struct Case {
        Class_ID id;
        bool converts;
    };
    // The land object's own class ID is among the refused ones: asking for it gives null, not the
    // object itself.
    const Case cases[] = {{triObjectClassID, true},    {mapObjectClassID, true},
                          {polyObjectClassID, true},   {kLandObjectClassID, false},
                          {splineShapeClassID, false}, {genericShapeClassID, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.PartA());
        EXPECT_EQ(land->CanConvertToType(c.id) != 0, c.converts);
        // A successful conversion returns a new object that belongs to the caller, hence the
        // DeleteThis at the end of the loop.
        Object* o = land->ConvertToType(0, c.id);
        EXPECT_EQ(o != nullptr, c.converts);
        if (!o) continue;
        EXPECT_NE(o, land);
        // The triangle and the map class both arrive in this branch as a TriObject. The polygon
        // class must not, and its mesh has another layout, so below only its face and vertex
        // counts are compared.
        if (auto* tri = dynamic_cast<TriObject*>(o)) {
            EXPECT_EQ(c.id == polyObjectClassID, false);
            EXPECT_TRUE(SameMesh(tri->GetMesh(), land->mesh));
            // A copy: changing it leaves the land object's mesh alone.
            const Point3 before = land->mesh.verts[0];
            // A point far outside the 100-unit terrain, so a shared mesh would show the change at
            // once.
            tri->GetMesh().verts[0] = Point3(1e6f, 0.0f, 0.0f);
            EXPECT_EQ(land->mesh.verts[0], before);
        } else {
            auto* poly = dynamic_cast<PolyObject*>(o);
            ASSERT_NE(poly, nullptr);
            EXPECT_EQ(poly->GetMesh().numf, land->mesh.numFaces);
            EXPECT_EQ(poly->GetMesh().numv, land->mesh.numVerts);
        }
        o->DeleteThis();
    }
}

TEST_F(LandObjectTest, CloneHasTheSameBlockAndNoTerrain) {
    Generate();
    // Slots 7 and 3 get values that differ from the defaults (30 instead of 45, a node instead of
    // null), so a clone that merely has a fresh default block fails the comparison. They are set
    // after the build, so land's own mesh does not reflect them.
    land->pblock->SetValue(kSlopeUp, 0, 30.0f, 7);
    land->pblock->SetValue(kPlatformNode, 0, high, 3);
    CallLog::Clear();
    RemapDir* remap = NewRemapDir();
    auto* clone = dynamic_cast<LandObject*>(remap->CloneRef(land));
    remap->DeleteThis();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->ClassID(), kLandObjectClassID);
    ASSERT_NE(clone->pblock, nullptr);
    EXPECT_NE(clone->pblock, land->pblock);
    for (const ParamDef& d : landParamBlockDesc.params) {
        // Tables are compared in all their slots; a single value is read at index 0.
        const int n = IsTabType(d.type) ? kListSlots : 1;
        for (int i = 0; i < n; ++i) {
            const int base = BaseType(d.type);
            if (base == TYPE_INODE) {
                // Nodes are compared by pointer: the clone's block must refer to the same scene
                // nodes, not to copies of them.
                EXPECT_EQ(clone->pblock->GetINode(d.id, 0, i), land->pblock->GetINode(d.id, 0, i));
            } else if (base == TYPE_INT) {
                EXPECT_EQ(clone->pblock->GetInt(d.id, 0, i), land->pblock->GetInt(d.id, 0, i));
            } else {
                EXPECT_EQ(clone->pblock->GetFloat(d.id, 0, i), land->pblock->GetFloat(d.id, 0, i));
            }
        }
    }
    EXPECT_EQ(clone->mesh.numFaces, 0);
    EXPECT_EQ(clone->outline.numLines, 0);
    EXPECT_EQ(clone->HeightAt(Point3(50, 50, 0)), 0.0f);
    const std::string baseClone = CallLog::AddressText(land) + " -> " + CallLog::AddressText(clone);
    bool ran = false;
    // One entry with exactly this pair of addresses is enough, wherever it stands in the log.
    for (const LoggedCall& c : CallLog::Entries("BaseClone"))
        ran |= c.text == baseClone;
    EXPECT_TRUE(ran);
    // "Generate Surface" on the clone builds it the same terrain.
    GetSplineObjectDlgProc()->SetThing(clone);
    PressGenerateSurface();
    // The comparison is with a new direct build and not with land->mesh, which dates from before
    // the slope and the platform were set. The clone has no node, so the transform is the
    // identity.
    EXPECT_TRUE(SameMesh(clone->mesh, DirectBuild(Matrix3())));
    clone->DeleteThis();
}

TEST_F(LandObjectTest, ValidityCopiesTheIconSize) {
    land->pblock->SetValue(kDummySize, 0, 25.0f);
    // Writing the parameter does not touch iconSize, which stays at 100. The ObjectValidity call
    // is what copies the 25, so that query has a side effect the object relies on.
    EXPECT_EQ(land->iconSize, 100.0f);
    EXPECT_EQ(land->ObjectValidity(0), FOREVER);
    EXPECT_EQ(land->iconSize, 25.0f);
}

TEST_F(LandObjectTest, GenerateSurfaceBuildsInTheNodesFrameThenNotifiesAndRedraws) {
    // With a transform other than the identity, a build that ignored the node would give a
    // different mesh.
    const Matrix3 tm = Translation(10, -5, 3);
    node->SetObjectTM(tm);
    // Cleared after the transform is set, so that the entries read below come from the build
    // alone.
    CallLog::Clear();
    Generate();
    ASSERT_GT(land->mesh.numFaces, 0);
    EXPECT_TRUE(SameMesh(land->mesh, DirectBuild(tm)));
    EXPECT_TRUE(land->mesh.normalsBuilt());
    // The height query answers over the built mesh.
    const Point3 v = land->mesh.verts[land->mesh.faces[0].v[0]];
    EXPECT_NEAR(land->HeightAt(v), v.z, 1e-3f);
    // The node-handle request, then the change to the dependents; one redraw.
    std::vector<std::string> notified;
    // Keeps two kinds of messages and drops the rest, so other notifications may come in between.
    // What counts is that the first kept entry is the request and the last one the change.
    for (const LoggedCall& c : CallLog::Entries("NotifyDependents"))
        if (c.text.rfind("msg=0x220", 0) == 0 || c.text == "msg=0x50 part=0x800037FF")
            notified.push_back(c.text);
    ASSERT_GE(notified.size(), 2u);
    EXPECT_EQ(notified.front().rfind("msg=0x220", 0), 0u);
    EXPECT_EQ(notified.back(), "msg=0x50 part=0x800037FF");
    EXPECT_EQ(CallLog::Entries("RedrawViews").at(0).text, "t=0 flags=8");
    EXPECT_TRUE(node->TakeRedrawNeed());
    const TerrainBuildReport& r = land->LastBuild();
    EXPECT_TRUE(r.ran && r.built);
    std::vector<std::string> steps;
    // Only the names and their order are compared, since the times differ from run to run.
    // ReleaseArrays and HeightQuery::Build come after the five steps that DirectBuild repeats.
    for (const auto& [name, seconds] : r.stepSeconds)
        steps.push_back(name);
    EXPECT_EQ(steps, (std::vector<std::string>{"BuildSurface", "CollectInserts", "BuildFinalMesh",
                                               "ApplyMapping", "buildNormals", "ReleaseArrays",
                                               "HeightQuery::Build"}));
}

TEST_F(LandObjectTest, WithoutANodeTheBuildUsesTheIdentity) {
    auto* loose = new LandObject;
    // The loose object has its own block, so the list and the level count of the fixture are
    // repeated here; otherwise DirectBuild, which reads land's block, would give another mesh.
    SetNodeList(loose->pblock, kSplineNode, {low, high});
    loose->pblock->SetValue(kInterations, 0, 5);
    GetSplineObjectDlgProc()->SetThing(loose);
    PressGenerateSurface();
    EXPECT_TRUE(SameMesh(loose->mesh, DirectBuild(Matrix3())));
    loose->DeleteThis();
}

TEST_F(LandObjectTest, AnEmptySplinesListKeepsTheTerrainAndStillRedraws) {
    Generate();
    const Mesh built = land->mesh;
    // Nulls go into the two slots that the fixture filled, which leaves the build no height line
    // to work from.
    SetNodeList(land->pblock, kSplineNode, {nullptr, nullptr});
    CallLog::Clear();
    // A time other than 0 shows that the redraw uses the time passed to the procedure.
    PressGenerateSurface(7);
    EXPECT_TRUE(SameMesh(land->mesh, built));
    EXPECT_NE(land->HeightAt(built.verts[0]), 0.0f);
    // The failed build is reported here, while the mesh and the height query above still answer
    // with the earlier terrain.
    EXPECT_FALSE(land->LastBuild().built);
    EXPECT_EQ(CallLog::Entries("RedrawViews").at(0).text, "t=7 flags=8");
    EXPECT_GE(CallLog::Count("NotifyDependents"), 2);
}

TEST_F(LandObjectTest, TheParametersProcedureFollowsTheOpenRollouts) {
    RecordedRollouts recorded;
    CallLog::Clear();
    land->BeginEditParams(GetIObjParam(), 0, nullptr);
    EXPECT_EQ(GetSplineObjectDlgProc()->landObject, land);
    EXPECT_EQ(CallLog::Entries("BeginEditParams").at(0).text, "Orvelt");
    land->EndEditParams(GetIObjParam(), 0, nullptr);
    EXPECT_EQ(CallLog::Count("EndEditParams"), 1);
    // It keeps its object until the next opening; a target that is no land object
    // points it at nothing, and the button then does nothing.
    EXPECT_EQ(GetSplineObjectDlgProc()->landObject, land);
    GetSplineObjectDlgProc()->SetThing(land->pblock);
    EXPECT_EQ(GetSplineObjectDlgProc()->landObject, nullptr);
    CallLog::Clear();
    PressGenerateSurface();
    EXPECT_EQ(CallLog::Count("RedrawViews"), 0);
    // With no object set, an unrelated message must still be answered with 0.
    EXPECT_EQ(GetSplineObjectDlgProc()->DlgProc(0, nullptr, nullptr, WM_DESTROY, 0, 0), 0);
}

TEST_F(LandObjectTest, ReapplyMappingUsesTheSelectedNodesTransform) {
    Generate();
    // ReapplyMapping changes the mesh in place, so both cases start from this copy of the freshly
    // built mesh.
    const Mesh built = land->mesh;
    // No selected node shows the object: the identity.
    land->ReapplyMapping(0);
    Mesh expected = built;
    PolyShape outline;
    ApplyMapping(expected, land->pblock, Matrix3(), outline);
    EXPECT_TRUE(SameMesh(land->mesh, expected));
    // A selected node: its transform.
    land->mesh = built;
    // The node moves only after the build. The vertices therefore stay as they were, and just the
    // mapping may follow the new transform.
    node->SetObjectTM(Translation(3, 4, 0));
    node->SetSelected(true);
    land->ReapplyMapping(0);
    expected = built;
    ApplyMapping(expected, land->pblock, Translation(3, 4, 0), outline);
    EXPECT_TRUE(SameMesh(land->mesh, expected));
}

TEST_F(LandObjectTest, SavedTerrainLoadsBackWithAWorkingHeightQueryAndNoOutline) {
    Generate();
    const std::vector<BYTE> bytes = Saved();
    auto* loaded = new LandObject;
    ChunkLoadStream in(bytes);
    EXPECT_EQ(loaded->Load(&in), IO_OK);
    EXPECT_TRUE(SameMesh(loaded->mesh, land->mesh));
    EXPECT_EQ(loaded->outline.numLines, 0);
    // A sample of every 37th vertex. The heights must be exactly equal, because the loaded mesh is
    // identical to the saved one.
    for (int v = 0; v < land->mesh.numVerts; v += 37)
        EXPECT_EQ(loaded->HeightAt(land->mesh.verts[v]), land->HeightAt(land->mesh.verts[v])) << v;
    // Other chunks around chunk 10 are skipped; without chunk 10 the terrain is empty.
    ChunkSaveStream other;
    other.BeginChunk(5);
    other.Write("x", 1, nullptr);
    other.EndChunk();
    std::vector<BYTE> mixed = other.Data();
    mixed.insert(mixed.end(), bytes.begin(), bytes.end());
    ChunkLoadStream mixedIn(mixed);
    EXPECT_EQ(loaded->Load(&mixedIn), IO_OK);
    EXPECT_TRUE(SameMesh(loaded->mesh, land->mesh));
    // The object still holds the terrain of the previous load, so this also shows that loading a
    // stream without chunk 10 removes the old terrain.
    ChunkLoadStream otherIn(other.Data());
    EXPECT_EQ(loaded->Load(&otherIn), IO_OK);
    EXPECT_EQ(loaded->mesh.numFaces, 0);
    EXPECT_EQ(loaded->HeightAt(land->mesh.verts[0]), 0.0f);
    loaded->DeleteThis();
}

// Damage to chunk 10 of a saved terrain; each case ends with an empty terrain and
// the error.
struct Damage {
    // Also becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; what they
    // need comes from the saved bytes or is built inside.
    std::vector<BYTE> (*make)(const std::vector<BYTE>& saved);
};

// Offset of the first chunk with `id` inside chunk 10's content (0 when none).
size_t InnerChunk(const std::vector<BYTE>& b, USHORT id) {
    // A chunk starts with a two-byte ID and a four-byte length that counts only its content. The
    // search begins at 6, behind chunk 10's own header, so 0 is never a real find. A chunk at 6
    // with length 10 puts the next one at 6 + 6 + 10 = 22.
    for (size_t at = 6; at + 6 <= b.size();) {
        const USHORT cid = static_cast<USHORT>(b[at] | (b[at + 1] << 8));
        ULONG len;
        // Copied bytewise, since the length need not lie at an address aligned for a ULONG.
        std::memcpy(&len, &b[at + 2], 4);
        if (cid == id) return at;
        at += 6 + len;
    }
    return 0;
}

// Makes the outer length match the bytes that are left: with 100 bytes in all it becomes 94. The
// lengths of inner chunks stay as they are.
void SetOuterLength(std::vector<BYTE>& b) {
    const ULONG len = static_cast<ULONG>(b.size() - 6);
    std::memcpy(&b[2], &len, 4);
}

// A terrain mesh saved in chunk 10 after `spoil` changed it.
template <class F> std::vector<BYTE> SavedMesh(F spoil) {
    Mesh m;
    m.setNumVerts(3);
    m.setVert(0, 0, 0, 0);
    m.setVert(1, 1, 0, 0);
    m.setVert(2, 0, 1, 0);
    m.setNumFaces(1);
    m.faces[0].setVerts(0, 1, 2);
    // The mesh is valid up to here, so the spoiled value is the only damage. With three vertices
    // the valid indices are 0 to 2, and an index of 3 is the first one outside. Mesh::Save must
    // still write it, which leaves the finding to Load.
    spoil(m);
    ChunkSaveStream s;
    s.BeginChunk(kChunkTerrainMesh);
    EXPECT_EQ(m.Save(&s), IO_OK);
    s.EndChunk();
    return s.Data();
}

const Damage kDamages[] = {
    {"CutMidFaces",
     [](const std::vector<BYTE>& b) {
         // The cut falls 6 + 4 + 60 + 7 = 77 bytes after the start of chunk 0x0120, so the data
         // ends inside a 20-byte record. The outer header still states the full length.
         std::vector<BYTE> d(b.begin(), b.begin() + InnerChunk(b, 0x0120) + 6 + 4 + 20 * 3 + 7);
         return d;
     }},
    {"CutMidFacesChunkLengthKept",
     [](const std::vector<BYTE>& b) {
         std::vector<BYTE> d(b.begin(), b.begin() + InnerChunk(b, 0x0120) + 6 + 4 + 20 * 3 + 7);
         // The same cut, but now the outer chunk agrees with the data, and only inner chunk 0x0120
         // claims more than is there.
         SetOuterLength(d);
         return d;
     }},
    {"FaceIndexEqualsVertexCount",
     [](const std::vector<BYTE>&) { return SavedMesh([](Mesh& m) { m.faces[0].v[2] = 3; }); }},
    {"NaNVertex",
     [](const std::vector<BYTE>&) {
         // All counts and lengths are right in this case; only a look at the coordinate itself can
         // find the damage.
         return SavedMesh(
             [](Mesh& m) { m.setVert(1, std::numeric_limits<float>::quiet_NaN(), 0, 0); });
     }},
    {"HugeVertexCount",
     [](const std::vector<BYTE>& b) {
         std::vector<BYTE> d = b;
         const ULONG huge = 0x7FFFFFFF;
         // Overwrites the first four bytes of the content of chunk 0x0110 and leaves the chunk's
         // length alone, so the count cannot fit the data.
         std::memcpy(&d[InnerChunk(d, 0x0110) + 6], &huge, 4);
         return d;
     }},
    {"HugeChunkLength",
     [](const std::vector<BYTE>& b) {
         std::vector<BYTE> d = b;
         // This is 4294967280 unsigned and -16 when read as a signed 32-bit number, so the length
         // check has to hold for both readings.
         const ULONG huge = 0xFFFFFFF0;
         std::memcpy(&d[2], &huge, 4);
         return d;
     }},
};

// Google Test finds this function through the argument's type and prints the case's name instead
// of the raw bytes of the struct.
void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.name;
}

// LandObjectTest is already a test fixture, so only the parameter interface is added to it.
class DamagedTerrainChunk : public LandObjectTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedTerrainChunk, ClearsTheTerrainAndAnswersTheError) {
    Generate();
    const std::vector<BYTE> good = Saved();
    auto* loaded = new LandObject;
    ChunkLoadStream goodIn(good);
    // A good load comes first, so that there is a terrain and a working height query to lose.
    // Without it, the empty results below would prove nothing.
    ASSERT_EQ(loaded->Load(&goodIn), IO_OK);
    ASSERT_NE(loaded->HeightAt(land->mesh.verts[0]), 0.0f);
    ChunkLoadStream in(GetParam().make(good));
    EXPECT_EQ(loaded->Load(&in), IO_ERROR);
    EXPECT_EQ(loaded->mesh.numFaces, 0);
    EXPECT_EQ(loaded->mesh.numVerts, 0);
    for (int v = 0; v < land->mesh.numVerts; v += 11)
        EXPECT_EQ(loaded->HeightAt(land->mesh.verts[v]), 0.0f);
    loaded->DeleteThis();
}

INSTANTIATE_TEST_SUITE_P(LandObject, DamagedTerrainChunk, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& i) {
                             // Gives readable test names that end in, for example, "/NaNVertex"
                             // instead of a number.
                             return std::string(i.param.name);
                         });

TEST_F(LandObjectTest, SaveAnswersAFailingStream) {
    Generate();
    const size_t total = Saved().size();
    // The stream fails at the first byte, early on, halfway and one byte before the end, so an
    // error must be passed on from wherever it happens.
    for (long long k :
         {0LL, 10LL, static_cast<long long>(total / 2), static_cast<long long>(total) - 1}) {
        SCOPED_TRACE(k);
        ChunkSaveStream s;
        s.FailAfterBytes(k);
        EXPECT_EQ(land->Save(&s), IO_ERROR);
    }
    ChunkSaveStream exact;
    // The counterpart to total - 1: a limit of exactly the needed size must not fail.
    exact.FailAfterBytes(static_cast<long long>(total));
    EXPECT_EQ(land->Save(&exact), IO_OK);
}

} // namespace
