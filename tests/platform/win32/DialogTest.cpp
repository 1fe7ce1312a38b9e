// Dialogs from templates and the standard controls, driven with the mouse.
#include <gtest/gtest.h>

#include "Win32Fixtures.h"
#include "platform/base/CallLog.h"
#include "platform/base/MString.h"
#include "platform/win32/user/Dialog.h"
#include "platform/win32/user/StandardControls.h"

namespace {

// clang-format off
const DialogItemResource kItems[] = {
    {u"Static",   2983, u"Version:",        6,  3, 97,  8, SS_LEFT | WS_GROUP},
    {u"Button",   253,  u"Generate",        6, 14, 60, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {u"Button",   1124, u"Split",           6, 32, 45,  8, BS_AUTOCHECKBOX | WS_TABSTOP},
    {u"Button",   -1,   u"Type",            2, 42, 104, 34, BS_GROUPBOX},
    {u"Button",   1121, u"Set ID",          6, 52, 40, 10, BS_AUTORADIOBUTTON | WS_GROUP},
    {u"Button",   1122, u"Do not change",  50, 52, 56, 10, BS_AUTORADIOBUTTON},
    {u"Button",   1123, u"Hole",            6, 64, 40, 10, BS_AUTORADIOBUTTON},
    {u"Button",   240,  u"Equals",         50, 64, 40, 10, BS_AUTORADIOBUTTON | WS_GROUP},
    {u"ComboBox", 275,  nullptr,            6, 80, 94, 78, CBS_DROPDOWNLIST | WS_TABSTOP},
};
// The template 102 uses this item to reach the failure path for a class that is not registered.
const DialogItemResource kUnknownItem[] = {{u"NoSuchClass", 1, nullptr, 0, 0, 5, 5, 0}};
// The last value of a row is the length of its item array, 9 for kItems and 1 for kUnknownItem, so
// it has to change together with the array.
const DialogResource kDialogs[] = {
    {101, 108, 100, WS_CHILD | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS, u"MS Shell Dlg", 8, 400, 1, kItems, 9},
    {102, 50, 20, WS_CHILD, u"MS Shell Dlg", 8, 400, 1, kUnknownItem, 1},
};
// clang-format on
const ModuleResources kTable = {
    kModuleResourcesMagic, kModuleResourcesVersion, 1033, nullptr, 0, kDialogs, 2};

// The list outlives each test because it is a function static; a test that counts messages has to
// clear it or rely on SetUp having done so.
std::vector<Heard>& DialogHeard() {
    static std::vector<Heard> heard;
    return heard;
}

INT_PTR TestDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Only these three messages are kept, which lets tests index the list without stepping over
    // paint or mouse traffic.
    if (msg == WM_INITDIALOG || msg == WM_COMMAND || msg == WM_DESTROY)
        DialogHeard().push_back({hwnd, msg, wParam, lParam});
    // FALSE tells the dialog manager that the message was not handled, so its default processing
    // goes on.
    return FALSE;
}

struct Dialogs : RecorderFixture {
    // The value serves as a key: the table is registered under it, templates are looked up with
    // it, and TearDown removes the table by it.
    HINSTANCE module = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x7f0000002000));
    HWND host = nullptr, dlg = nullptr;
    // The table must be registered before the dialog is created from it. The list is cleared
    // before creation, not after, so that WM_INITDIALOG, carrying 77 as its lParam, stays the
    // first entry.
    void SetUp() override {
        RecorderFixture::SetUp();
        ASSERT_TRUE(RegisterModuleResources(module, &kTable));
        host = Make(nullptr, 0, 0, 300, 300);
        DialogHeard().clear();
        dlg = CreateDialogParamW(module, MAKEINTRESOURCEW(101), host, TestDlgProc, 77);
        ASSERT_NE(dlg, nullptr);
        ShowWindow(dlg, SW_SHOW);
    }
    void TearDown() override {
        UnregisterModuleResources(module);
        RecorderFixture::TearDown();
    }
    // Returns the wParam of each WM_COMMAND in arrival order. It packs the control id in the low
    // word and the notification code in the high word, so one comparison checks both.
    std::vector<WPARAM> Commands() const {
        std::vector<WPARAM> out;
        for (const Heard& h : DialogHeard())
            if (h.msg == WM_COMMAND) out.push_back(h.wParam);
        return out;
    }
};

TEST_F(Dialogs, TemplateItemsBecomeControlsAtDialogUnitsThenInitDialog) {
    ASSERT_FALSE(DialogHeard().empty());
    EXPECT_EQ(DialogHeard()[0].msg, static_cast<UINT>(WM_INITDIALOG));
    EXPECT_EQ(DialogHeard()[0].lParam, 77);
    RECT r;
    GetClientRect(dlg, &r);
    EXPECT_EQ(r.right, 162);  // 108 units * 6 / 4
    EXPECT_EQ(r.bottom, 163); // 100 units * 13 / 8, rounded
    HWND button = GetDlgItem(dlg, 253);
    ASSERT_NE(button, nullptr);
    GetWindowRect(button, &r);
    // The template puts the button at 6, 14 with a width of 60 units: 6 * 6 / 4 = 9, 14 * 13 / 8 =
    // 22.75 rounded to 23, and 60 * 6 / 4 = 90. GetWindowRect answers in screen coordinates, which
    // agree here because the host is placed at 0, 0.
    EXPECT_EQ(r.left, 9);
    EXPECT_EQ(r.top, 23);
    EXPECT_EQ(r.right - r.left, 90);
    HWND combo = GetDlgItem(dlg, 275);
    GetClientRect(combo, &r);
    // The 78 units in the template do not set the height of the closed control; for a drop-down
    // list they leave room for the opened list.
    EXPECT_EQ(r.bottom, kComboClosedHeight);
    MCHAR text[32];
    GetDlgItemTextW(dlg, 2983, text, 32);
    EXPECT_EQ(MSTR(text), u"Version:");
    EXPECT_TRUE(SetDlgItemTextW(dlg, 2983, u"Version: 1.37"));
    GetDlgItemTextW(dlg, 2983, text, 32);
    EXPECT_EQ(MSTR(text), u"Version: 1.37");
    // Destroying the dialog tells its procedure.
    DestroyWindow(dlg);
    EXPECT_EQ(DialogHeard().back().msg, static_cast<UINT>(WM_DESTROY));
}

TEST_F(Dialogs, AMissingTemplateOrItemClassCreatesNothing) {
    CallLog::Clear();
    EXPECT_EQ(CreateDialogParamW(module, MAKEINTRESOURCEW(999), host, TestDlgProc, 0), nullptr);
    EXPECT_EQ(CreateDialogParamW(module, MAKEINTRESOURCEW(102), host, TestDlgProc, 0), nullptr);
    auto log = CallLog::Entries("CreateDialog");
    // Each failed creation leaves one entry: the first for the absent id 999, the second for the
    // unknown class in 102.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].text, "dialog 102: no window class \"NoSuchClass\"");
    // A template asked for by name instead of by number creates nothing either.
    EXPECT_EQ(CreateDialogParamW(module, u"named", host, TestDlgProc, 0), nullptr);
}

TEST_F(Dialogs, AButtonClickReachesTheDialogAsCommand) {
    DialogHeard().clear();
    UserClickControl(GetDlgItem(dlg, 253));
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{MAKEWPARAM(253, BN_CLICKED)}));
    // The lParam of a control notification is the window handle of the control that sent it.
    EXPECT_EQ(DialogHeard()[0].lParam, reinterpret_cast<LPARAM>(GetDlgItem(dlg, 253)));
    // A press that leaves the button before the release is no click.
    DialogHeard().clear();
    // The button is 90 pixels wide, so 5, 5 is inside it and x = 200 is well outside.
    UserMouseDown(GetDlgItem(dlg, 253), 5, 5);
    UserMouseMove(GetDlgItem(dlg, 253), 200, 5);
    UserMouseUp(GetDlgItem(dlg, 253), 200, 5);
    EXPECT_TRUE(Commands().empty());
    // A disabled button takes no click.
    EnableWindow(GetDlgItem(dlg, 253), FALSE);
    UserClickControl(GetDlgItem(dlg, 253));
    EXPECT_TRUE(Commands().empty());
}

TEST_F(Dialogs, AnAutoCheckBoxTogglesBeforeItNotifies) {
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1124), BST_UNCHECKED);
    // TestDlgProc never changes a check state, so the toggling seen here is done by the control
    // itself.
    UserClickControl(GetDlgItem(dlg, 1124));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1124), BST_CHECKED);
    UserClickControl(GetDlgItem(dlg, 1124));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1124), BST_UNCHECKED);
    EXPECT_EQ(Commands().size(), 2u);
    // Setting the state from code changes the box but sends no WM_COMMAND, so the count stays at
    // the two clicks.
    CheckDlgButton(dlg, 1124, BST_CHECKED); // no notification
    EXPECT_EQ(Commands().size(), 2u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1124), BST_CHECKED);
}

TEST_F(Dialogs, RadioButtonsClearOthersOfTheirGroupOnly) {
    // WS_GROUP on 1121 starts one group and WS_GROUP on 240 starts the next, so 1121 to 1123
    // exclude each other and 240 stands apart.
    CheckDlgButton(dlg, 240, BST_CHECKED);
    UserClickControl(GetDlgItem(dlg, 1121));
    UserClickControl(GetDlgItem(dlg, 1123));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1121), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1122), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1123), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 240), BST_CHECKED); // another group
    // Only the two clicks are listed; checking 240 from code and clearing 1121 automatically
    // notified no one.
    EXPECT_EQ(Commands(),
              (std::vector<WPARAM>{MAKEWPARAM(1121, BN_CLICKED), MAKEWPARAM(1123, BN_CLICKED)}));
    // Inside the group box the click reaches the radio button, not the box.
    CheckRadioButton(dlg, 1121, 1123, 1122);
    // CheckRadioButton checks 1122 and clears the rest of the range 1121 to 1123, which takes the
    // mark from 1123.
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1122), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1123), BST_UNCHECKED);
}

TEST_F(Dialogs, ADropDownListNotifiesOnlyAUserChoice) {
    HWND combo = GetDlgItem(dlg, 275);
    // An empty list has no selection, reported as -1.
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), -1);
    for (const MCHAR* s : {u"Linear", u"Exponential", u"Gamma", u"Solid", u"NO"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 2, 0), 2);
    MCHAR text[16];
    SendMessageW(combo, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(MSTR(text), u"Gamma"); // unsorted: in the order added
    // Adding strings and selecting from code have sent no notification so far.
    EXPECT_TRUE(Commands().empty());
    // With five entries the valid indices are 0 to 4. Index 9 answers an error and also drops the
    // earlier selection of 2, so the next query gives -1.
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 9, 0), CB_ERR);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), -1);
    UserChooseComboItem(combo, 3);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{MAKEWPARAM(275, CBN_SELCHANGE)}));
    // Index 7 is past the end, so the count stays at the one notification from the valid choice.
    UserChooseComboItem(combo, 7); // no such entry
    EXPECT_EQ(Commands().size(), 1u);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 0);
    // Emptying the list also drops the selection, which was 3 until then.
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), -1);
}

} // namespace
