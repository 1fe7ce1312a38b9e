// A ramp control of 200 x 25 pixels (item 259) in a parent window that records
// the control's posts, bound to a ramp of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/base/CallLog.h"
#include "platform/ui/HSVDlg.h"
#include "platform/win32/user/Gdi.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/MessageQueue.h"
#include "platform/win32/user/Window.h"
#include "platform/win32/user/WindowClass.h"
#include "texmap/GradientRampControl.h"

namespace texmaptest {

// Runs a real ramp control inside a parent window and gives tests a way to drive it with the mouse
// and read back what happened. SetUp registers both window classes, empties state left in
// process-wide stores, then creates the windows, binds the control to the fixture's ramp and
// paints once. Tests then observe three things: the ramp's markers, the posts collected by the
// parent's window procedure, and window pixels. TearDown undoes this in reverse and checks that no
// GDI objects remain.
inline HINSTANCE RampModule() {
    return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x7f0000006000));
}

struct RampPost {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Static because a window procedure receives no fixture pointer; the list outlives each test, so
// SetUp must clear it.
inline std::vector<RampPost>& RampPosts() {
    static std::vector<RampPost> posts;
    return posts;
}

inline LRESULT RampParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kRampMarkerChosen || msg == kRampMarkerMoved)
        RampPosts().push_back({msg, wParam, lParam});
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

struct RampControlFixture : ::testing::Test {
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 25;
    static constexpr int kMid = 12; // a row between the marker triangles

    void SetUp() override {
        ASSERT_NE(RegisterGradientRampClass(RampModule()), 0);
        WNDCLASSW wc{};
        wc.lpfnWndProc = RampParentProc;
        wc.lpszClassName = u"RampParent";
        ASSERT_NE(RegisterClassW(&wc), 0);
        ReleaseAllKeys();
        DiscardPendingMessages();
        ClearColorDialogScript();
        ClearColorDialogTitles();
        RampPosts().clear();
        ramp.Reset();
        parent = CreateWindowExW(0, u"RampParent", u"", WS_VISIBLE, 0, 0, 240, 60, nullptr, nullptr,
                                 nullptr, nullptr);
        window =
            CreateWindowExW(0, kGradientRampClass, u"", WS_CHILD | WS_VISIBLE, 10, 10, kWidth,
                            kHeight, parent, reinterpret_cast<HMENU>(259), RampModule(), nullptr);
        // Counted after the windows exist but before binding and painting, so whatever those two
        // allocate must be gone by the check in TearDown.
        objectsAtStart = GdiLiveObjectCount();
        // The control is given the address of the ramp member, which outlives it because TearDown
        // deletes the control first.
        control = BindGradientRamp(window, &ramp);
        ASSERT_NE(control, nullptr);
        PaintGradientRamp(window);
    }
    void TearDown() override {
        // Deleting null does nothing, so this also holds when an assertion ended SetUp before the
        // bind.
        delete control;
        DestroyWindow(parent);
        UnregisterClassW(u"RampParent", nullptr);
        UnregisterClassW(kGradientRampClass, RampModule());
        ReleaseAllKeys();
        ReleaseCapture();
        DiscardPendingMessages();
        ClearColorDialogScript();
        EXPECT_EQ(GdiLiveObjectCount(), objectsAtStart);
    }

    // The user's mouse on the control at (x, kMid).
    void Click(int x) { UserClick(window, x, kMid); }
    void Drag(const std::vector<int>& xs) {
        std::vector<POINT> path;
        for (int x : xs)
            path.push_back({x, kMid});
        UserDrag(window, path);
    }

    std::vector<float> Positions() const {
        std::vector<float> out;
        for (const RampMarker& m : ramp.Markers())
            out.push_back(m.position);
        return out;
    }
    // Index of the only selected marker; -1 when none, -2 when several.
    int Selected() const {
        int found = -1;
        // With markers 0, 2 and 3 selected, found goes 0, -2, -2: once it has left -1 it cannot
        // become an index again.
        for (int i = 0; i < ramp.MarkerCount(); ++i)
            if (ramp.Markers()[i].flags & MarkerSelected) found = found == -1 ? i : -2;
        return found;
    }
    std::vector<RampPost> Posts(UINT msg) const {
        std::vector<RampPost> out;
        for (const RampPost& p : RampPosts())
            if (p.msg == msg) out.push_back(p);
        return out;
    }
    // Gives the marker's address within the ramp, for comparison with a post's lParam. Both
    // negative results of Selected give 0.
    LPARAM MarkerParam(int index) const {
        return index < 0 ? 0 : reinterpret_cast<LPARAM>(&ramp.Markers()[index]);
    }
    COLORREF Pixel(int x, int y = kMid) const { return WindowPixel(window, x, y); }

    GradientRamp ramp;
    HWND parent = nullptr;
    HWND window = nullptr;
    IGradientRamp* control = nullptr;
    int objectsAtStart = 0;
};

} // namespace texmaptest
