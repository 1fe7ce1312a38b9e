// The core interface: progress recording as the build sees it, the cancel
// countdown, scene access and redraw recording.
#include "platform/core/Interface.h"

#include <gtest/gtest.h>

#include "platform/base/CallLog.h"

namespace {

DWORD Noop(LPVOID) { return 0; }

// The interface is one object shared by the tests, so it is reset on both sides of each one, and
// the global call log is emptied before it.
struct CoreInterface : ::testing::Test {
    Interface* ip = GetCOREInterface();
    void SetUp() override {
        ip->Reset();
        CallLog::Clear();
    }
    void TearDown() override {
        // The progress test's listener captures a vector local to that test, already destroyed
        // here. Dropping it before Reset keeps any later progress call from writing to it.
        ip->SetProgressListener(nullptr);
        ip->Reset();
    }
};

TEST_F(CoreInterface, IsOneObjectAlsoAsObjParam) {
    EXPECT_EQ(GetCOREInterface(), ip);
    EXPECT_EQ(static_cast<Interface*>(GetIObjParam()), ip);
}

// The recorded sequence is Start, 0, Start, 50, End, 10, End, which makes seven calls; index 3 is
// the titled inner update and index 1 an untitled one. ProgressEnd closes the innermost phase, so
// the update to 10 counts for the outer one again.
TEST_F(CoreInterface, ProgressIsRecordedInOrderAndSeenByTheListener) {
    std::vector<ProgressCall::Kind> heard;
    ip->SetProgressListener([&](const ProgressCall& c) { heard.push_back(c.kind); });
    ip->ProgressStart(u"Surface Building", TRUE, Noop, nullptr);
    ip->ProgressUpdate(0);
    ip->ProgressStart(u"Platform Building: Box001", TRUE, Noop, nullptr);
    ip->ProgressUpdate(50, FALSE, u"half");
    ip->ProgressEnd();
    ip->ProgressUpdate(10);
    EXPECT_EQ(ip->ProgressDepth(), 1);
    ip->ProgressEnd();
    EXPECT_FALSE(ip->ProgressOpen());

    const auto& calls = ip->ProgressCalls();
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0].kind, ProgressCall::Start);
    // Titles go in as UTF-16 literals and are recorded as narrow strings.
    EXPECT_EQ(calls[0].title, "Surface Building");
    EXPECT_EQ(calls[0].dispBar, TRUE);
    EXPECT_EQ(calls[3].percent, 50);
    EXPECT_EQ(calls[3].showPercent, FALSE);
    EXPECT_TRUE(calls[3].hasTitle);
    EXPECT_EQ(calls[3].title, "half");
    EXPECT_FALSE(calls[1].hasTitle);
    EXPECT_EQ(heard.size(), calls.size());
    EXPECT_EQ(heard.back(), ProgressCall::End);
    // Updates of the inner phase are not the outer phase's.
    EXPECT_EQ(ip->ProgressUpdatesOf("Surface Building"), (std::vector<int>{0, 10}));
    EXPECT_EQ(ip->ProgressUpdatesOf("Platform Building: Box001"), (std::vector<int>{50}));
    // A phase that was never started gives an empty list.
    EXPECT_TRUE(ip->ProgressUpdatesOf("Mesh Building").empty());
}

TEST_F(CoreInterface, CancelIsSetRightAfterTheKthUpdateAndStays) {
    ip->ProgressStart(u"Surface Building", TRUE, Noop, nullptr);
    // The countdown counts ProgressUpdate calls, not percentages: two pass and the third sets the
    // flag.
    ip->SetCancelAfterUpdates(3);
    for (int k = 1; k <= 2; ++k) {
        ip->ProgressUpdate(k);
        EXPECT_FALSE(ip->GetCancel()) << "after update " << k;
    }
    ip->ProgressUpdate(3);
    EXPECT_TRUE(ip->GetCancel());
    ip->ProgressEnd();
    ip->ProgressStart(u"Mesh Building", TRUE, Noop, nullptr);
    EXPECT_TRUE(ip->GetCancel());   // a new bar does not clear it by default
    // Clearing the flag by hand doesn't rearm the countdown, so the next update leaves it clear.
    ip->SetCancel(FALSE);
    ip->ProgressUpdate(1);
    EXPECT_FALSE(ip->GetCancel());  // the countdown fired once

    // Without the disarming call that follows, the next update would set the flag.
    ip->SetCancelAfterUpdates(1);
    ip->SetCancelAfterUpdates(0);   // disarmed
    ip->ProgressUpdate(2);
    EXPECT_FALSE(ip->GetCancel());

    ip->SetCancel(TRUE);
    // With this switch on, ProgressStart clears a pending cancel, the opposite of the default
    // checked above.
    ip->SetCancelClearedAtStart(true);
    ip->ProgressStart(u"Again", TRUE, Noop, nullptr);
    EXPECT_FALSE(ip->GetCancel());
}

TEST_F(CoreInterface, SceneAccessRedrawAndReset) {
    INode* node = ip->GetScene().CreateObjectNode(nullptr);
    EXPECT_EQ(ip->GetINodeByHandle(node->GetHandle()), node);
    EXPECT_EQ(ip->GetRootNode()->GetChildNode(0), node);
    ip->RedrawViews(5, REDRAW_NORMAL);
    auto redraws = CallLog::Entries("RedrawViews");
    ASSERT_EQ(redraws.size(), 1u);
    EXPECT_EQ(redraws[0].text, "t=5 flags=8");

    // The handle is copied while the node exists, because the lookup after Reset must not go
    // through the node pointer.
    const ULONG handle = node->GetHandle();
    ip->SetTime(160);
    ip->SetCancel(TRUE);
    // This phase is left open on purpose. Time, cancel flag, scene and progress all hold something
    // before Reset, so the checks after it can't pass on untouched defaults.
    ip->ProgressStart(u"x", TRUE, nullptr, nullptr);
    ip->Reset();
    EXPECT_EQ(ip->GetINodeByHandle(handle), nullptr);
    EXPECT_EQ(ip->GetRootNode()->NumberOfChildren(), 0);
    EXPECT_EQ(ip->GetTime(), 0);
    EXPECT_FALSE(ip->GetCancel());
    EXPECT_FALSE(ip->ProgressOpen());
    EXPECT_TRUE(ip->ProgressCalls().empty());
}

}  // namespace

namespace {

// A pick mode that records its calls.
struct LoggingMode : PickModeCallback {
    // Not owned: the vector must outlive the mode, which appends to it on each enter and exit.
    std::vector<std::string>* log;
    std::string name;
    LoggingMode(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    BOOL HitTest(IObjParam*, HWND, ViewExp*, IPoint2, int) override { return FALSE; }
    BOOL Pick(IObjParam*, ViewExp*) override { return FALSE; }
    void EnterMode(IObjParam* ip) override { log->push_back(name + ".Enter"); }
    void ExitMode(IObjParam* ip) override { log->push_back(name + ".Exit"); }
};

// Switching from A to B logs A.Exit before B.Enter, and setting B again only exits it, without a
// new enter. The second ClearPickMode adds nothing, so the log ends at six entries.
TEST_F(CoreInterface, EveryEnterModeGetsOneExitMode) {
    std::vector<std::string> log;
    // Both modes live on the stack while the interface holds a pointer to the active one, so the
    // test has to leave none active when it returns.
    LoggingMode a(&log, "A"), b(&log, "B");
    ip->SetPickMode(&a);
    ip->SetPickMode(&b); // ends A first
    EXPECT_EQ(ip->GetCurPickMode(), &b);
    ip->SetPickMode(&b); // the active mode again: ends it
    EXPECT_EQ(ip->GetCurPickMode(), nullptr);
    ip->SetPickMode(&a);
    ip->ClearPickMode();
    ip->ClearPickMode(); // nothing active: nothing called
    EXPECT_EQ(log, (std::vector<std::string>{"A.Enter", "A.Exit", "B.Enter", "B.Exit", "A.Enter",
                                             "A.Exit"}));
    // Without a viewport layer nothing lies under any point.
    EXPECT_EQ(ip->PickNode(nullptr, IPoint2(1, 1), nullptr), nullptr);
}

} // namespace
