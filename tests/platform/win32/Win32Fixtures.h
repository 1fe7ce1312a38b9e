// A window class that records the messages its windows get, for the win32 tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/user/Gdi.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/MessageQueue.h"
#include "platform/win32/user/Window.h"
#include "platform/win32/user/WindowClass.h"

// Keeps a shared log of messages: RecorderProc appends those that pass Interesting to
// HeardMessages() and hands every message on to DefWindowProcW, and Of() picks one message number
// out of the log in arrival order. The log, the held keys and the posted queue outlive a single
// test, so SetUp clears them before the body runs.
struct Heard {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Messages of interest heard by windows of the "Recorder" class, in order.
inline std::vector<Heard>& HeardMessages() {
    static std::vector<Heard> heard;
    return heard;
}

// Hit tests, font and text queries, erasing and painting are left out, so tests that count
// messages do not depend on them. As a result Of(WM_PAINT) stays empty for this class, and a test
// about painting needs its own window procedure.
inline bool Interesting(UINT msg) {
    return msg != WM_NCHITTEST && msg != WM_GETFONT && msg != WM_SETFONT && msg != WM_GETTEXT &&
           msg != WM_GETTEXTLENGTH && msg != WM_ERASEBKGND && msg != WM_PAINT;
}

inline LRESULT RecorderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (Interesting(msg)) HeardMessages().push_back({hwnd, msg, wParam, lParam});
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Registers "Recorder" for the test's life and destroys its windows at the end.
struct RecorderFixture : ::testing::Test {
    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = RecorderProc;
        wc.lpszClassName = u"Recorder";
        ASSERT_NE(RegisterClassW(&wc), 0);
        HeardMessages().clear();
        ReleaseAllKeys();
        DiscardPendingMessages();
    }
    // The windows go first, because a class cannot be unregistered while windows of it exist.
    void TearDown() override {
        for (HWND w : windows)
            DestroyWindow(w);
        UnregisterClassW(u"Recorder", nullptr);
        ReleaseAllKeys();
        ReleaseCapture();
        DiscardPendingMessages();
    }
    HWND Make(HWND parent, int x, int y, int w, int h, int id = 0, const MCHAR* cls = u"Recorder",
              DWORD style = WS_VISIBLE) {
        // For a child window the menu argument carries the control id, which is what GetDlgItem
        // looks for.
        HWND hwnd = CreateWindowExW(0, cls, u"", style | (parent ? WS_CHILD : 0), x, y, w, h,
                                    parent, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)),
                                    nullptr, nullptr);
        // Children are not listed, since destroying the parent takes them along.
        if (!parent) windows.push_back(hwnd);
        return hwnd;
    }
    std::vector<Heard> Of(UINT msg) const {
        std::vector<Heard> out;
        for (const Heard& h : HeardMessages())
            if (h.msg == msg) out.push_back(h);
        return out;
    }
    std::vector<HWND> windows;
};
