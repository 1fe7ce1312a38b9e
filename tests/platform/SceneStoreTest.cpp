// Scene files: a scene of nodes, built-in objects and an object with a parameter
// block holding nodes comes back whole; damaged files, damaged content and unknown
// classes load nothing; failing saves leave the old file alone.
#include "platform/core/SceneStore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/ChunkData.h"
#include "platform/base/ChunkStream.h"
#include "platform/core/ClassDirectory.h"
#include "platform/params/ClassDesc2.h"
#include "platform/params/ParamBlock2.h"
#include "platform/scene/Scene.h"

namespace fs = std::filesystem;

namespace {

constexpr Class_ID kOwnerClassID(0x777, 0x888);

// Describes OwnerObject to the class directory. The super class ID and class ID together are the
// key under which it is filed and found again on load.
class OwnerDesc : public ClassDesc2 {
  public:
    // Defined below OwnerObject, because the body needs the complete type to create one.
    void* Create(BOOL) override;
    const MCHAR* ClassName() override { return u"TestOwner"; }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    Class_ID ClassID() override { return kOwnerClassID; }
};
// Must stand before ownerBlockDesc: objects in one source file are constructed in order of
// definition, and the block descriptor is handed this one's address.
OwnerDesc ownerDesc;
// Parameter 0 is a table of four nodes, 1 an int with default 3 and range 0 to 100, 2 a float with
// default 1.0. A p_end closes each parameter and one more closes the list. The arguments are
// variadic and not converted, so a default must be written in the type that is read back: 1.0, not
// 1.
ParamBlockDesc2 ownerBlockDesc(0, u"params", 0, &ownerDesc, P_AUTO_CONSTRUCT, 0, 0, u"nodes",
                               TYPE_INODE_TAB, 4, 0, 0, p_end, 1, u"count", TYPE_INT, 0, 0,
                               p_default, 3, p_range, 0, 100, p_end, 2, u"size", TYPE_FLOAT, 0, 0,
                               p_default, 1.0, p_end, p_end);

// An object with a block as reference 0 and a payload of its own in chunk 1.
class OwnerObject : public GeomObject {
  public:
    // The block is made here, so BuildScene can use pb straight after construction. The nullptr
    // initialiser of pb runs before this body and cannot overwrite the result.
    OwnerObject() { ownerDesc.MakeAutoParamBlocks(this); }
    Class_ID ClassID() override { return kOwnerClassID; }
    void GetClassName(MSTR& s) override { s = u"TestOwner"; }
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return pb; }
    // The cast gives null both for a null target and for a target that is not a parameter block,
    // so pb never points at something of another type.
    void SetReference(int, RefTargetHandle t) override { pb = dynamic_cast<IParamBlock2*>(t); }
    IOResult Save(ISave* s) override {
        ChunkDataWriter w(s);
        w.Begin(1);
        w.I32(payload);
        w.End();
        return w.ok() ? IO_OK : IO_ERROR;
    }
    // Reads back the single chunk that Save writes. The conditions run left to right: with a wrong
    // chunk ID nothing is read, v stays 0 and the answer is IO_ERROR.
    IOResult Load(ILoad* l) override {
        if (l->OpenChunk() != IO_OK) return IO_ERROR;
        ChunkDataReader r;
        LONG v = 0;
        const bool ok = l->CurChunkID() == 1 && r.Fill(l) && r.I32(&v);
        // Closed on failure too, so that an opened chunk is not left open for whoever reads on
        // from the stream.
        l->CloseChunk();
        payload = v;
        return ok ? IO_OK : IO_ERROR;
    }
    IParamBlock2* pb = nullptr;
    int payload = 0;
};
void* OwnerDesc::Create(BOOL) {
    // A void* may only be cast back to the pointer type it came from. Converting to Animatable*
    // first fixes that type; the plain OwnerObject* could be a different address.
    return static_cast<Animatable*>(new OwnerObject);
}

// The built-in classes plus TestOwner. A plain ClassDirectory lacks TestOwner, and a test below
// relies on that difference.
struct Directory : ClassDirectory {
    Directory() { Add(&ownerDesc); }
};

// A unit square at height 2 made of two triangles sharing the edge 1-2. The bits of i give the
// corner: i = 2 has i & 1 = 0 and i >> 1 = 1, hence (0, 1, 2).
TriObject* Pad() {
    TriObject* tri = CreateNewTriObject();
    Mesh& m = tri->GetMesh();
    m.setNumVerts(4);
    for (int i = 0; i < 4; ++i)
        m.setVert(i, float(i & 1), float(i >> 1), 2.0f);
    m.setNumFaces(2);
    m.faces[0].setVerts(0, 1, 2);
    m.faces[1].setVerts(1, 3, 2);
    // Set on one face only, so the faces differ in more than their corners.
    m.faces[1].setMatID(5);
    return tri;
}

// Pad (selected, moved), Line (hidden, wire colour) with a child Empty, Owner whose
// block lists Pad and Line.
void BuildScene(Scene& scene) {
    // Pad is created first; the round-trip test expects it at index 0 of the loaded nodes.
    INode* pad = scene.CreateObjectNode(Pad(), u"Pad");
    Matrix3 tm;
    tm.SetTrans(Point3(10.0f, -2.0f, 0.5f));
    // A changed row besides the translation, so that a load restoring only the position would not
    // compare equal.
    tm.SetRow(0, Point3(0.0f, 1.0f, 0.0f));
    pad->SetObjectTM(tm);
    pad->SetSelected(true);
    auto* shape = new SplineShape;
    PolyLine& l = shape->shape.NewLine();
    l.Append(PolyPt(Point3(0.0f, 0.0f, 0.0f)));
    l.Append(PolyPt(Point3(5.0f, 1.0f, 0.0f)));
    INode* line = scene.CreateObjectNode(shape, u"Line");
    line->Hide(TRUE);
    line->SetWireColor(0x00123456);
    // A node without an object. It has to come back as a node whose object reference is null, not
    // be dropped.
    INode* empty = scene.CreateObjectNode(nullptr, u"Empty");
    line->AttachChild(empty);
    auto* owner = new OwnerObject;
    owner->payload = 42;
    // The last argument is the table index. Entries 0 and 2 are filled and 1 stays empty, so a
    // load that closes up gaps would put Line in the wrong place.
    owner->pb->SetValue(0, 0, pad, 0);
    owner->pb->SetValue(0, 0, line, 2);
    // 7 and 2.5 differ from the defaults 3 and 1.0; otherwise a load that skipped the values would
    // go unnoticed.
    owner->pb->SetValue(1, 0, 7);
    owner->pb->SetValue(2, 0, 2.5f);
    scene.CreateObjectNode(owner, u"Owner");
}

// Gives the scene's content as SaveScene writes it, without the file header and checksum that
// SaveSceneFile adds. EXPECT is used because the ASSERT macros only work in functions returning
// void.
std::vector<BYTE> Content(Scene& scene, const ClassDirectory& classes) {
    ChunkSaveStream s;
    std::string error;
    EXPECT_TRUE(SaveScene(scene, classes, &s, error)) << error;
    return s.Data();
}

// Binary mode keeps the bytes as they are, so two results can be compared for identical files. A
// file that cannot be opened reads as an empty string.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class SceneStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process ID keeps test processes running at the same time out of each other's folder.
        dir = fs::temp_directory_path() / ("kestrum-scene-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        file = dir / "scene.kscene";
    }
    void TearDown() override {
        // With an error_code, remove_all reports a failed clean-up here instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir, file;
    Directory classes;
};

TEST_F(SceneStoreTest, ASceneComesBackWhole) {
    Scene before;
    BuildScene(before);
    std::string error;
    ASSERT_TRUE(SaveSceneFile(file, before, classes, error)) << error;

    Scene after;
    std::vector<INode*> nodes;
    ASSERT_TRUE(LoadSceneFile(file, after, classes, error, &nodes)) << error;
    // Pad, Line, Empty and Owner; the scene's root is not among them.
    ASSERT_EQ(nodes.size(), 4u);
    ASSERT_EQ(after.NodeCount(), 4);
    INode* pad = after.GetINodeByName(u"Pad");
    INode* line = after.GetINodeByName(u"Line");
    INode* empty = after.GetINodeByName(u"Empty");
    INode* ownerNode = after.GetINodeByName(u"Owner");
    ASSERT_TRUE(pad && line && empty && ownerNode);
    EXPECT_EQ(nodes[0], pad);
    EXPECT_EQ(pad->GetObjectTM(0), before.GetINodeByName(u"Pad")->GetObjectTM(0));
    EXPECT_TRUE(pad->Selected());
    EXPECT_FALSE(pad->IsHidden());
    EXPECT_TRUE(line->IsHidden());
    EXPECT_EQ(line->GetWireColor(), 0x00123456u);
    EXPECT_EQ(empty->GetParentNode(), line);
    EXPECT_EQ(empty->GetObjectRef(), nullptr);
    auto* tri = dynamic_cast<TriObject*>(pad->GetObjectRef());
    ASSERT_NE(tri, nullptr);
    // Compared with the first scene, which is still alive, rather than with numbers repeated here.
    EXPECT_EQ(
        tri->GetMesh().faces,
        static_cast<TriObject*>(before.GetINodeByName(u"Pad")->GetObjectRef())->GetMesh().faces);
    auto* shape = dynamic_cast<SplineShape*>(line->GetObjectRef());
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->shape,
              static_cast<SplineShape*>(before.GetINodeByName(u"Line")->GetObjectRef())->shape);
    auto* owner = dynamic_cast<OwnerObject*>(ownerNode->GetObjectRef());
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->payload, 42);
    ASSERT_NE(owner->pb, nullptr);
    EXPECT_EQ(owner->pb->GetOwner(), owner);
    // pad and line are nodes of the loaded scene, so these checks prove that the block was linked
    // to the new nodes and not to those of `before`.
    EXPECT_EQ(owner->pb->GetINode(0, 0, 0), pad);
    EXPECT_EQ(owner->pb->GetINode(0, 0, 1), nullptr);
    EXPECT_EQ(owner->pb->GetINode(0, 0, 2), line);
    EXPECT_EQ(owner->pb->GetInt(1), 7);
    EXPECT_EQ(owner->pb->GetFloat(2), 2.5f);
    // Only the owner may hold the block. A reference left over from loading would raise the count
    // to 2.
    EXPECT_EQ(owner->pb->DependentCount(), 1);

    // Saving the loaded scene gives the same file.
    const fs::path again = dir / "again.kscene";
    ASSERT_TRUE(SaveSceneFile(again, after, classes, error)) << error;
    // Also covers state that no check above names, since any value lost in loading would change
    // the second file.
    EXPECT_EQ(ReadAll(again), ReadAll(file));
}

TEST_F(SceneStoreTest, DamagedFilesLoadNothing) {
    Scene before;
    BuildScene(before);
    std::string error;
    ASSERT_TRUE(SaveSceneFile(file, before, classes, error)) << error;
    const std::string good = ReadAll(file);
    struct Case {
        std::string name, bytes, message;
    };
    std::vector<Case> cases;
    // The cuts lie on both sides of byte 16: with 15 bytes the file is not recognised, with 16 it
    // is recognised but its content is missing, hence "truncated".
    for (size_t cut : {size_t(0), size_t(3), size_t(15), size_t(16), size_t(40), good.size() / 2,
                       good.size() - 1})
        cases.push_back({"cut at " + std::to_string(cut), good.substr(0, cut),
                         cut < 16 ? "not a scene file" : "truncated"});
    cases.push_back({"extended", good + "x", "truncated or extended"});
    for (size_t at : {size_t(0), size_t(4), size_t(8), size_t(12), size_t(20), good.size() / 2,
                      good.size() - 1}) {
        std::string b = good;
        // XOR with a value other than zero always changes the byte, so no case can turn out equal
        // to the good file.
        b[at] = static_cast<char>(b[at] ^ 0x10);
        // The first check that fails decides the message. A flip at 8 is past the first two ranges
        // and below 12, so "truncated" is expected; from 12 on only the checksum notices.
        const char* why = at < 4    ? "not a scene file"
                          : at < 8  ? "version"
                          : at < 12 ? "truncated"
                                    : "checksum";
        cases.push_back({"flip at " + std::to_string(at), b, why});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path bad = dir / "bad.kscene";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is loaded. Opening it also empties what the previous case left.
        std::ofstream(bad, std::ios::binary) << c.bytes;
        Scene s;
        EXPECT_FALSE(LoadSceneFile(bad, s, classes, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_NE(error.find(bad.string()), std::string::npos) << error;
        EXPECT_EQ(s.NodeCount(), 0);
    }
    Scene s;
    EXPECT_FALSE(LoadSceneFile(dir / "missing.kscene", s, classes, error));
    EXPECT_FALSE(LoadSceneFile(dir, s, classes, error));
}

// Content that passed the checksum but does not hold together (a file written by
// a faulty writer): every cut and every single-byte change either loads a whole
// scene or fails leaving the scene empty.
TEST_F(SceneStoreTest, DamagedContentNeverLoadsHalfAScene) {
    Scene before;
    BuildScene(before);
    const std::vector<BYTE> good = Content(before, classes);
    std::string error;
    // Stops one short of the full size, because the uncut content would load.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        Scene s;
        EXPECT_FALSE(
            LoadScene(std::vector<BYTE>(good.begin(), good.begin() + cut), s, classes, error))
            << cut;
        EXPECT_EQ(s.NodeCount(), 0) << cut;
    }
    for (size_t at = 0; at < good.size(); ++at) {
        // Lowest bit, highest bit and all bits. None of the masks is zero, so the byte is
        // different in each round.
        for (BYTE flip : {BYTE(0x01), BYTE(0x80), BYTE(0xFF)}) {
            std::vector<BYTE> b = good;
            b[at] ^= flip;
            Scene s;
            // Success is allowed: a changed coordinate, for instance, still makes a whole scene.
            // Only a failed load is bound to leave the scene empty.
            if (!LoadScene(b, s, classes, error)) {
                EXPECT_EQ(s.NodeCount(), 0) << at;
            }
        }
    }
}

TEST_F(SceneStoreTest, AClassTheHostCannotMakeLoadsNothing) {
    Scene before;
    BuildScene(before);
    const std::vector<BYTE> content = Content(before, classes);
    ClassDirectory builtIns; // without TestOwner
    Scene s;
    std::string error;
    EXPECT_FALSE(LoadScene(content, s, builtIns, error));
    EXPECT_NE(error.find("not known to this host"), std::string::npos) << error;
    EXPECT_EQ(s.NodeCount(), 0);
    // Nor can such a scene be saved: the writer names the item.
    ChunkSaveStream out;
    EXPECT_FALSE(SaveScene(before, builtIns, &out, error));
    EXPECT_NE(error.find("TestOwner"), std::string::npos) << error;
}

TEST_F(SceneStoreTest, FailingSavesAnswerFalseAndKeepTheOldFile) {
    Scene scene;
    BuildScene(scene);
    const size_t total = Content(scene, classes).size();
    std::string error;
    // The budgets end at one byte less than needed, so even a failure in the very last write has
    // to reach the caller.
    for (long long k :
         {0LL, 10LL, static_cast<long long>(total / 2), static_cast<long long>(total) - 1}) {
        SCOPED_TRACE(k);
        ChunkSaveStream s;
        s.FailAfterBytes(k);
        EXPECT_FALSE(SaveScene(scene, classes, &s, error));
    }
    ASSERT_TRUE(SaveSceneFile(file, scene, classes, error)) << error;
    const std::string old = ReadAll(file);
    // The temporary name is taken by a folder: the write fails, nothing changes.
    fs::path tmp = file;
    // Must match the temporary name SaveSceneFile builds from the target and the process ID. With
    // any other name the folder would not be in the way and the save would succeed.
    tmp += ".tmp-" + std::to_string(::getpid());
    fs::create_directories(tmp);
    // Makes the new content differ from the old. Without it, an overwritten file would still
    // compare equal below.
    scene.GetINodeByName(u"Pad")->SetName(u"Renamed");
    EXPECT_FALSE(SaveSceneFile(file, scene, classes, error));
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_EQ(ReadAll(file), old);
    // Cleaning up after the failure must not take away a folder that the save did not make.
    EXPECT_TRUE(fs::is_directory(tmp));
}

TEST(ClassDirectory, HoldsTheHostsClassesAndRefusesATakenIdentity) {
    ClassDirectory d;
    EXPECT_NE(d.Find(GEOMOBJECT_CLASS_ID, triObjectClassID), nullptr);
    EXPECT_NE(d.Find(SHAPE_CLASS_ID, splineShapeClassID), nullptr);
    // Both IDs have to match: the spline class exists, but not under the geometry super class.
    EXPECT_EQ(d.Find(GEOMOBJECT_CLASS_ID, splineShapeClassID), nullptr);
    EXPECT_TRUE(d.Add(&ownerDesc));
    EXPECT_FALSE(d.Add(&ownerDesc));
    EXPECT_FALSE(d.Add(nullptr));
    EXPECT_EQ(d.Find(GEOMOBJECT_CLASS_ID, kOwnerClassID), &ownerDesc);
    d.Remove(&ownerDesc);
    EXPECT_EQ(d.Find(GEOMOBJECT_CLASS_ID, kOwnerClassID), nullptr);
}

} // namespace
