// A test module for the user-interface tests: its dialog templates and strings,
// a class with a parameter block of spinners, a check box, radio buttons and a
// pick-node button on two rollouts, and a dialog procedure that records what it
// hears.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/CallLog.h"
#include "platform/core/Interface.h"
#include "platform/params/ClassDesc2.h"
#include "platform/ui/AutoRollouts.h"
#include "platform/ui/CustomControl.h"
#include "platform/ui/RolloutPanel.h"
#include "platform/viewport/Viewport.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/MessageQueue.h"
#include "platform/win32/user/Resources.h"
#include "platform/win32/user/Window.h"

namespace uitest {

// Supplies the module that the user-interface tests run against. Module returns a fixed handle
// value under which UiFixture registers kTable, so dialogs and strings are found by that handle
// and their ids. TestObject gets its parameter block from Desc, and the block's description ties
// parameters to control ids in the dialogs below and to ParamsProc, which records what the rollout
// hears. UiFixture registers the table and resets shared state before each test, then undoes this
// and checks that no control handle was left over.
inline HINSTANCE Module() {
    return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x7f0000005000));
}

// These ids tie three places together: the dialog items below, the parameter description in
// BlockDesc and the lookups in the tests. A change in one place alone breaks the link.
enum : int {
    kDlgParams = 125,
    kDlgPick = 124,
    kDlgSmall = 300,
    kEditIter = 1088,
    kSpinIter = 1089,
    kEditSize = 1090,
    kSpinSize = 1091,
    kButton = 253,
    kCheck = 1124,
    kRadio0 = 1121,
    kRadio1 = 1122,
    kRadio2 = 1123,
    kPickButton = 1016,
};

// Parameter ids of the test block.
enum : ParamID { kIter = 0, kSize = 1, kSplit = 2, kType = 3, kNode = 4 };
// Ids and not positions: the values have a gap and follow no order of the rollouts.
enum : MapID { kMapPick = 0, kMapParams = 3 };

// clang-format off
inline const DialogItemResource kParamItems[] = {
    {u"Static",         2983,        u"Version:",         6,  3, 97,  8, SS_LEFT | WS_GROUP},
    {u"Static",         -1,          u"Iteration:",       6, 19, 32,  8, SS_LEFT | WS_GROUP},
    {u"CustEdit",       kEditIter,   nullptr,            54, 19, 39, 11, WS_TABSTOP},
    {u"SpinnerControl", kSpinIter,   nullptr,            94, 19,  8, 11, 0},
    {u"Static",         -1,          u"Dummy Size:",      6, 37, 42,  8, SS_LEFT | WS_GROUP},
    {u"CustEdit",       kEditSize,   nullptr,            54, 37, 39, 11, WS_TABSTOP},
    {u"SpinnerControl", kSpinSize,   nullptr,            94, 37,  8, 11, 0},
    {u"CustButton",     kButton,     u"Generate Surface", 6, 55, 96, 16, WS_TABSTOP},
    {u"Button",         kCheck,      u"Split",            6, 76, 45, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {u"Button",         kRadio0,     u"Set ID",           6, 90, 35, 10, BS_AUTORADIOBUTTON | WS_GROUP},
    {u"Button",         kRadio1,     u"Do not change",   42, 90, 60, 10, BS_AUTORADIOBUTTON},
    {u"Button",         kRadio2,     u"Hole",             6,102, 35, 10, BS_AUTORADIOBUTTON},
};
inline const DialogItemResource kPickItems[] = {
    {u"Static",     -1,          u"LandObject:",   5,  5, 69,  8, SS_LEFT | WS_GROUP},
    {u"CustButton", kPickButton, u"OnRunDriving",  5, 15, 98, 11, WS_TABSTOP},
};
// The tests look these items up by the plain numbers 1 and 284.
inline const DialogItemResource kSmallItems[] = {
    {u"Button",         1,    u"OK",     4,  4, 40, 14, BS_PUSHBUTTON},
    {u"Static",         2,    u"Hello",  4, 22, 40,  8, SS_LEFT},
    {u"ColorSwatch",    284,  u"Color",  48, 4, 20, 14, 0},
};
// No WS_VISIBLE, so a dialog made from these templates needs a parent and a ShowWindow call before
// it is seen.
constexpr DWORD kChildDialog = WS_CHILD | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS;
// The last number in each row is the length of its item array and has to follow when items are
// added or removed.
inline const DialogResource kDialogs[] = {
    {kDlgParams, 108, 116, kChildDialog, u"MS Shell Dlg", 8, 400, 1, kParamItems, 12},
    {kDlgPick,   108,  32, kChildDialog, u"MS Shell Dlg", 8, 400, 1, kPickItems, 2},
    {kDlgSmall,   72,  34, kChildDialog, u"MS Shell Dlg", 8, 400, 1, kSmallItems, 3},
};
// Titles of the two rollouts; BlockDesc refers to them as 4 and 5.
inline const StringResource kStrings[] = {{4, u"Parameters"}, {5, u"Param"}};
// clang-format on
inline const ModuleResources kTable = {
    kModuleResourcesMagic, kModuleResourcesVersion, 1033, kStrings, 2, kDialogs, 3};

struct Heard {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    TimeValue t;
    // For spinner messages: the block's value of the spinner's parameter when the
    // procedure heard the message.
    float blockValue;
};

// A user dialog procedure that records what it hears.
class RecordingProc : public ParamMap2UserDlgProc {
  public:
    INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                    LPARAM lParam) override;
    // The one instance is a function static, so it must not be deleted. Counting the calls lets a
    // test see that the request came.
    void DeleteThis() override { ++deleted; }
    std::vector<Heard> heard;
    int deleted = 0;
    // By default just dialog set-up, commands, destruction and messages from WM_USER up are
    // listed, so painting and focus messages do not disturb an expected sequence. Pass false for
    // the whole record.
    std::vector<UINT> Messages(bool userOnly = true) const {
        std::vector<UINT> out;
        for (const Heard& h : heard)
            if (!userOnly || h.msg == WM_INITDIALOG || h.msg == WM_COMMAND || h.msg == WM_DESTROY ||
                h.msg >= WM_USER)
                out.push_back(h.msg);
        return out;
    }
    void Clear() { heard.clear(); }
};

class TestClassDesc : public ClassDesc2 {
  public:
    // The tests construct TestObject themselves, so this class creates nothing.
    void* Create(BOOL) override { return nullptr; }
    const MCHAR* ClassName() override { return u"TestObject"; }
    SClass_ID SuperClassID() override { return 0x10; }
    Class_ID ClassID() override { return Class_ID(0x1234, 0x5678); }
    HINSTANCE HInstance() override { return Module(); }
};

TestClassDesc& Desc();
ParamBlockDesc2& BlockDesc();
RecordingProc& ParamsProc();

// An object that owns a block of the test description as its reference 0.
class TestObject : public ReferenceTarget {
  public:
    // The null initialiser of pblock runs before this body, so it cannot wipe out the block that
    // is attached here.
    TestObject() { Desc().MakeAutoParamBlocks(this); }
    // Has to happen in this destructor: in a base destructor the virtual calls would no longer
    // reach this class's SetReference.
    ~TestObject() override { DeleteAllRefs(); }
    int NumRefs() override { return 1; }
    // There is a single reference, so the index is ignored.
    RefTargetHandle GetReference(int) override { return pblock; }
    void SetReference(int, RefTargetHandle t) override { pblock = static_cast<IParamBlock2*>(t); }
    IParamBlock2* GetParamBlockByID(BlockID id) override {
        // pblock is null once the reference has been dropped, hence the test before asking for its
        // id.
        return pblock && pblock->ID() == id ? pblock : nullptr;
    }
    RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage,
                               BOOL) override {
        return REF_SUCCEED;
    }
    IParamBlock2* pblock = nullptr;
};

// Registers the module's resources for each test and leaves the panel, the pick
// mode, the keys and the queue clean.
struct UiFixture : ::testing::Test {
    // A derived fixture calls this first, since its dialogs can be found only after the
    // registration.
    void SetUp() override {
        ASSERT_TRUE(RegisterModuleResources(Module(), &kTable));
        GetCOREInterface()->Reset();
        Viewport::Active().ClearPlaces();
        CallLog::Clear();
        ReleaseAllKeys();
        DiscardPendingMessages();
        // The recording procedure is one object for the whole program, so its list and counter
        // would otherwise carry over from the test before.
        ParamsProc().Clear();
        ParamsProc().deleted = 0;
        // Taken last, after the resets, as the figure TearDown compares with.
        handlesAtStart = LiveCustomControlHandles();
    }
    void TearDown() override {
        GetCOREInterface()->ClearPickMode();
        // The rollouts go before the module's resources they were built from.
        GetCommandPanel()->DeleteAll();
        UnregisterModuleResources(Module());
        ReleaseAllKeys();
        // A drag that a failed test left unfinished would otherwise keep the mouse for the next
        // one.
        ReleaseCapture();
        DiscardPendingMessages();
        // A derived fixture has to release its handles before calling this TearDown, or the count
        // is reported as a leak.
        EXPECT_EQ(LiveCustomControlHandles(), handlesAtStart);
    }
    int handlesAtStart = 0;
};

} // namespace uitest
