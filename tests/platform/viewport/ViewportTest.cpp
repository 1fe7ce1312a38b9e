// The viewport: hits, snapping, and the user picking nodes while a pick mode runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/CallLog.h"
#include "platform/core/Interface.h"
#include "platform/scene/INode.h"
#include "platform/viewport/Viewport.h"
#include "platform/win32/user/Input.h"

namespace {

// A node pick mode like the module's: HitTest asks the core for the node under the
// point with its filter, Pick adds the closest hit.
struct ListMode : PickModeCallback, PickNodeCallback {
    // One log shared by every callback, so a test can compare the exact order of calls and not
    // only their number.
    std::vector<std::string> calls;
    std::vector<INode*> picked;
    // With these defaults a pick keeps the mode running and a right click ends it; tests flip them
    // to take the other path.
    BOOL pickEnds = FALSE, rightEnds = TRUE;
    const MCHAR* refuse = nullptr; // a name the filter refuses
    BOOL HitTest(IObjParam* ip, HWND hwnd, ViewExp* vpt, IPoint2 m, int) override {
        calls.push_back("HitTest");
        // Passing this as the filter means a refused node makes HitTest answer FALSE, and then no
        // Pick follows.
        return ip->PickNode(hwnd, m, this) ? TRUE : FALSE;
    }
    BOOL Pick(IObjParam*, ViewExp* vpt) override {
        calls.push_back("Pick");
        picked.push_back(vpt->GetClosestHit());
        return pickEnds;
    }
    BOOL RightClick(IObjParam*, ViewExp*) override {
        calls.push_back("RightClick");
        return rightEnds;
    }
    void EnterMode(IObjParam*) override { calls.push_back("Enter"); }
    void ExitMode(IObjParam*) override { calls.push_back("Exit"); }
    PickNodeCallback* GetFilter() override { return this; }
    // The null check comes first because the name is read from n. With refuse left null every real
    // node is accepted.
    BOOL Filter(INode* n) override { return n && !(refuse && MSTR(n->GetName()) == refuse); }
};

struct Picking : ::testing::Test {
    Interface* ip = GetCOREInterface();
    INode* a = nullptr;
    INode* b = nullptr;
    ListMode mode;
    // Scene and placements are emptied before the two nodes are made, so nothing from an earlier
    // test lies under the pointer. The log is cleared last to drop whatever setting the mode
    // wrote, so expected lists start empty.
    void SetUp() override {
        ip->Reset();
        Viewport::Active().ClearPlaces();
        a = ip->GetScene().CreateObjectNode(nullptr, u"Line01");
        b = ip->GetScene().CreateObjectNode(nullptr, u"Box01");
        ip->SetPickMode(&mode);
        mode.calls.clear();
    }
    // The core holds the address of mode, a member of this fixture, so it has to let go before the
    // fixture is destroyed.
    void TearDown() override { ip->ClearPickMode(); }
};

TEST_F(Picking, AClickRunsHitTestThenPickWithTheClosestHit) {
    UserMoveOverNode(a);
    EXPECT_EQ(mode.calls, std::vector<std::string>{"HitTest"});
    mode.calls.clear();
    UserClickNode(a);
    UserClickNode(b);
    // A move alone costs one HitTest, as seen above; each click logs two and then Pick, so two
    // clicks give six entries.
    EXPECT_EQ(mode.calls, (std::vector<std::string>{"HitTest", "HitTest", "Pick", "HitTest",
                                                    "HitTest", "Pick"}));
    EXPECT_EQ(mode.picked, (std::vector<INode*>{a, b}));
    EXPECT_EQ(ip->GetCurPickMode(), &mode); // Pick answered FALSE: the mode stays
    mode.pickEnds = TRUE;
    UserClickNode(a);
    EXPECT_EQ(ip->GetCurPickMode(), nullptr);
    EXPECT_EQ(mode.calls.back(), "Exit");
}

TEST_F(Picking, RefusedNodesEmptySpaceAndDeletedNodesArePickedByNoOne) {
    mode.refuse = u"Box01";
    UserClickNode(b);
    UserClickEmpty();
    // The point must be read while the node still exists; afterwards only raw coordinates can
    // reach that spot.
    IPoint2 where = Viewport::Active().PointOf(a);
    ip->GetScene().DeleteNode(a);
    UserClick(Viewport::Active().GetHWnd(), where.x, where.y); // where the deleted node was
    EXPECT_TRUE(mode.picked.empty());
    // HitTest may still be logged for these clicks, so only the Pick entries are counted.
    EXPECT_EQ(std::count(mode.calls.begin(), mode.calls.end(), "Pick"), 0);
    // A node placed on top of another is the one picked there.
    INode* c = ip->GetScene().CreateObjectNode(nullptr, u"Top");
    IPoint2 p = Viewport::Active().PointOf(b);
    // The small rectangle is centred on the point of b. Both nodes pass the filter from here on,
    // so only their stacking decides which one is hit.
    Viewport::Active().PlaceNode(c, RECT{p.x - 2, p.y - 2, p.x + 2, p.y + 2});
    mode.refuse = nullptr;
    UserClickNode(c);
    EXPECT_EQ(mode.picked, std::vector<INode*>{c});
}

TEST_F(Picking, ARightClickEndsTheModeWhenItSaysSo) {
    mode.rightEnds = FALSE;
    UserRightClickViewport();
    EXPECT_EQ(ip->GetCurPickMode(), &mode);
    mode.rightEnds = TRUE;
    UserRightClickViewport();
    EXPECT_EQ(ip->GetCurPickMode(), nullptr);
    // Exit appears once, after the second click; the first was answered FALSE and left the mode in
    // place.
    EXPECT_EQ(mode.calls, (std::vector<std::string>{"RightClick", "RightClick", "Exit"}));
    // Without a mode the viewport does nothing.
    UserClickNode(a);
    EXPECT_EQ(mode.calls.size(), 3u);
}

TEST_F(Picking, PickByNameOffersWhatTheFilterAccepts) {
    mode.refuse = u"Box01";
    EXPECT_FALSE(UserPickByName(b));
    EXPECT_TRUE(UserPickByName(a));
    EXPECT_EQ(mode.picked, std::vector<INode*>{a});
    // pickEnds is FALSE, so the mode is still running and the refusal is not due to a mode that
    // has ended.
    EXPECT_FALSE(UserPickByName(nullptr));
}

TEST(ViewExpTest, ClosestHitSnapAndPreview) {
    ViewExp v;
    // These addresses lead to no real node; the test only compares them and must not read through
    // them.
    INode* n1 = reinterpret_cast<INode*>(0x1000);
    INode* n2 = reinterpret_cast<INode*>(0x2000);
    EXPECT_EQ(v.GetClosestHit(), nullptr);
    v.LogHit(n1, nullptr, 5, 0);
    v.LogHit(n2, nullptr, 3, 0);
    v.LogHit(n1, nullptr, 3, 0); // a tie: the earlier stays
    EXPECT_EQ(v.GetClosestHit(), n2);
    // Losing hits stay in the list: distances 5, 3 and 3 make three entries.
    EXPECT_EQ(v.HitCount(), 3);
    v.ClearHitList();
    EXPECT_EQ(v.GetClosestHit(), nullptr);
    IPoint2 out;
    Point3 p = v.SnapPoint(IPoint2(25, 10), out);
    // Without a snap function the point passes through unchanged, while the world y is the negated
    // screen y: 10 becomes -10.
    EXPECT_EQ(out, IPoint2(25, 10));
    EXPECT_EQ(p.x, 25.0f);
    EXPECT_EQ(p.y, -10.0f);
    v.SetSnapFunction([](const IPoint2& in, IPoint2& o) {
        // Integer division drops the remainder, so (27, 13) snaps to (20, 10).
        o = IPoint2(in.x / 10 * 10, in.y / 10 * 10);
        return Point3(static_cast<float>(o.x), 0.0f, 0.0f);
    });
    EXPECT_EQ(v.SnapPoint(IPoint2(27, 13), out).x, 20.0f);
    EXPECT_EQ(out, IPoint2(20, 10));
    CallLog::Clear();
    v.SnapPreview(IPoint2(4, 5), out);
    ASSERT_EQ(CallLog::Entries("SnapPreview").size(), 1u);
    EXPECT_EQ(CallLog::Entries("SnapPreview")[0].text, "4,5");
}

} // namespace
