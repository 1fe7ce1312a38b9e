// Fixtures of the node-list tests: a test module with the four list rollouts'
// dialog templates, the list window classes registered under it, a land block,
// scene nodes of every kind the filters tell apart, and a parent window that
// counts the list's notifications.
//
//   listtest::ListFixture       resets the core interface, the viewport, the keys
//                               and the queue; a land block in `pb`
//   listtest::ViewFixture       a list window of one family under a counting parent
//   listtest::Shape(name)       a spline-shape node
//   listtest::Mesh(name)        a triangle-object node
//   listtest::ConvertibleShape  a node whose object converts to a spline shape but
//                               is no shape
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/EngineFixtures.h"
#include "land/LandParamBlock.h"
#include "land/NodeListBoxView.h"
#include "platform/core/Interface.h"
#include "platform/ui/CustomControl.h"
#include "platform/ui/RolloutPanel.h"
#include "platform/viewport/Viewport.h"
#include "platform/win32/user/Dialog.h"
#include "platform/win32/user/Gdi.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/MessageQueue.h"
#include "platform/win32/user/Resources.h"
#include "platform/win32/user/ScrollBar.h"
#include "platform/win32/user/Window.h"
#include "platform/win32/user/WindowClass.h"

namespace listtest {

inline HINSTANCE Module() {
    return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x7f0000015000));
}

constexpr DWORD kStatic = SS_LEFT | WS_GROUP;
constexpr DWORD kCustom = WS_TABSTOP;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;

// clang-format off
inline const DialogItemResource kSplinesItems[] = {
    {u"CustButton",         1022, u"Add Object",  2,  99,  50, 13, kCustom},
    {u"CustButton",         1023, u"Remove",     54,  99,  51, 13, kCustom},
    {u"CustEdit",           1119, nullptr,       56, 114,  39, 11, kCustom},
    {u"Static",             -1,   u"Base ID:",    5, 116,  28,  8, kStatic},
    {u"SpinnerControl",     1120, nullptr,       96, 114,   8, 11, 0},
    {u"SplinesListBoxView", 1179, nullptr,        2,   2, 104, 96, 0},
};
inline const DialogItemResource kPlatformsItems[] = {
    {u"CustButton",          1022, u"Add Object",      2,  99,  50, 13, kCustom},
    {u"CustButton",          1023, u"Remove",         54,  99,  51, 13, kCustom},
    {u"CustEdit",            1115, nullptr,           56, 114,  39, 11, kCustom},
    {u"Static",              -1,   u"Up Slope:",       5, 116,  32,  8, kStatic},
    {u"SpinnerControl",      1116, nullptr,           96, 114,   8, 11, 0},
    {u"CustEdit",            1117, nullptr,           56, 126,  39, 11, kCustom},
    {u"Static",              -1,   u"Down Slope:",     5, 128,  41,  8, kStatic},
    {u"SpinnerControl",      1118, nullptr,           96, 126,   8, 11, 0},
    {u"CustEdit",            1119, nullptr,           56, 138,  39, 11, kCustom},
    {u"Static",              -1,   u"Base ID:",        5, 140,  28,  8, kStatic},
    {u"SpinnerControl",      1120, nullptr,           96, 138,   8, 11, 0},
    {u"CustEdit",            1121, nullptr,           56, 150,  39, 11, kCustom},
    {u"Static",              -1,   u"Up Slope ID:",    5, 152,  41,  8, kStatic},
    {u"SpinnerControl",      1122, nullptr,           96, 150,   8, 11, 0},
    {u"CustEdit",            1123, nullptr,           56, 162,  39, 11, kCustom},
    {u"Static",              -1,   u"Down Slope ID:",  5, 164,  50,  8, kStatic},
    {u"SpinnerControl",      1124, nullptr,           96, 162,   8, 11, 0},
    {u"PlatformListBoxView", 1179, nullptr,            2,   2, 104, 96, WS_TABSTOP},
};
inline const DialogItemResource kInsertItems[] = {
    {u"CustButton",        1022, u"Add",            2,  99,  33, 13, kCustom},
    {u"CustButton",        1023, u"Remove",        38,  99,  33, 13, kCustom},
    {u"CustEdit",          1119, nullptr,          55, 141,  35, 11, kCustom},
    {u"SpinnerControl",    1120, nullptr,          91, 141,   8, 11, 0},
    {u"InsertListBoxView", 1179, nullptr,           2,   2, 103, 96, WS_TABSTOP},
    {u"Button",            1121, u"Set ID",         2, 141,  35, 11, BS_AUTORADIOBUTTON | WS_GROUP},
    {u"Button",            1122, u"Do not change",  2, 127,  60, 11, BS_AUTORADIOBUTTON},
    {u"Button",            1123, u"Hole",          69, 127,  28, 11, BS_AUTORADIOBUTTON},
    {u"Button",            1013, u"UP",            72,  99,  16, 13, kPush | WS_GROUP},
    {u"Button",            1014, u"DW",            89,  99,  16, 13, kPush},
    {u"Button",            1124, u"Split",          2, 114,  45,  8, kCheck},
};
inline const DialogItemResource kUvwMapItems[] = {
    {u"CustButton",        1022, u"Add",          2, 146,  33, 13, kCustom},
    {u"CustButton",        1023, u"Remove",      38, 146,  33, 13, kCustom},
    {u"CustEdit",          1125, nullptr,        60, 160,  35, 11, kCustom},
    {u"SpinnerControl",    1126, nullptr,        96, 160,   8, 11, 0},
    {u"UVWMapListBoxView", 1179, nullptr,         2,  49, 103, 96, WS_TABSTOP},
    {u"Button",            1013, u"UP",          72, 146,  16, 13, kPush},
    {u"Button",            1014, u"DW",          89, 146,  16, 13, kPush},
    {u"Static",            -1,   u"Map channel",  3, 161,  45, 10, kStatic},
    {u"CustEdit",          1127, nullptr,        60, 184,  35, 11, kCustom},
    {u"SpinnerControl",    1128, nullptr,        96, 184,   8, 11, 0},
    {u"Static",            -1,   u"Width",        3, 187,  45, 10, kStatic},
    {u"CustEdit",          1129, nullptr,        60, 196,  35, 11, kCustom},
    {u"SpinnerControl",    1130, nullptr,        96, 196,   8, 11, 0},
    {u"Static",            -1,   u"Angle",        3, 198,  45, 10, kStatic},
    {u"Button",            253,  u"Update",       1, 208, 103, 12, kPush},
    {u"Button",            -1,   u"Global",       0,   1, 105, 47, BS_GROUPBOX},
    {u"CustEdit",          1131, nullptr,        61,  33,  35, 11, kCustom},
    {u"SpinnerControl",    1132, nullptr,        97,  33,   8, 11, 0},
    {u"Static",            -1,   u"Map channel",  4,  35,  45, 10, kStatic},
    {u"CustEdit",          1133, nullptr,        61,   9,  35, 11, kCustom},
    {u"SpinnerControl",    1134, nullptr,        97,   9,   8, 11, 0},
    {u"Static",            -1,   u"Width",        4,  12,  45, 10, kStatic},
    {u"CustEdit",          1135, nullptr,        61,  21,  35, 11, kCustom},
    {u"SpinnerControl",    1136, nullptr,        97,  21,   8, 11, 0},
    {u"Static",            -1,   u"Angle",        4,  23,  45, 10, kStatic},
    {u"CustEdit",          1137, nullptr,        60, 172,  35, 11, kCustom},
    {u"SpinnerControl",    1138, nullptr,        96, 172,   8, 11, 0},
    {u"Static",            -1,   u"Outline",      3, 174,  45, 10, kStatic},
};
// clang-format on
constexpr DWORD kChildDialog = WS_CHILD | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS;
template <size_t N>
constexpr DialogResource Dialog(int id, short cy, const DialogItemResource (&items)[N]) {
    return {id, 108, cy, kChildDialog, u"MS Shell Dlg", 8, 400, 1, items, static_cast<int>(N)};
}
inline const DialogResource kDialogs[] = {
    Dialog(148, 132, kSplinesItems),
    Dialog(149, 198, kPlatformsItems),
    Dialog(150, 159, kInsertItems),
    Dialog(151, 225, kUvwMapItems),
};
inline const StringResource kStrings[] = {
    {6, u"Splines"}, {7, u"Platforms"}, {8, u"Insert"}, {9, u"UVWMap"}};
inline const ModuleResources kTable = {
    kModuleResourcesMagic, kModuleResourcesVersion, 1033, kStrings, 4, kDialogs, 4};

// A node whose object converts to a spline shape without being one (a geometric
// object, not of the shape super class).
class ConvertibleShape : public GeomObject {
  public:
    Class_ID ClassID() override { return Class_ID(0x5150, 0x1); }
    int CanConvertToType(Class_ID obtype) override { return obtype == splineShapeClassID; }
};

// "prefix" followed by the number.
inline std::string Numbered(const char* prefix, int i) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%d", prefix, i);
    return text;
}

inline INode* Shape(const char* name) {
    return enginetest::AddPolylineNode({{0, 0, 0}, {10, 0, 0}}, false, Matrix3(), name);
}
inline INode* Mesh(const char* name) {
    return enginetest::AddTriObjectNode({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, Matrix3(),
                                        name);
}
inline INode* ConvertibleShapeNode(const char* name) {
    return enginetest::TheScene().CreateObjectNode(new ConvertibleShape,
                                                   MStrFromUtf8(name).c_str());
}

// Owns a land block as its reference 0, as the land object does, and counts the
// block's change notifications by parameter.
class BlockOwner : public ReferenceMaker {
  public:
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return pb; }
    void SetReference(int, RefTargetHandle t) override { pb = static_cast<IParamBlock2*>(t); }
    RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage message,
                               BOOL) override {
        if (message == REFMSG_CHANGE && pb) ++writes[pb->LastNotifyParamID()];
        return REF_SUCCEED;
    }
    IParamBlock2* pb = nullptr;
    std::map<ParamID, int> writes;
};

// Registers the test module's resources and a land block for each test and leaves
// the panel, the pick mode, the keys and the queue clean.
struct ListFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(RegisterModuleResources(Module(), &kTable));
        GetCOREInterface()->Reset();
        Viewport::Active().ClearPlaces();
        ReleaseAllKeys();
        DiscardPendingMessages();
        handlesAtStart = LiveCustomControlHandles();
        pb = CreateParameterBlock2(&landParamBlockDesc, &owner);
        ASSERT_NE(pb, nullptr);
    }
    void TearDown() override {
        GetCOREInterface()->ClearPickMode();
        GetCommandPanel()->DeleteAll();
        UnregisterModuleResources(Module());
        ReleaseAllKeys();
        ReleaseCapture();
        DiscardPendingMessages();
        owner.DeleteAllRefs(); // the block goes with its last reference
        GetCOREInterface()->Reset();
        EXPECT_EQ(LiveCustomControlHandles(), handlesAtStart);
    }
    // The nodes of a node table, slot by slot (null for empty slots), up to the
    // last non-empty one.
    std::vector<INode*> Slots(ParamID table) const {
        std::vector<INode*> out;
        for (int i = 0; i < kListSlots; ++i)
            out.push_back(pb->GetINode(table, 0, i));
        while (!out.empty() && !out.back())
            out.pop_back();
        return out;
    }
    // Writes into a table since the last call.
    int TakeWrites(ParamID table) {
        const int n = owner.writes[table];
        owner.writes.clear();
        return n;
    }
    BlockOwner owner;
    IParamBlock2* pb = nullptr;
    int handlesAtStart = 0;
};

// A pixel of the list's background marked, so that a later look tells whether the
// list painted meanwhile (the user's actions pump, which paints).
constexpr COLORREF kUnpainted = RGB(1, 2, 3);
inline void MarkUnpainted(HWND list) {
    HDC dc = GetDC(list);
    SetPixel(dc, 135, 140, kUnpainted);
    ReleaseDC(list, dc);
}
inline bool Repainted(HWND list) {
    return WindowPixel(list, 135, 140) == kListGrey;
}

// Counts the WM_COMMAND notifications of control 1179 that a parent window hears.
inline int& Notifications() {
    static int n = 0;
    return n;
}
inline LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && LOWORD(wParam) == kCtlNodeList && HIWORD(wParam) == 0 && lParam == 0)
        ++Notifications();
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A list window of the dialogs' size (104 by 96 dialog units) under a parent that
// counts notifications.
struct ViewFixture : ListFixture {
    void SetUp() override {
        ListFixture::SetUp();
        WNDCLASSW wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = u"ListTestParent";
        ASSERT_NE(RegisterClassW(&wc), 0);
        parent = CreateWindowExW(0, u"ListTestParent", u"", WS_VISIBLE, 0, 0, 200, 200, nullptr,
                                 nullptr, nullptr, nullptr);
        Notifications() = 0;
    }
    void TearDown() override {
        DestroyWindow(parent);
        UnregisterClassW(u"ListTestParent", nullptr);
        ListFixture::TearDown();
    }
    HWND MakeList(NodeList list) {
        return CreateWindowExW(0, FamilyOf(list).className, u"", WS_CHILD | WS_VISIBLE, 3, 3,
                               DialogUnitsToPixelsX(104), DialogUnitsToPixelsY(96), parent,
                               reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kCtlNodeList)),
                               Module(), nullptr);
    }
    HWND parent = nullptr;
};

} // namespace listtest
