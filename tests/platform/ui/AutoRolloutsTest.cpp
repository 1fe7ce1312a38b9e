// Automatic rollouts and parameter maps: opened and closed through the class
// descriptor, controls bound to the block, messages passed on to the user
// procedure, the pick-node button.
#include <gtest/gtest.h>

#include "UiFixtures.h"
#include "platform/ui/CustButton.h"
#include "platform/ui/CustEdit.h"
#include "platform/ui/Spinner.h"
#include "platform/viewport/Viewport.h"
#include "platform/win32/user/Dialog.h"

namespace uitest {
namespace {

struct Rollouts : UiFixture {
    TestObject* obj = nullptr;
    // The base fixture is set up before the object is made. The block is checked because the tests
    // use obj->pblock without looking.
    void SetUp() override {
        UiFixture::SetUp();
        obj = new TestObject();
        ASSERT_NE(obj->pblock, nullptr);
        Desc().BeginEditParams(GetIObjParam(), obj, 0, nullptr);
    }
    void TearDown() override {
        // The rollouts are bound to the object's block, so they close before the object is
        // deleted. A test may have closed them already, so a second EndEditParams has to do no
        // harm.
        Desc().EndEditParams(GetIObjParam(), obj, 0, nullptr);
        delete obj;
        UiFixture::TearDown();
    }
    // Looked up afresh on every call, because reopening the rollouts makes new windows. It needs
    // the rollouts open: FindOpenParamMap gives null for a closed map, and the result is used
    // unchecked.
    HWND Params() { return FindOpenParamMap(&BlockDesc(), kMapParams)->GetHWnd(); }
    HWND Item(int id) { return GetDlgItem(Params(), id); }
};

TEST_F(Rollouts, OpenInDeclarationOrderWithTitlesAndCloseTellingTheProcedure) {
    RolloutPanel* panel = GetCommandPanel();
    ASSERT_EQ(panel->NumRollouts(), 2);
    EXPECT_EQ(panel->GetRolloutTitle(0), u"Parameters");
    EXPECT_EQ(panel->GetRolloutTitle(1), u"Param");
    EXPECT_EQ(panel->GetRolloutWindow(0), Params());
    IParamMap2* map = FindOpenParamMap(&BlockDesc(), kMapParams);
    EXPECT_EQ(map->GetParamBlock(), obj->pblock);
    EXPECT_EQ(map->GetMapID(), kMapParams);
    // A map id that is not open gives null and no other map.
    EXPECT_EQ(FindOpenParamMap(&BlockDesc(), 9), nullptr);
    ASSERT_FALSE(ParamsProc().heard.empty());
    EXPECT_EQ(ParamsProc().heard[0].msg, static_cast<UINT>(WM_INITDIALOG));
    // The controls show the block's defaults when the procedure first hears of them.
    MCHAR text[32];
    GetWindowTextW(Item(kEditSize), text, 32);
    EXPECT_EQ(MSTR(text), u"100.0");
    GetWindowTextW(Item(kEditIter), text, 32);
    EXPECT_EQ(MSTR(text), u"10");
    EXPECT_EQ(IsDlgButtonChecked(Params(), kRadio1), BST_CHECKED);
    // Opening again closes first: still two rollouts.
    Desc().BeginEditParams(GetIObjParam(), obj, 0, nullptr);
    EXPECT_EQ(panel->NumRollouts(), 2);
    // The reopening closed the first set of rollouts, and with it went one DeleteThis on the
    // procedure.
    EXPECT_EQ(ParamsProc().deleted, 1);
    // Clear drops the recorded messages but not the deletion count, which is why the count reaches
    // 2 below.
    ParamsProc().Clear();
    Desc().EndEditParams(GetIObjParam(), obj, 0, nullptr);
    EXPECT_EQ(panel->NumRollouts(), 0);
    EXPECT_EQ(ParamsProc().Messages(), std::vector<UINT>{WM_DESTROY});
    EXPECT_EQ(ParamsProc().deleted, 2);
    EXPECT_EQ(FindOpenParamMap(&BlockDesc(), kMapParams), nullptr);
}

TEST_F(Rollouts, ADragWritesTheBlockAtEveryStepBeforeTheProcedureHearsIt) {
    // A time of its own lets the loop check that the spinner messages carry the current time.
    GetCOREInterface()->SetTime(160);
    ParamsProc().Clear();
    // Two steps from the default 100: 100 + 2 = 102, then 102 + 3 = 105. Each step sends a change
    // message, and letting go sends the button-up.
    UserDragSpinner(Item(kSpinSize), {2, 3});
    EXPECT_FLOAT_EQ(obj->pblock->GetFloat(kSize), 105.0f);
    auto& h = ParamsProc().heard;
    std::vector<UINT> spinner;
    std::vector<float> seen;
    for (const Heard& m : h)
        if (m.msg == CC_SPINNER_CHANGE || m.msg == CC_SPINNER_BUTTONUP) {
            spinner.push_back(m.msg);
            // blockValue is the block's value as the procedure saw it on hearing the message.
            // Seeing 102 at the first step proves that the block was written before the message
            // was passed on.
            seen.push_back(m.blockValue);
            EXPECT_EQ(m.t, 160);
            EXPECT_EQ(LOWORD(m.wParam), kSpinSize);
        }
    EXPECT_EQ(spinner,
              (std::vector<UINT>{CC_SPINNER_CHANGE, CC_SPINNER_CHANGE, CC_SPINNER_BUTTONUP}));
    EXPECT_EQ(seen, (std::vector<float>{102.0f, 105.0f, 105.0f}));
    // A typed value is clamped to the parameter's range.
    UserTypeInEdit(Item(kEditSize), u"-3");
    // -3 lies below the range and becomes its lower end, 0.0001; the 40 typed next becomes the
    // upper end, 16.
    EXPECT_FLOAT_EQ(obj->pblock->GetFloat(kSize), 0.0001f);
    UserTypeInEdit(Item(kEditIter), u"40");
    EXPECT_EQ(obj->pblock->GetInt(kIter), 16);
    // A right click resets to the parameter's default.
    UserRightClickSpinner(Item(kSpinIter));
    EXPECT_EQ(obj->pblock->GetInt(kIter), 10);
}

TEST_F(Rollouts, CheckBoxAndRadioButtonsWriteAndTheButtonReachesTheProcedure) {
    ParamsProc().Clear();
    UserClickControl(Item(kCheck));
    EXPECT_EQ(obj->pblock->GetInt(kSplit), 1);
    UserClickControl(Item(kRadio2));
    // The second radio button stores 2, and the first loses its mark, since the two share one
    // parameter.
    EXPECT_EQ(obj->pblock->GetInt(kType), 2);
    EXPECT_EQ(IsDlgButtonChecked(Params(), kRadio1), BST_UNCHECKED);
    UserClickControl(Item(kButton));
    std::vector<WORD> commands;
    for (const Heard& m : ParamsProc().heard)
        if (m.msg == WM_COMMAND) commands.push_back(LOWORD(m.wParam));
    // One WM_COMMAND for each click, in the order of the clicks. The check box and the radio
    // button reach the procedure too, though the map has already handled them.
    EXPECT_EQ(commands, (std::vector<WORD>{kCheck, kRadio2, kButton}));
}

TEST_F(Rollouts, InvalidateUIShowsValuesWrittenElsewhere) {
    obj->pblock->SetValue(kSize, 0, 25.0f);
    obj->pblock->SetValue(kSplit, 0, 1);
    ISpinnerControl* s = GetISpinner(Item(kSpinSize));
    // Made indeterminate so that the test also shows InvalidateUI clearing that state.
    s->SetIndeterminate(TRUE);
    // Writing to the block does not refresh the control by itself; the spinner still shows the old
    // 100 until InvalidateUI.
    EXPECT_FLOAT_EQ(s->GetFVal(), 100.0f);
    BlockDesc().InvalidateUI();
    EXPECT_FLOAT_EQ(s->GetFVal(), 25.0f);
    EXPECT_FALSE(s->IsIndeterminate());
    EXPECT_EQ(IsDlgButtonChecked(Params(), kCheck), BST_CHECKED);
    ReleaseISpinner(s);
}

TEST_F(Rollouts, APickNodeButtonPicksOneNodeAndShowsItsName) {
    Interface* ip = GetCOREInterface();
    INode* box = ip->GetScene().CreateObjectNode(nullptr, u"Box01");
    HWND pickDlg = FindOpenParamMap(&BlockDesc(), kMapPick)->GetHWnd();
    ICustButton* button = GetICustButton(GetDlgItem(pickDlg, kPickButton));
    // With no node picked, the button shows the caption from its template.
    EXPECT_EQ(button->GetText(), u"OnRunDriving");
    UserClickControl(button->GetHwnd());
    ASSERT_NE(ip->GetCurPickMode(), nullptr);
    // The button stays pressed for as long as the pick mode runs.
    EXPECT_TRUE(button->IsChecked());
    UserClickEmpty(); // nothing there: the mode stays
    EXPECT_NE(ip->GetCurPickMode(), nullptr);
    UserClickNode(box);
    // One hit does all of it: the node goes into the block, the mode ends, the button comes up and
    // its caption becomes the node's name.
    EXPECT_EQ(obj->pblock->GetINode(kNode), box);
    EXPECT_EQ(ip->GetCurPickMode(), nullptr);
    EXPECT_FALSE(button->IsChecked());
    EXPECT_EQ(button->GetText(), u"Box01");
    // Clicking the button twice starts and ends the mode; a right click ends it too.
    UserClickControl(button->GetHwnd());
    UserClickControl(button->GetHwnd());
    EXPECT_EQ(ip->GetCurPickMode(), nullptr);
    UserClickControl(button->GetHwnd());
    UserRightClickViewport();
    EXPECT_EQ(ip->GetCurPickMode(), nullptr);
    EXPECT_FALSE(button->IsChecked());
    // Closing the rollouts while the mode runs ends it first.
    UserClickControl(button->GetHwnd());
    // The button interface is given back before EndEditParams destroys its window. The pick mode
    // is left running on purpose, so that the closing has to end it.
    ReleaseICustButton(button);
    Desc().EndEditParams(GetIObjParam(), obj, 0, nullptr);
    EXPECT_EQ(ip->GetCurPickMode(), nullptr);
    // A deleted node empties the button's caption back to the template's.
    Desc().BeginEditParams(GetIObjParam(), obj, 0, nullptr);
    // The earlier window went with the closed rollouts, so the handle has to be fetched again.
    pickDlg = FindOpenParamMap(&BlockDesc(), kMapPick)->GetHWnd();
    MCHAR text[32];
    GetDlgItemTextW(pickDlg, kPickButton, text, 32);
    // The reopened button takes its caption from the node still stored in the block.
    EXPECT_EQ(MSTR(text), u"Box01");
    ip->GetScene().DeleteNode(box);
    // The caption is read again after InvalidateUI; by then the block no longer yields the deleted
    // node.
    BlockDesc().InvalidateUI();
    GetDlgItemTextW(pickDlg, kPickButton, text, 32);
    EXPECT_EQ(MSTR(text), u"OnRunDriving");
}

TEST_F(Rollouts, AClosedRolloutTakesNoClicksAndTheOnesBelowMoveUp) {
    RolloutPanel* panel = GetCommandPanel();
    RECT before, after;
    // The second title's position is taken before the first rollout closes, so that the move
    // upwards can be measured.
    GetWindowRect(panel->GetTitleWindow(1), &before);
    UserClickControl(panel->GetTitleWindow(0));
    EXPECT_FALSE(panel->IsRolloutOpen(0));
    GetWindowRect(panel->GetTitleWindow(1), &after);
    EXPECT_LT(after.top, before.top);
    ParamsProc().Clear();
    // The button's window still exists in the closed rollout, but a click on it must not reach the
    // procedure.
    UserClickControl(Item(kButton));
    EXPECT_TRUE(ParamsProc().heard.empty());
    UserClickControl(panel->GetTitleWindow(0));
    EXPECT_TRUE(panel->IsRolloutOpen(0));
    UserClickControl(Item(kButton));
    EXPECT_EQ(ParamsProc().Messages(), std::vector<UINT>{WM_COMMAND});
}

TEST_F(Rollouts, AMissingDialogIsSkippedAndRecorded) {
    // The rollouts from SetUp are closed first, so that the next opening has to look for the
    // templates again.
    Desc().EndEditParams(GetIObjParam(), obj, 0, nullptr);
    UnregisterModuleResources(Module());
    CallLog::Clear();
    Desc().BeginEditParams(GetIObjParam(), obj, 0, nullptr);
    EXPECT_EQ(GetCommandPanel()->NumRollouts(), 0);
    // Both maps are tried and both are recorded: a missing template for the first does not stop
    // the second.
    EXPECT_EQ(CallLog::Count("CreateDialog"), 2);
    // Puts back the table that this test took away.
    ASSERT_TRUE(RegisterModuleResources(Module(), &kTable));
}

} // namespace
} // namespace uitest
