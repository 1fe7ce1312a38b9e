// The custom controls driven as a user would: buttons, spinners with their
// edits, colour swatches and the colour dialog.
#include <gtest/gtest.h>

#include "UiFixtures.h"
#include "platform/ui/ColorSwatch.h"
#include "platform/ui/CustButton.h"
#include "platform/ui/CustEdit.h"
#include "platform/ui/HSVDlg.h"
#include "platform/ui/Spinner.h"
#include "platform/win32/user/Dialog.h"
#include "platform/win32/user/Gdi.h"

namespace uitest {
namespace {

// Simulated clicks, drags and typing go to custom controls in a dialog, and the tests check the
// resulting values, texts and messages. Record is the procedure of the dialogs created here and
// appends command and control messages to one static list, which Heard returns. Controls::SetUp
// links each spinner to its edit, sets limits before values, and empties the list last, so a test
// starts with no messages from setup. Codes and EditText then read back what the parent heard and
// what the user would see. The drop and colour dialog tests use small recording classes of their
// own.
struct Msg {
    UINT msg;
    WORD id, high;
    LPARAM lParam;
};

// Record is a plain callback with no fixture pointer, so the list has to be static. It outlives
// each test, and a reference to an element is good only until the next push_back or clear.
std::vector<Msg>& Heard() {
    static std::vector<Msg> heard;
    return heard;
}

INT_PTR Record(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    // WM_USER is 0x400, so 0x400 to 0x6FFF is kept next to WM_COMMAND, while painting, focus and
    // mouse traffic is dropped. Without the filter the exact counts in the tests would not hold.
    if (msg == WM_COMMAND || (msg >= WM_USER && msg < 0x7000))
        Heard().push_back(Msg{msg, LOWORD(wParam), HIWORD(wParam), lParam});
    // FALSE tells the dialog manager that the message was not handled, so default processing goes
    // on.
    return FALSE;
}

// Gives each test the parameter dialog with two linked spinners: size at 100 within 0.0001 to 1e8,
// and iter at 10 within 1 to 16.
struct Controls : UiFixture {
    HWND host = nullptr, dlg = nullptr;
    ISpinnerControl* size = nullptr;
    ISpinnerControl* iter = nullptr;
    void SetUp() override {
        UiFixture::SetUp();
        // The dialog template has the child style and needs a parent. TearDown destroys this host
        // alone, and the dialog goes with it.
        host = CreateWindowExW(0, u"Static", u"", WS_VISIBLE, 0, 0, 200, 300, nullptr, nullptr,
                               nullptr, nullptr);
        dlg = CreateDialogParamW(Module(), MAKEINTRESOURCEW(kDlgParams), host, Record, 0);
        ASSERT_NE(dlg, nullptr);
        // The template does not include WS_VISIBLE, so the dialog stays hidden until this call.
        ShowWindow(dlg, SW_SHOW);
        size = GetISpinner(GetDlgItem(dlg, kSpinSize));
        iter = GetISpinner(GetDlgItem(dlg, kSpinIter));
        ASSERT_TRUE(size && iter);
        size->LinkToEdit(GetDlgItem(dlg, kEditSize), EDITTYPE_UNIVERSE);
        // Limits come before the value because SetValue clamps to them. FALSE leaves the current
        // value alone, which does not matter here as the value is set just below.
        size->SetLimits(0.0001f, 1e8f, FALSE);
        // One pixel of drag then changes the value by 1, which the sums in the drag tests count
        // on.
        size->SetScale(1.0f);
        size->SetValue(100.0f, FALSE);
        iter->LinkToEdit(GetDlgItem(dlg, kEditIter), EDITTYPE_INT);
        iter->SetLimits(1, 16, FALSE);
        iter->SetValue(10, FALSE);
        // This must stay the last step, or messages caused by creating and filling the controls
        // would be counted in the tests.
        Heard().clear();
    }
    void TearDown() override {
        // Both handles go back before the base TearDown, which compares the number of live handles
        // with the number at the start.
        ReleaseISpinner(size);
        ReleaseISpinner(iter);
        DestroyWindow(host);
        UiFixture::TearDown();
    }
    std::vector<UINT> Codes() const {
        std::vector<UINT> out;
        for (const Msg& m : Heard())
            out.push_back(m.msg);
        return out;
    }
    MSTR EditText(int id) const {
        // Room for 63 characters and the terminator; longer text would be cut.
        MCHAR buf[64];
        GetDlgItemTextW(dlg, id, buf, 64);
        return buf;
    }
};

// Follows one button through push, check, disabled and destroyed states. The running message count
// shows which steps notify: one for each of the two enabled clicks, none for the rest.
TEST_F(Controls, AButtonClickSendsCommandAndACheckButtonToggles) {
    ICustButton* b = GetICustButton(GetDlgItem(dlg, kButton));
    ASSERT_NE(b, nullptr);
    // Asking for a button handle on a window of another control class gives null instead of a
    // handle of the wrong type.
    EXPECT_EQ(GetICustButton(GetDlgItem(dlg, kSpinSize)), nullptr); // not a button
    EXPECT_EQ(b->GetText(), u"Generate Surface");
    UserClickControl(b->GetHwnd());
    ASSERT_EQ(Heard().size(), 1u);
    EXPECT_EQ(Heard()[0].msg, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(Heard()[0].id, kButton);
    EXPECT_EQ(Heard()[0].high, BN_CLICKED);
    EXPECT_FALSE(b->IsChecked()); // a push button stays up
    // The type can change on a live button; from here a click flips the checked state as well as
    // sending the command.
    b->SetType(CBT_CHECK);
    UserClickControl(b->GetHwnd());
    EXPECT_TRUE(b->IsChecked());
    b->SetCheck(FALSE);
    EXPECT_EQ(Heard().size(), 2u); // SetCheck does not notify
    b->SetText(u"Box01");
    MCHAR text[16];
    b->GetText(text, 16);
    EXPECT_EQ(MSTR(text), u"Box01");
    b->Disable();
    UserClickControl(b->GetHwnd());
    // The disabled button swallows the click, so the count stays at the two from the earlier
    // clicks.
    EXPECT_EQ(Heard().size(), 2u);
    EXPECT_FALSE(b->IsEnabled());
    // Through a handle whose window is gone everything is neutral.
    DestroyWindow(GetDlgItem(dlg, kButton));
    EXPECT_EQ(b->GetHwnd(), nullptr);
    EXPECT_FALSE(b->IsChecked());
    // There is no window to change, so this call just has to return without effect.
    b->SetCheck(TRUE);
    EXPECT_EQ(b->GetText(), u"");
    // The handle outlives its window and still has to be released, or the live handle count in
    // TearDown would be one too high.
    ReleaseICustButton(b);
}

TEST_F(Controls, ASpinnerDragChangesThePerStepAndReleasesOnce) {
    // The list holds pixel moves, one mouse step each: 100 + 2 + 3 - 1 = 104. Three steps give
    // three change messages, and letting go adds a single button-up.
    UserDragSpinner(size->GetHwnd(), {2, 3, -1});
    EXPECT_EQ(Codes(), (std::vector<UINT>{CC_SPINNER_CHANGE, CC_SPINNER_CHANGE, CC_SPINNER_CHANGE,
                                          CC_SPINNER_BUTTONUP}));
    for (const Msg& m : Heard()) {
        EXPECT_EQ(m.id, kSpinSize);
        // Windows are compared, not pointers, so the check holds even if the message carries
        // another handle object for the same spinner.
        EXPECT_EQ(reinterpret_cast<ISpinnerControl*>(m.lParam)->GetHwnd(), size->GetHwnd());
    }
    EXPECT_EQ(Heard()[0].high, 1); // the button is held
    EXPECT_FLOAT_EQ(size->GetFVal(), 104.0f);
    EXPECT_EQ(EditText(kEditSize), u"104.0");
    // Ctrl makes each pixel ten steps; a drag stops at the limits.
    HoldKey(VK_CONTROL);
    UserDragSpinner(size->GetHwnd(), {1});
    ReleaseKey(VK_CONTROL);
    // 104 + 1 pixel x 10 = 114.
    EXPECT_FLOAT_EQ(size->GetFVal(), 114.0f);
    // Far more than the 6 units left between 10 and 16, so the value has to stop at the upper
    // limit.
    UserDragSpinner(iter->GetHwnd(), {100});
    EXPECT_EQ(iter->GetIVal(), 16);
    Heard().clear();
    UserDragSpinner(iter->GetHwnd(), {1}); // at the limit already: no change, still the release
    EXPECT_EQ(Codes(), (std::vector<UINT>{CC_SPINNER_BUTTONUP}));
}

TEST_F(Controls, ArrowClicksRightClicksAndACancelledDrag) {
    // Up once and down twice takes 10 to 11, 10 and then 9. Each click sends one change and one
    // button-up, which makes the six messages.
    UserClickSpinnerArrow(iter->GetHwnd(), true);
    UserClickSpinnerArrow(iter->GetHwnd(), false);
    UserClickSpinnerArrow(iter->GetHwnd(), false);
    EXPECT_EQ(iter->GetIVal(), 9);
    EXPECT_EQ(Heard().size(), 6u);
    // A right click resets: 0 held within the limits, or the reset value set.
    Heard().clear();
    UserRightClickSpinner(iter->GetHwnd());
    // The reset value was not set, so 0 is clamped to the lower limit of 1.
    EXPECT_EQ(iter->GetIVal(), 1);
    EXPECT_EQ(Codes(), (std::vector<UINT>{CC_SPINNER_CHANGE, CC_SPINNER_BUTTONUP}));
    size->SetResetValue(1.0f);
    UserRightClickSpinner(size->GetHwnd());
    EXPECT_FLOAT_EQ(size->GetFVal(), 1.0f);
    // A right click during a drag puts back the starting value.
    UserMouseDown(size->GetHwnd(), 5, 4);
    UserMouseMove(size->GetHwnd(), 5, 0);
    EXPECT_FLOAT_EQ(size->GetFVal(), 5.0f);
    // The left button is still down here, so this right click cancels the drag instead of applying
    // the reset value. Both would give 1 in this case.
    UserRightClick(size->GetHwnd(), 5, 0);
    EXPECT_FLOAT_EQ(size->GetFVal(), 1.0f);
    // The release that follows a cancelled drag must not bring the dragged value back.
    UserMouseUp(size->GetHwnd(), 5, 0);
    EXPECT_FLOAT_EQ(size->GetFVal(), 1.0f);
}

// One row of the typing table: what is entered, in which edit, and the outcome. For a refused
// entry the expected value is the one SetUp gave the spinner.
struct Typed {
    const MCHAR* text;
    bool isInt;
    float expected;     // the value after the entry
    bool taken;         // messages sent
    const MCHAR* shown; // the edit's text afterwards
};

// Each row runs as its own test with a fresh SetUp, so no row sees the value left by another.
class TypedEntries : public Controls, public ::testing::WithParamInterface<Typed> {};

TEST_P(TypedEntries, AreClampedOrRefused) {
    const Typed& c = GetParam();
    ISpinnerControl* s = c.isInt ? iter : size;
    // Types into the edit and not the spinner, so the text travels through the link made by
    // LinkToEdit before it is parsed and clamped.
    UserTypeInEdit(GetDlgItem(dlg, c.isInt ? kEditIter : kEditSize), c.text);
    EXPECT_FLOAT_EQ(c.isInt ? static_cast<float>(s->GetIVal()) : s->GetFVal(), c.expected);
    if (c.taken)
        EXPECT_EQ(Codes(), (std::vector<UINT>{CC_SPINNER_CHANGE, CC_SPINNER_BUTTONUP}));
    else
        EXPECT_TRUE(Codes().empty());
    // The edit shows the spinner's value either way.
    EXPECT_EQ(EditText(c.isInt ? kEditIter : kEditSize), MSTR(c.shown));
}

// Numbers outside the limits are clamped and count as taken: 0 becomes 0.0001, 1e9 becomes 1e8,
// and in the integer edit -4 becomes 1 and 99 becomes 16. 3.9 is cut to 3, not rounded. Text that
// is not a finite number as a whole is refused, so "1,5" is not read as 1, and the backspace row,
// which leaves an empty edit, keeps 100.
INSTANTIATE_TEST_SUITE_P(Table, TypedEntries,
                         ::testing::Values(Typed{u"25", false, 25.0f, true, u"25.0"},
                                           Typed{u" 2.5 ", false, 2.5f, true, u"2.5"},
                                           Typed{u"0", false, 0.0001f, true, u"0.0001"},
                                           Typed{u"1e9", false, 1e8f, true, u"100000000.0"},
                                           Typed{u"abc", false, 100.0f, false, u"100.0"},
                                           Typed{u"1,5", false, 100.0f, false, u"100.0"},
                                           Typed{u"nan", false, 100.0f, false, u"100.0"},
                                           Typed{u"\b", false, 100.0f, false, u"100.0"},
                                           Typed{u"7", true, 7.0f, true, u"7"},
                                           Typed{u"3.9", true, 3.0f, true, u"3"},
                                           Typed{u"-4", true, 1.0f, true, u"1"},
                                           Typed{u"99", true, 16.0f, true, u"16"}));

TEST_F(Controls, TypingReplacesTheSelectedTextAndEscapeRestoresIt) {
    HWND edit = GetDlgItem(dlg, kEditSize);
    // The click also selects the existing text, so the "12" typed next replaces "100.0" instead of
    // being inserted into it.
    UserClickControl(edit);
    UserTypeText(u"12");
    EXPECT_EQ(EditText(kEditSize), u"12");
    // The backspace removes the 2 and the 3 follows the remaining 1.
    UserTypeText(u"\b3");
    EXPECT_EQ(EditText(kEditSize), u"13");
    UserTypeText(u"\x1b");
    EXPECT_EQ(EditText(kEditSize), u"100.0");
    // Neither typing nor Escape reaches the spinner; an unfinished entry exists just in the edit.
    EXPECT_TRUE(Heard().empty());
    // Moving the focus away takes a changed entry.
    UserTypeText(u"42");
    // No Enter is typed, so losing the focus is what commits the 42. The restored text was
    // replaced whole, otherwise the value would contain its digits too.
    SetFocus(nullptr);
    EXPECT_FLOAT_EQ(size->GetFVal(), 42.0f);
    EXPECT_EQ(Codes(), (std::vector<UINT>{CC_SPINNER_CHANGE, CC_SPINNER_BUTTONUP}));
}

// Goes through the silent setters first, where limits and values change without a message, then
// the blank indeterminate state, and last a disabled spinner that ignores its user.
TEST_F(Controls, LimitsIndeterminateStateAndEnabling) {
    size->SetLimits(0.001f, 1e7f, FALSE);
    size->SetValue(1e8f, FALSE); // SetValue clamps
    EXPECT_FLOAT_EQ(size->GetFVal(), 1e7f);
    // The last argument decides whether the current value is pulled into the new range. With
    // FALSE, 1e7 stays although the maximum is now 360.
    size->SetLimits(0.0f, 360.0f, FALSE); // the current value is left outside
    EXPECT_FLOAT_EQ(size->GetFVal(), 1e7f);
    size->SetLimits(0.0f, 360.0f, TRUE);
    EXPECT_FLOAT_EQ(size->GetFVal(), 360.0f);
    // Even the SetLimits call that moved the value to 360 sent nothing.
    EXPECT_TRUE(Heard().empty());
    size->SetIndeterminate(TRUE);
    EXPECT_EQ(EditText(kEditSize), u"");
    // The 30 is stored although the edit stays blank; the drag below starts from it and reaches
    // 31.
    size->SetValue(30.0f, FALSE); // stays indeterminate
    EXPECT_TRUE(size->IsIndeterminate());
    EXPECT_EQ(EditText(kEditSize), u"");
    UserDragSpinner(size->GetHwnd(), {1}); // a user's change ends it
    EXPECT_FALSE(size->IsIndeterminate());
    EXPECT_FLOAT_EQ(size->GetFVal(), 31.0f);
    size->SetValue(5.0f, TRUE);
    // The last message is the change, so a notifying SetValue does not send the button-up that
    // ends a user's action.
    EXPECT_EQ(Codes().back(), CC_SPINNER_CHANGE);
    Heard().clear();
    // Disabling the spinner disables its linked edit too, so both the drag and the typed 8 are
    // ignored and 5 remains.
    size->Disable();
    UserDragSpinner(size->GetHwnd(), {3});
    UserTypeInEdit(GetDlgItem(dlg, kEditSize), u"8");
    EXPECT_TRUE(Heard().empty());
    EXPECT_FLOAT_EQ(size->GetFVal(), 5.0f);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, kEditSize)));
}

TEST_F(Controls, ASwatchTakesThePickedColourAndTellsItsParent) {
    ClearColorDialogTitles();
    HWND host2 = CreateWindowExW(0, u"Static", u"", WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    // This dialog shares Record and its list with the one from SetUp, so the list is cleared
    // before the first pick.
    HWND small = CreateDialogParamW(Module(), MAKEINTRESOURCEW(kDlgSmall), host2, Record, 0);
    ShowWindow(small, SW_SHOW);
    // The colour given here is the starting one, and the text becomes the title of the colour
    // dialog that the swatch opens.
    IColorSwatch* sw = GetIColorSwatch(GetDlgItem(small, 284), RGB(255, 0, 0), u"Color");
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(sw->GetColor(), RGB(255, 0, 0));
    Heard().clear();
    UserPickSwatchColor(sw->GetHwnd(), AColor(0.0f, 0.5f, 1.0f));
    ASSERT_EQ(Heard().size(), 2u);
    EXPECT_EQ(Heard()[0].msg, CC_COLOR_CHANGE);
    EXPECT_EQ(Heard()[1].msg, CC_COLOR_CLOSE);
    EXPECT_EQ(Heard()[0].id, 284);
    // The half channel becomes 0.5 x 255 + 0.5 = 128. The swatch already holds the new colour when
    // a handler follows lParam.
    EXPECT_EQ(reinterpret_cast<IColorSwatch*>(Heard()[0].lParam)->GetColor(), RGB(0, 128, 255));
    // The floating-point colour is kept as picked and not rebuilt from the rounded bytes: 128 /
    // 255 would not compare equal to 0.5.
    EXPECT_EQ(sw->GetAColor(), AColor(0.0f, 0.5f, 1.0f, 1.0f));
    EXPECT_EQ(ColorDialogTitles(), std::vector<MSTR>{u"Color"});
    // The user opens the dialog and cancels: only the close.
    Heard().clear();
    UserClickControl(sw->GetHwnd());
    ASSERT_EQ(Heard().size(), 1u);
    EXPECT_EQ(Heard()[0].msg, CC_COLOR_CLOSE);
    // TRUE makes a change from code notify the parent as well.
    sw->SetAColor(AColor(1.0f, 1.0f, 1.0f), TRUE);
    EXPECT_EQ(Heard().back().msg, CC_COLOR_CHANGE);
    EXPECT_EQ(WindowPixel(sw->GetHwnd(), 10, 10), RGB(0, 128, 255)); // repainted at the next pump
    PumpMessages();
    EXPECT_EQ(WindowPixel(sw->GetHwnd(), 10, 10), RGB(255, 255, 255));
    ReleaseIColorSwatch(sw);
    DestroyWindow(host2);
}

// A drop manager that logs the order of its calls and accepts kind 0xC10 while accept is set.
struct FakeDrop : DADMgr {
    bool accept = true;
    std::vector<std::string> calls;
    // Not owned; kept for comparing the pointer.
    ReferenceTarget* dropped = nullptr;
    SClass_ID GetDragType(HWND, POINT) override { return 0; }
    BOOL OkToDrop(ReferenceTarget*, HWND, HWND, POINT, SClass_ID type, BOOL) override {
        calls.push_back("OkToDrop");
        return accept && type == 0xC10;
    }
    ReferenceTarget* GetInstance(HWND, POINT, SClass_ID) override { return nullptr; }
    void Drop(ReferenceTarget* thing, HWND, POINT, SClass_ID, DADMgr*, BOOL) override {
        calls.push_back("Drop");
        dropped = thing;
    }
};

TEST_F(Controls, ADropGoesToTheButtonsManagerWhenItAccepts) {
    FakeDrop mgr;
    ICustButton* b = GetICustButton(GetDlgItem(dlg, kButton));
    b->SetDADMgr(&mgr);
    EXPECT_EQ(GetWindowDADMgr(b->GetHwnd()), &mgr);
    // The value is an arbitrary address that is passed along and compared, so nothing on the way
    // may dereference it.
    auto* thing = reinterpret_cast<ReferenceTarget*>(0x1000);
    EXPECT_TRUE(UserDropOnWindow(b->GetHwnd(), thing, 0xC10));
    EXPECT_EQ(mgr.dropped, thing);
    EXPECT_FALSE(UserDropOnWindow(b->GetHwnd(), thing, 0xC00)); // a kind it refuses
    // The refused kind stops after OkToDrop. Drop follows only when the manager has agreed.
    EXPECT_EQ(mgr.calls, (std::vector<std::string>{"OkToDrop", "Drop", "OkToDrop"}));
    EXPECT_FALSE(UserDropOnWindow(GetDlgItem(dlg, kSpinSize), thing, 0xC10)); // no manager there
    ReleaseICustButton(b);
}

// Logs the names of the events and ignores their arguments, so the tests can compare the order
// alone.
struct Callback : HSVCallback {
    std::vector<std::string> calls;
    void ButtonDown() override { calls.push_back("down"); }
    void ColorChanged(DWORD c, BOOL up) override { calls.push_back("changed"); }
    void ButtonUp(BOOL accept) override { calls.push_back("up"); }
    void BeingDestroyed(IPoint2) override { calls.push_back("destroyed"); }
};

TEST_F(Controls, TheColourDialogAnswersFromItsScriptAndKeepsTitles) {
    ClearColorDialogTitles();
    AColor c(0.1f, 0.2f, 0.3f, 0.4f);
    Callback cb;
    // No answer has been scripted yet, so the dialog cancels: the colour is untouched and the
    // callback hears nothing but the closing.
    EXPECT_EQ(HSVDlg_Do(nullptr, &c, nullptr, &cb, u"Setup active marker color"), IDCANCEL);
    EXPECT_EQ(c, AColor(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(cb.calls, std::vector<std::string>{"destroyed"});
    // Answers queue up and each dialog takes the next one. This one serves the second call below
    // and the cancelling one serves the third.
    ScriptColorDialog(AColor(1.0f, 0.0f, 0.5f, 0.9f));
    ScriptColorDialog(AColor(0.0f, 0.0f, 0.0f), IDCANCEL);
    cb.calls.clear();
    EXPECT_EQ(HSVDlg_Do(nullptr, &c, nullptr, &cb, u"Setup reactive marker color"), IDOK);
    EXPECT_EQ(c, AColor(1.0f, 0.0f, 0.5f, 0.4f)); // alpha stays
    EXPECT_EQ(cb.calls, (std::vector<std::string>{"down", "changed", "up", "destroyed"}));
    // The scripted black comes with IDCANCEL, so it must not be written to c. The callback may be
    // null.
    EXPECT_EQ(HSVDlg_Do(nullptr, &c, nullptr, nullptr, u"x"), IDCANCEL);
    EXPECT_EQ(c, AColor(1.0f, 0.0f, 0.5f, 0.4f));
    // The queue is empty again, and a null colour is accepted for a cancelled dialog.
    EXPECT_EQ(HSVDlg_Do(nullptr, nullptr, nullptr, nullptr, u"y"), IDCANCEL);
    EXPECT_EQ(ColorDialogTitles(), (std::vector<MSTR>{u"Setup active marker color",
                                                      u"Setup reactive marker color", u"x", u"y"}));
    // UiFixture::SetUp clears the call log, so the count covers the four calls of this test alone.
    EXPECT_EQ(CallLog::Count("ColorDialog"), 4);
    // GDI colours: times 255 plus a half, truncated, held in range.
    EXPECT_EQ(ColorRefOf(AColor(0.5f, 1.5f, -1.0f)), RGB(128, 255, 0));
}

} // namespace
} // namespace uitest
