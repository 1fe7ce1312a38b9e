// The node's pipeline: object-space then world-space modifiers on the pipeline's
// own copy, the state kept while valid and dropped by changes, the stacks in scene
// files, and evaluations that reach their own node again or throw.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/base/CallLog.h"
#include "platform/base/ChunkData.h"
#include "platform/base/ChunkStream.h"
#include "platform/core/ClassDirectory.h"
#include "platform/core/Interface.h"
#include "platform/core/SceneStore.h"
#include "platform/scene/DerivedObject.h"
#include "platform/scene/Scene.h"

namespace {

// Moves every vertex by `shift` and records what it was handed.
template <class Base, ULONG kId> class Shift : public Base {
  public:
    // With no argument the shift is zero, so the modifier still counts its calls but leaves the
    // vertices where they are.
    explicit Shift(Point3 d = Point3(0.0f, 0.0f, 0.0f)) : shift(d) {}
    Class_ID ClassID() override { return Class_ID(0x5151, kId); }
    ChannelMask ChannelsUsed() override { return GEOM_CHANNEL; }
    ChannelMask ChannelsChanged() override { return GEOM_CHANNEL; }
    Class_ID InputType() override { return input; }
    Interval LocalValidity(TimeValue t) override { return valid(t); }
    // Casts to TriObject without a check and relies on InputType: with the default input it is
    // handed a triangle object. The call is counted and `during` runs before the mesh is touched,
    // so a `during` that throws is counted but moves no vertex.
    void ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node) override {
        ++calls;
        seenNode = node;
        if (during) during(node);
        Mesh& m = static_cast<TriObject*>(os->obj)->GetMesh();
        // Copied before the loop, so it holds what came from below, not this modifier's own
        // result.
        seen = m.verts;
        for (Point3& v : m.verts)
            v = v + shift;
    }
    // Only the shift goes into the chunk; a loaded modifier gets default values for input, valid
    // and during.
    IOResult Save(ISave* s) override {
        ChunkDataWriter w(s);
        w.Begin(1);
        w.Point(shift);
        w.End();
        return w.ok() ? IO_OK : IO_ERROR;
    }
    // The chunk id 1 has to match the one Save begins.
    IOResult Load(ILoad* l) override {
        return ReadSingleChunk(l, 1, [&](ChunkDataReader& r) { return r.Point(&shift); });
    }

    Point3 shift;
    Class_ID input = triObjectClassID;
    std::function<Interval(TimeValue)> valid = [](TimeValue) { return FOREVER; };
    std::function<void(INode*)> during;
    // A plain int without a lock, so it may be read only when no evaluation is running, as after
    // the joins in the thread test.
    int calls = 0;
    INode* seenNode = nullptr;
    std::vector<Point3> seen;
};
using ShiftOsm = Shift<OSModifier, 1>;
using ShiftWsm = Shift<WSModifier, 2>;

template <class M> class ShiftDesc : public ClassDesc2 {
  public:
    // A void* carries no type, so the pointer becomes an Animatable* first; whoever turns it back
    // has to use that same type.
    void* Create(BOOL) override { return static_cast<Animatable*>(new M); }
    const MCHAR* ClassName() override { return u"Shift"; }
    // Asks a temporary modifier, so the description cannot disagree with the class it creates; M
    // therefore needs a default constructor.
    SClass_ID SuperClassID() override { return M().SuperClassID(); }
    Class_ID ClassID() override { return M().ClassID(); }
};
ShiftDesc<ShiftOsm> shiftOsmDesc;
ShiftDesc<ShiftWsm> shiftWsmDesc;

TriObject* Triangle() {
    TriObject* tri = CreateNewTriObject();
    Mesh& m = tri->GetMesh();
    m.setNumVerts(3);
    m.verts = {Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0)};
    m.setNumFaces(1);
    m.faces[0].setVerts(0, 1, 2);
    return tri;
}

class Pipeline : public ::testing::Test {
  protected:
    void SetUp() override {
        ip = GetCOREInterface();
        ip->Reset();
        base = Triangle();
        node = ip->GetScene().CreateObjectNode(base, u"Tri");
        // Sits 100 along x so that a node transform applied to the vertices would show: the tests
        // expect small values such as x = 1.
        node->SetObjectTM(TransMatrix(Point3(100, 0, 0)));
    }
    void TearDown() override { ip->Reset(); }
    // Returns a reference into the evaluated mesh, not a copy, so values needed after a change or
    // reset must be copied first. The result is not checked for null; call it only when the
    // evaluation yields an object.
    const std::vector<Point3>& Verts() {
        return static_cast<TriObject*>(node->EvalWorldState(0).obj)->GetMesh().verts;
    }

    Interface* ip = nullptr;
    TriObject* base = nullptr;
    INode* node = nullptr;
};

TEST_F(Pipeline, WorldSpaceModifiersRunLastOnObjectSpaceVerticesOfTheNodesCopy) {
    auto* wsm = new ShiftWsm(Point3(0, 0, 5));
    auto* lower = new ShiftOsm(Point3(1, 0, 0));
    auto* upper = new ShiftOsm(Point3(0, 2, 0));
    auto* skipped = new ShiftOsm;
    skipped->input = splineShapeClassID; // a triangle object does not become a shape
    // Applied in this order, each on top: the world-space modifier first, yet it runs last.
    ASSERT_TRUE(ip->AddModifier(*node, *wsm));
    ASSERT_TRUE(ip->AddModifier(*node, *lower));
    ASSERT_TRUE(ip->AddModifier(*node, *skipped));
    ASSERT_TRUE(ip->AddModifier(*node, *upper));

    EXPECT_EQ(node->GetWSMDerivedObject(), node->GetObjOrWSMRef());
    auto* stack = dynamic_cast<IDerivedObject*>(node->GetObjectRef());
    ASSERT_NE(stack, nullptr);
    EXPECT_FALSE(stack->IsWorldSpace());
    EXPECT_EQ(stack->GetObjRef(), base);
    // Index 0 is the top of the stack: upper is 0, skipped is 1 and lower is 2, the reverse of the
    // order in which they were added.
    EXPECT_EQ(stack->GetModifier(0), upper);
    EXPECT_EQ(stack->GetModifier(2), lower);

    // The first vertex goes (0,0,0), (1,0,0) by lower, (1,2,0) by upper, (1,2,5) by wsm.
    EXPECT_EQ(Verts(), (std::vector<Point3>{Point3(1, 2, 5), Point3(2, 2, 5), Point3(1, 3, 5)}));
    // The world-space modifier saw object-space vertices and the node.
    EXPECT_EQ(wsm->seen.front(), Point3(1, 2, 0));
    EXPECT_EQ(wsm->seenNode, node);
    EXPECT_EQ(lower->seenNode, node);
    EXPECT_EQ(skipped->calls, 0);
    // The base object is never written.
    EXPECT_EQ(base->GetMesh().verts.front(), Point3(0, 0, 0));
    EXPECT_NE(node->EvalWorldState(0).obj, base);

    // The steps are listed in running order, bottom to top and then world space, and a skipped
    // modifier keeps its entry with applied false.
    std::vector<std::pair<Modifier*, bool>> steps;
    for (const PipelineStep& s : node->LastPipelineSteps())
        steps.emplace_back(s.modifier, s.applied);
    EXPECT_EQ(steps, (std::vector<std::pair<Modifier*, bool>>{
                         {lower, true}, {skipped, false}, {upper, true}, {wsm, true}}));

    // Without a node the derived object's own evaluation runs only its stack.
    EXPECT_EQ(static_cast<TriObject*>(stack->Eval(0).obj)->GetMesh().verts.front(),
              Point3(1, 2, 0));
    // The same modifier saw the node earlier; this evaluation had none to pass, which overwrote
    // seenNode.
    EXPECT_EQ(upper->seenNode, nullptr);

    // A new base object goes under the stacks, which stay.
    node->SetObjectRef(Triangle());
    EXPECT_EQ(node->GetObjectRef(), node->GetWSMDerivedObject()->GetObjRef());
    EXPECT_NE(node->GetWSMDerivedObject(), nullptr);
}

TEST_F(Pipeline, TheStateIsKeptWhileValidAndDroppedByChanges) {
    auto* wsm = new ShiftWsm(Point3(0, 0, 1));
    // Valid only at the time asked, so moving to another time needs a new run.
    wsm->valid = [](TimeValue t) { return Interval(t, t); };
    ip->AddModifier(*node, *wsm);
    struct Case {
        const char* what;
        std::function<void()> act;
        TimeValue t;
        int calls; // ModifyObject calls so far
    };
    // The counts add up and each row starts from the state the last one left, so rows cannot be
    // moved or removed without recounting. Time 5 raises the count from 1 to 2, and the change
    // that follows, at the same time 5, raises it to 3.
    const Case cases[] = {
        {"first evaluation", [] {}, 0, 1},
        {"again at the same time", [] {}, 0, 1},
        {"another time", [] {}, 5, 2},
        {"a change from the modifier",
         [&] { wsm->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE); }, 5, 3},
        {"a new transform", [&] { node->SetObjectTM(Matrix3()); }, 5, 4},
        {"editing begins", [&] { wsm->NotifyDependents(FOREVER, PART_ALL, REFMSG_BEGIN_EDIT); }, 5,
         5},
        {"a modifier added on top", [&] { ip->AddModifier(*node, *new ShiftWsm); }, 5, 6},
        {"valid at no time",
         [&] {
             wsm->valid = [](TimeValue) { return NEVER; };
             // Swapping the function tells nobody, so the notification is needed to drop the state
             // kept for time 5. The next row then runs the modifier again without any change,
             // because NEVER covers no time.
             wsm->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
         },
         5, 7},
        {"and again", [] {}, 5, 8},
    };
    for (const Case& c : cases) {
        c.act();
        node->EvalWorldState(c.t);
        // Counts the first modifier only; the one added on top keeps its own count.
        EXPECT_EQ(wsm->calls, c.calls) << c.what;
    }
}

TEST_F(Pipeline, StacksComeBackFromASceneFile) {
    ip->AddModifier(*node, *new ShiftWsm(Point3(0, 0, 5)));
    ip->AddModifier(*node, *new ShiftOsm(Point3(1, 0, 0)));
    ip->AddModifier(*node, *new ShiftOsm(Point3(0, 2, 0)));
    // A real copy, because the scene it came from is reset before the comparison.
    const std::vector<Point3> before = Verts();
    ClassDirectory classes;
    classes.Add(&shiftOsmDesc);
    classes.Add(&shiftWsmDesc);
    ChunkSaveStream saved;
    std::string error;
    ASSERT_TRUE(SaveScene(ip->GetScene(), classes, &saved, error)) << error;
    ip->Reset();

    std::vector<INode*> nodes;
    ASSERT_TRUE(LoadScene(saved.Data(), ip->GetScene(), classes, error, &nodes)) << error;
    ASSERT_EQ(nodes.size(), 1u);
    // Verts evaluates through this member, so it has to point to the loaded node before it is used
    // again.
    node = nodes[0];
    auto* stack = dynamic_cast<IDerivedObject*>(node->GetObjectRef());
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack->NumModifiers(), 2);
    // The modifier added last was on top, so its shift of (0,2,0) has to come back at index 0.
    EXPECT_EQ(static_cast<ShiftOsm*>(stack->GetModifier(0))->shift, Point3(0, 2, 0));
    ASSERT_NE(node->GetWSMDerivedObject(), nullptr);
    EXPECT_EQ(node->GetWSMDerivedObject()->NumModifiers(), 1);
    EXPECT_EQ(Verts(), before);

    // A derived object's chunk that claims too many modifiers is refused.
    IDerivedObject loose(false);
    ChunkSaveStream damaged;
    ChunkDataWriter w(&damaged);
    w.Begin(0x0100);
    // One more than the limit, with no modifier data after it, so the count alone must cause the
    // refusal.
    w.U32(IDerivedObject::kMaxModifiers + 1);
    w.End();
    ChunkLoadStream in(damaged.Data());
    EXPECT_EQ(loose.Load(&in), IO_ERROR);
    // The one reference left is the slot for the object below; the refused count made no modifier
    // slots.
    EXPECT_EQ(loose.NumRefs(), 1);
}

TEST_F(Pipeline, StacksRefuseWhatTheyCannotHold) {
    auto* osm = new ShiftOsm;
    auto* wsm = new ShiftWsm;
    IDerivedObject* world = node->CreateWSMDerivedObject();
    EXPECT_FALSE(world->AddModifier(osm));    // the other kind
    // The stack is empty, so 0 is the only position it could accept.
    EXPECT_FALSE(world->AddModifier(wsm, 1)); // beyond the stack
    EXPECT_FALSE(world->AddModifier(nullptr));
    EXPECT_FALSE(ip->AddModifier(*node, *wsm, 2));
    EXPECT_EQ(world->ReferenceObject(world), REF_FAIL);
    // A loop of derived objects, as a damaged scene file may set it, is broken.
    IDerivedObject* lower = CreateDerivedObject(Triangle());
    IDerivedObject* upper = CreateDerivedObject(lower);
    EXPECT_EQ(lower->ReferenceObject(upper), REF_FAIL);
    lower->ReplaceReference(0, upper);
    EXPECT_EQ(lower->GetObjRef(), nullptr);
    EXPECT_EQ(EvalPipeline(upper, 0, nullptr).os.obj, nullptr);
    // FALSE keeps upper alive even if this was its last reference, so the DeleteThis below still
    // has an object to delete.
    lower->ReplaceReference(0, nullptr, FALSE);
    upper->DeleteThis();
    // A node without an object has nothing to modify, so wsm is refused again and stays free for
    // use below.
    INode* empty = ip->GetScene().CreateObjectNode(nullptr);
    EXPECT_FALSE(ip->AddModifier(*empty, *wsm));

    ASSERT_TRUE(ip->AddModifier(*node, *wsm));
    auto* second = new ShiftWsm(Point3(0, 0, 1));
    ASSERT_TRUE(ip->AddModifier(*node, *second, 1)); // at the bottom
    EXPECT_EQ(world->GetModifier(1), second);
    // Removes wsm from the top, so second moves from index 1 to 0.
    world->DeleteModifier(0);
    EXPECT_EQ(world->NumModifiers(), 1);
    EXPECT_EQ(world->GetModifier(0), second);
    EXPECT_EQ(Verts().front(), Point3(0, 0, 1));
    // No stack took it, so it still belongs to the test.
    delete osm;
}

TEST_F(Pipeline, AnEvaluationReachingItsNodeOrThrowingEndsWithoutHarm) {
    auto* wsm = new ShiftWsm(Point3(0, 0, 1));
    // Valid at no time, so each evaluation below runs the modifier again and a new `during` takes
    // effect without a notification.
    wsm->valid = [](TimeValue) { return NEVER; };
    ip->AddModifier(*node, *wsm);
    // Starts as a non-null pointer, so the null found later must come from the inner evaluation.
    Object* inner = base;
    wsm->during = [&](INode* n) { inner = n->EvalWorldState(0).obj; };
    EXPECT_NE(node->EvalWorldState(0).obj, nullptr);
    EXPECT_EQ(inner, nullptr); // the last state: none yet
    wsm->during = [](INode*) { throw std::runtime_error("modifier failed"); };
    // The exception does not leave EvalWorldState; the caller gets a state without an object.
    EXPECT_EQ(node->EvalWorldState(0).obj, nullptr);
    wsm->during = nullptr;
    // The node evaluates normally after the throw, and a height of 1 shows that earlier runs have
    // not added up.
    EXPECT_EQ(Verts().front(), Point3(0, 0, 1));
}

TEST_F(Pipeline, ThreadsEvaluatingAtOneTimeShareOneState) {
    auto* wsm = new ShiftWsm(Point3(0, 0, 1));
    wsm->valid = [](TimeValue t) { return Interval(t, t); };
    ip->AddModifier(*node, *wsm);
    // Sized before the threads start, so each thread writes only its own element and needs no
    // lock.
    std::vector<Object*> seen(8);
    std::vector<float> heights(8);
    std::vector<std::thread> threads;
    for (int k = 0; k < 8; ++k)
        threads.emplace_back([&, k] {
            seen[k] = node->EvalWorldState(3).obj;
            // The third vertex starts at z = 0, so one run gives 1; a second run on the same mesh
            // would give 2.
            heights[k] = static_cast<TriObject*>(seen[k])->GetMesh().verts[2].z;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wsm->calls, 1);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(seen[k], seen[0]);
        EXPECT_EQ(heights[k], 1.0f);
    }
}

TEST(ObjectValidity, UpdatesAreRecordedByChannel) {
    // The log is shared, so entries from earlier code have to go before calls are counted.
    CallLog::Clear();
    TriObject* tri = CreateNewTriObject();
    tri->UpdateValidity(GEOM_CHAN_NUM, Interval(3, 7));
    tri->UpdateValidity(TOPO_CHAN_NUM, FOREVER);
    const auto calls = CallLog::Entries("UpdateValidity");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, "chan=1 [3, 7]");
    EXPECT_EQ(calls[1].text, "chan=0 [-2147483648, 2147483647]");
    // Nothing references this object, so the test deletes it itself.
    tri->DeleteThis();
}

} // namespace
