// Nodes, the scene tree and the built-in objects: handles and names, deletion with
// references reading back null, world states, node answers to messages, and the
// conversions that hand back copies the caller deletes.
#include "platform/scene/Scene.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/scene/Object.h"
#include "tests/platform/MeshFixtures.h"

namespace {

// Counts its instances, so tests see who deleted what.
class CountedTri : public TriObject {
public:
    // Deleting through a base pointer still reaches the overridden destructor, so the count is
    // right whoever does the deleting. Tests end by expecting 0.
    CountedTri() { ++alive; }
    ~CountedTri() override { --alive; }
    // The stem of generated names; the scene appends a three-digit number, giving Orvelt_001.
    void InitNodeName(MSTR& s) override { s = u"Orvelt_"; }
    static int alive;
};
int CountedTri::alive = 0;

// Holds two references (like a block holding nodes).
class Holder : public ReferenceMaker {
public:
    int NumRefs() override { return 2; }
    RefTargetHandle GetReference(int i) override { return refs[i]; }
    // Called for clearing as well as setting: when a referenced node is deleted, the null that the
    // tests look for in refs arrives here.
    void SetReference(int i, RefTargetHandle t) override { refs[i] = t; }
    RefTargetHandle refs[2] = {nullptr, nullptr};
};

TEST(Scene, HandlesAndNamesAreUniqueAndLookupFollowsDeletion) {
    Scene scene;
    INode* root = scene.GetRootNode();
    EXPECT_EQ(root->GetHandle(), 0u);
    EXPECT_EQ(scene.GetINodeByHandle(0), root);

    INode* a = scene.CreateObjectNode(new CountedTri);
    INode* b = scene.CreateObjectNode(new CountedTri);
    INode* c = scene.CreateObjectNode(nullptr, u"Ground");
    // Wrapping the name in an MSTR compares the text and not two pointers.
    EXPECT_EQ(MSTR(a->GetName()), u"Orvelt_001");
    EXPECT_EQ(MSTR(b->GetName()), u"Orvelt_002");
    EXPECT_NE(a->GetHandle(), b->GetHandle());
    EXPECT_NE(b->GetHandle(), c->GetHandle());
    EXPECT_EQ(root->NumberOfChildren(), 3);
    EXPECT_EQ(scene.GetINodeByName(u"Ground"), c);
    EXPECT_EQ(scene.GetINodeByHandle(b->GetHandle()), b);

    // Deleting a node frees the number of its name, never its handle.
    const ULONG ha = a->GetHandle();
    scene.DeleteNode(a);
    EXPECT_EQ(scene.GetINodeByHandle(ha), nullptr);
    EXPECT_EQ(scene.GetINodeByName(u"Orvelt_001"), nullptr);
    INode* d = scene.CreateObjectNode(new CountedTri);
    // The lowest free number is taken: 002 is still in use by b, while 001 was freed with a.
    EXPECT_EQ(MSTR(d->GetName()), u"Orvelt_001");
    EXPECT_NE(d->GetHandle(), ha);
    EXPECT_EQ(scene.GetINodeByHandle(987654), nullptr);

    scene.DeleteNode(root);   // ignored
    scene.DeleteNode(nullptr);
    // b, c and d are left. The root is not counted, and the two ignored calls changed nothing.
    EXPECT_EQ(scene.NodeCount(), 3);
    scene.Reset();
    EXPECT_EQ(scene.NodeCount(), 0);
    EXPECT_EQ(CountedTri::alive, 0);
}

TEST(Scene, DeletingANodeTakesItsSubtreeAndObjectAndClearsReferencesToIt) {
    Scene scene;
    INode* parent = scene.CreateObjectNode(new CountedTri);
    auto* shared = new CountedTri;
    INode* child = scene.CreateObjectNode(shared);
    INode* other = scene.CreateObjectNode(shared);   // instance: two nodes, one object
    parent->AttachChild(child);
    EXPECT_EQ(child->GetParentNode(), parent);
    // parent and other. Attaching moved child away from the root instead of listing it twice.
    EXPECT_EQ(scene.GetRootNode()->NumberOfChildren(), 2);

    Holder holder;
    holder.ReplaceReference(0, child);
    holder.ReplaceReference(1, other);

    const ULONG childHandle = child->GetHandle();
    scene.DeleteNode(parent);
    // Looked up by the saved handle, as child was deleted along with its parent.
    EXPECT_EQ(scene.GetINodeByHandle(childHandle), nullptr);
    EXPECT_EQ(holder.refs[0], nullptr);
    EXPECT_EQ(holder.refs[1], other);
    EXPECT_EQ(CountedTri::alive, 1);   // the instanced object lives on in `other`
    EXPECT_EQ(other->GetObjectRef(), shared);

    // Removing the last reference to a node leaves it to the scene.
    holder.DeleteAllRefs();
    // The scene owns its nodes. They are not counted by reference as objects are, so losing the
    // last holder does not delete them.
    EXPECT_EQ(scene.GetINodeByHandle(other->GetHandle()), other);
    scene.Reset();
    EXPECT_EQ(CountedTri::alive, 0);
}

TEST(Scene, NodeDeletedDirectlyLeavesTheLookup) {
    Scene scene;
    INode* a = scene.CreateObjectNode(new CountedTri);
    INode* child = scene.CreateObjectNode(new CountedTri);
    a->AttachChild(child);
    Holder holder;
    holder.ReplaceReference(0, a);
    const ULONG ha = a->GetHandle(), hc = child->GetHandle();
    // Unlike Scene::DeleteNode, this removes only the node itself. Its child stays alive without a
    // parent and is not moved to the root, which the checks below pin down.
    a->DeleteThis();
    EXPECT_EQ(scene.GetINodeByHandle(ha), nullptr);
    EXPECT_EQ(holder.refs[0], nullptr);
    EXPECT_EQ(child->GetParentNode(), nullptr);
    EXPECT_EQ(scene.GetRootNode()->NumberOfChildren(), 0);
    scene.Reset();   // also takes the orphaned child
    EXPECT_EQ(scene.GetINodeByHandle(hc), nullptr);
    EXPECT_EQ(CountedTri::alive, 0);
}

TEST(Scene, TreeRefusesCycles) {
    Scene scene;
    INode* a = scene.CreateObjectNode(nullptr);
    INode* b = scene.CreateObjectNode(nullptr);
    a->AttachChild(b);
    b->AttachChild(a);   // a is b's ancestor: refused
    a->AttachChild(a);
    EXPECT_EQ(a->GetParentNode(), scene.GetRootNode());
    EXPECT_EQ(b->GetParentNode(), a);
    EXPECT_EQ(a->NumberOfChildren(), 1);
    std::vector<INode*> order;
    ForEachNode(scene.GetRootNode(), [&](INode* n) { order.push_back(n); });
    // The walk includes its starting node and visits a parent before its children.
    EXPECT_EQ(order, (std::vector<INode*>{scene.GetRootNode(), a, b}));
}

TEST(INode, WorldStateIsTheObjectAlsoWhenHidden) {
    Scene scene;
    auto* tri = new CountedTri;
    INode* node = scene.CreateObjectNode(tri);
    node->Hide(TRUE);
    EXPECT_EQ(node->EvalWorldState(0).obj, tri);
    EXPECT_EQ(scene.CreateObjectNode(nullptr)->EvalWorldState(0).obj, nullptr);

    // A change from the object drops the cached state and asks for a redraw.
    EXPECT_FALSE(node->TakeRedrawNeed());
    // Sent from the object, which does not know the node; it arrives because the node refers to
    // the object.
    tri->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    EXPECT_TRUE(node->TakeRedrawNeed());
    EXPECT_FALSE(node->TakeRedrawNeed());
    EXPECT_EQ(node->EvalWorldState(0).obj, tri);

    // Every evaluation is recorded with its thread.
    EXPECT_EQ(node->EvalCount(), 2);
    std::thread other([&] { node->EvalWorldState(0); });
    // Taken before join, since a joined std::thread answers with an empty ID.
    const std::thread::id otherId = other.get_id();
    other.join();
    node->EvalWorldState(0);
    // Two from before, one on the other thread and one more here.
    EXPECT_EQ(node->EvalCount(), 4);
    // Threads are listed once, in the order first seen: this thread evaluated three times but
    // appears a single time, ahead of the other.
    EXPECT_EQ(node->EvalThreads(), (std::vector<std::thread::id>{std::this_thread::get_id(), otherId}));
}

TEST(INode, NodeHoldingTheNotifierWritesItsHandle) {
    Scene scene;
    auto* tri = new CountedTri;
    INode* node = scene.CreateObjectNode(tri);
    // A start value that differs from the node's handle, so an untouched variable can be told from
    // a written one.
    ULONG handle = 0xDEAD;
    // The PartID carries the address of the variable and the node writes through it, so the
    // variable has to stay alive until the call returns.
    tri->NotifyDependents(FOREVER, reinterpret_cast<PartID>(&handle), REFMSG_GET_NODE_HANDLE);
    EXPECT_EQ(handle, node->GetHandle());

    // Nobody holds the object: the variable stays as it was.
    auto* loose = new CountedTri;
    handle = 0xDEAD;
    loose->NotifyDependents(FOREVER, reinterpret_cast<PartID>(&handle), REFMSG_GET_NODE_HANDLE);
    EXPECT_EQ(handle, 0xDEADu);
    // No node holds this object, so Reset would not reach it and the test deletes it by hand.
    loose->DeleteThis();
    scene.Reset();
}

TEST(Objects, ConversionsHandBackItselfOrACopy) {
    auto* tri = new CountedTri;
    // Two cells by one: 3 x 2 = 6 vertices and 2 x 2 = 4 triangles, the numbers expected after
    // both conversions.
    tri->mesh = meshtest::Grid(2, 1);
    // Asking for the type it already has hands back the object itself. Callers therefore compare
    // the result with the source before deleting it, or they would delete the source.
    EXPECT_EQ(tri->ConvertToType(0, triObjectClassID), tri);
    EXPECT_EQ(tri->ConvertToType(0, splineShapeClassID), nullptr);

    Object* poly = tri->ConvertToType(0, polyObjectClassID);
    ASSERT_NE(poly, nullptr);
    ASSERT_NE(poly, tri);
    EXPECT_EQ(poly->ClassID(), polyObjectClassID);
    EXPECT_EQ(static_cast<PolyObject*>(poly)->GetMesh().numf, 4);
    tri->DeleteThis();   // the copy does not depend on its source

    Object* back = poly->ConvertToType(0, triObjectClassID);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back, poly);
    EXPECT_EQ(static_cast<PolyObject*>(poly)->ConvertToType(0, polyObjectClassID), poly);
    // Deleted before `back` is read, to show that the second copy stands on its own as well.
    poly->DeleteThis();
    EXPECT_EQ(static_cast<TriObject*>(back)->GetMesh().getNumFaces(), 4);
    EXPECT_EQ(static_cast<TriObject*>(back)->GetMesh().getNumVerts(), 6);
    back->DeleteThis();

    // Lives on the stack, so it must not be deleted; the conversion to its own type below hands
    // back this very object.
    SplineShape shape;
    shape.shape.NewLine().Append(PolyPt(Point3(1.0f, 2.0f, 0.0f)));
    EXPECT_TRUE(shape.CanConvertToType(genericShapeClassID));
    EXPECT_TRUE(shape.CanConvertToType(splineShapeClassID));
    EXPECT_FALSE(shape.CanConvertToType(triObjectClassID));
    EXPECT_EQ(shape.ConvertToType(0, splineShapeClassID), &shape);
    PolyShape out;
    shape.MakePolyShape(0, out);
    EXPECT_EQ(out, shape.shape);
    // Counts only CountedTri, so it speaks for the source mesh. The converted copies are of other
    // classes and were deleted above.
    EXPECT_EQ(CountedTri::alive, 0);
}

}  // namespace
