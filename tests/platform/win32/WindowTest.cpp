// Windows and messages: classes, the tree, data slots, dispatch, the queue,
// capture and mouse routing.
#include <gtest/gtest.h>

#include "Win32Fixtures.h"
#include "platform/base/CallLog.h"
#include "platform/base/MString.h"
#include "platform/win32/user/ScrollBar.h"

namespace {

using Windows = RecorderFixture;

// Takes one class through its whole life: registered, looked up, unregistered, unusable for new
// windows, registered again. The first attempt is a duplicate because the fixture has already
// registered "Recorder".
TEST_F(Windows, RegisteringANameTwiceFailsAndUnregisteringFreesIt) {
    WNDCLASSEXW wc{};
    wc.lpfnWndProc = RecorderProc;
    wc.lpszClassName = u"recorder"; // names compare without case
    EXPECT_EQ(RegisterClassExW(&wc), 0);
    wc.lpszClassName = u"Kestrum.Other";
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
    ATOM a = RegisterClassExW(&wc);
    EXPECT_NE(a, 0);
    WNDCLASSEXW info{};
    ASSERT_TRUE(GetClassInfoExW(nullptr, u"Kestrum.Other", &info));
    // CS_VREDRAW is 1, CS_HREDRAW 2 and CS_OWNDC 0x20, which together make 0x23.
    EXPECT_EQ(info.style, 0x23u);
    EXPECT_TRUE(UnregisterClassW(u"Kestrum.Other", nullptr));
    EXPECT_FALSE(UnregisterClassW(u"Kestrum.Other", nullptr));
    EXPECT_FALSE(UnregisterClassW(u"Button", nullptr)); // predefined
    EXPECT_EQ(CreateWindowExW(0, u"Kestrum.Other", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
    EXPECT_NE(RegisterClassExW(&wc), 0);
    UnregisterClassW(u"Kestrum.Other", nullptr);
    // The name is free again at this point, so the refusal below comes from the null procedure and
    // not from a duplicate.
    wc.lpfnWndProc = nullptr;
    EXPECT_EQ(RegisterClassExW(&wc), 0);
}

TEST_F(Windows, UserDataKeepsAWholeAddress) {
    HWND w = Make(nullptr, 0, 0, 10, 10);
    // The value needs more than 32 bits: a slot or cast that narrowed it to a LONG would lose the
    // upper half, 0x7FFE1234. Each set answers the value it replaced, so the first answers 0 and
    // the later one the address.
    const LONG_PTR address = static_cast<LONG_PTR>(0x7FFE12345678ABCDll);
    EXPECT_EQ(SetWindowLongPtrW(w, GWLP_USERDATA, address), 0);
    EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), address);
    EXPECT_EQ(SetWindowLongPtrW(w, GWLP_USERDATA, 0), address);
    // No extra bytes on this class: an index beyond them reads and writes nothing.
    EXPECT_EQ(SetWindowLongPtrW(w, 0, 5), 0);
    EXPECT_EQ(GetWindowLongPtrW(w, 0), 0);
}

TEST_F(Windows, TreeIdsGeometryAndDestructionOrder) {
    HWND top = Make(nullptr, 100, 50, 200, 100);
    HWND a = Make(top, 10, 20, 50, 30, 1179);
    HWND b = Make(a, 5, 5, 10, 10, 7);
    // Creation tells the window, then its client size.
    ASSERT_FALSE(Of(WM_CREATE).empty());
    auto sizes = Of(WM_SIZE);
    // One WM_SIZE per window, in creation order, so index 1 belongs to a.
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(sizes[1].hwnd, a);
    EXPECT_EQ(LOWORD(sizes[1].lParam), 50);
    EXPECT_EQ(HIWORD(sizes[1].lParam), 30);
    EXPECT_EQ(GetParent(a), top);
    EXPECT_EQ(GetParent(top), nullptr);
    EXPECT_EQ(GetDlgItem(top, 1179), a);
    EXPECT_EQ(GetDlgItem(top, 7), nullptr); // direct children only
    EXPECT_EQ(GetDlgCtrlID(b), 7);
    RECT r;
    ASSERT_TRUE(GetClientRect(a, &r));
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(r.bottom, 30);
    ASSERT_TRUE(GetWindowRect(b, &r));
    // Window rectangles are in screen coordinates, so the offsets of top, a and b add up: 100 + 10
    // + 5 = 115 across and 50 + 20 + 5 = 75 down.
    EXPECT_EQ(r.left, 115);
    EXPECT_EQ(r.top, 75);
    EXPECT_TRUE(SetWindowTextW(a, u"Splines"));
    // Room for three characters and the terminator, so "Splines" comes back as "Spl".
    MCHAR text[4];
    EXPECT_EQ(GetWindowTextW(a, text, 4), 3); // cut to the buffer
    EXPECT_EQ(MSTR(text), u"Spl");

    HeardMessages().clear();
    EXPECT_TRUE(DestroyWindow(a));
    std::vector<std::pair<HWND, UINT>> order;
    for (const Heard& h : HeardMessages())
        if (h.msg == WM_DESTROY || h.msg == WM_NCDESTROY) order.emplace_back(h.hwnd, h.msg);
    // WM_DESTROY goes down the tree, parent before child, while the children still exist;
    // WM_NCDESTROY comes back up, so the one for a closes the sequence.
    std::vector<std::pair<HWND, UINT>> expected = {
        {a, WM_DESTROY}, {b, WM_DESTROY}, {b, WM_NCDESTROY}, {a, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    // Dead handles answer neutral values.
    EXPECT_FALSE(IsWindow(b));
    EXPECT_EQ(GetDlgItem(top, 1179), nullptr);
    EXPECT_EQ(SendMessageW(a, WM_USER, 0, 0), 0);
    EXPECT_FALSE(DestroyWindow(a));
    EXPECT_FALSE(PostMessageW(a, WM_USER, 0, 0));
    EXPECT_FALSE(GetClientRect(a, &r));
}

// Posted messages wait for PumpMessages, while a notify message to a window of the same thread is
// handled before the call returns. 0x405 is posted before 0x404, so arrival in posting order
// cannot be confused with sorting by number.
TEST_F(Windows, PostedMessagesArriveOnlyWhenPumpedInOrder) {
    HWND w = Make(nullptr, 0, 0, 10, 10);
    // Starts the PostMessage count checked below from zero.
    CallLog::Clear();
    ASSERT_TRUE(PostMessageW(w, 0x405, 1, 2));
    ASSERT_TRUE(PostMessageW(w, 0x404, 3, 4));
    EXPECT_TRUE(Of(0x405).empty());
    EXPECT_EQ(PendingMessageCount(), 2);
    EXPECT_EQ(CallLog::Count("PostMessage"), 2);
    EXPECT_TRUE(SendNotifyMessageW(w, WM_COMMAND, 1179, 0)); // same thread: at once
    EXPECT_EQ(Of(WM_COMMAND).size(), 1u);
    PumpMessages();
    ASSERT_EQ(Of(0x405).size(), 1u);
    ASSERT_EQ(Of(0x404).size(), 1u);
    EXPECT_EQ(Of(0x404)[0].lParam, 4);
    std::vector<UINT> user;
    // WM_USER is 0x400, the start of the private message range, so this filter drops the
    // WM_COMMAND and the creation messages.
    for (const Heard& h : HeardMessages())
        if (h.msg >= WM_USER) user.push_back(h.msg);
    EXPECT_EQ(user, (std::vector<UINT>{0x405, 0x404}));
    // A message to a window destroyed before the pump is dropped.
    HWND gone = Make(nullptr, 0, 0, 10, 10);
    PostMessageW(gone, 0x400, 0, 0);
    DestroyWindow(gone);
    HeardMessages().clear();
    PumpMessages();
    EXPECT_TRUE(Of(0x400).empty());
}

// A window that posts to itself on every message it gets: the pump still ends.
LRESULT EchoProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Handling one WM_USER posts the next, so a single post is enough to keep the queue from
    // running dry.
    if (msg == WM_USER) PostMessageW(hwnd, WM_USER, 0, 0);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Since the queue refills itself, PumpMessages has to stop at a limit of its own; its answer must
// be at least 100000.
TEST_F(Windows, APumpOfWindowsPostingForeverEnds) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = EchoProc;
    wc.lpszClassName = u"Echo";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND w = Make(nullptr, 0, 0, 4, 4, 0, u"Echo");
    // Posts are recorded in the call log, and this loop would fill it with one entry per echo.
    CallLog::SetEnabled(false);
    PostMessageW(w, WM_USER, 0, 0);
    EXPECT_GE(PumpMessages(), 100000);
    CallLog::SetEnabled(true);
    // The last message handled has posted another, which is dropped here before the window and its
    // class go.
    DiscardPendingMessages();
    DestroyWindow(w);
    // Forgets the handle just destroyed, so TearDown does not destroy it a second time.
    windows.clear();
    UnregisterClassW(u"Echo", nullptr);
}

TEST_F(Windows, MouseGoesToTheDeepestEnabledChildWithPackedSignedCoordinates) {
    HWND top = Make(nullptr, 0, 0, 200, 100);
    HWND child = Make(top, 50, 20, 40, 40, 5);
    // The point is relative to top, while the message carries coordinates relative to the window
    // that gets it: 60 - 50 = 10 and 30 - 20 = 10.
    UserMouseDown(top, 60, 30);
    auto downs = Of(WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].hwnd, child);
    EXPECT_EQ(GET_X_LPARAM(downs[0].lParam), 10);
    EXPECT_EQ(GET_Y_LPARAM(downs[0].lParam), 10);
    EXPECT_EQ(downs[0].wParam, MK_LBUTTON);
    // With the child capturing, a move far to the left arrives with negative x.
    SetCapture(child);
    HoldKey(VK_SHIFT);
    HoldKey(VK_RCONTROL);
    UserMouseMove(top, 5, 30);
    auto moves = Of(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].hwnd, child);
    // 5 - 50 = -45. The macro sign-extends the low word; LOWORD would give 65491 instead.
    EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), -45);
    // The left button is still down from UserMouseDown, and the right control key counts as
    // control.
    EXPECT_EQ(moves[0].wParam, MK_LBUTTON | MK_SHIFT | MK_CONTROL);
    ReleaseKey(VK_SHIFT);
    ReleaseKey(VK_RCONTROL);
    UserMouseUp(top, 5, 30);
    // The flags describe the state after the release, so with both keys up as well nothing is left
    // in wParam.
    EXPECT_EQ(Of(WM_LBUTTONUP).at(0).wParam, 0u);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    // Without capture the parent gets the move; a disabled child gets no clicks.
    HeardMessages().clear();
    EnableWindow(child, FALSE);
    // This point lies on the disabled child. The click is dropped and not handed to top, as the
    // log, which hears both windows, holds no WM_LBUTTONDOWN.
    UserClick(top, 60, 30);
    // (10, 10) is outside the child, which covers 50 to 90 across and 20 to 60 down, so top itself
    // gets this click.
    UserRightClick(top, 10, 10);
    EXPECT_TRUE(Of(WM_LBUTTONDOWN).empty());
    ASSERT_EQ(Of(WM_RBUTTONUP).size(), 1u);
    EXPECT_EQ(Of(WM_RBUTTONUP)[0].hwnd, top);
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_TRUE(EnableWindow(child, TRUE)); // was disabled
    // The wheel's delta travels signed in the high word.
    UserWheel(top, -120, 60, 30);
    ASSERT_EQ(Of(WM_MOUSEWHEEL).size(), 2u); // the child, then its parent by default
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(Of(WM_MOUSEWHEEL)[0].wParam), -120);
}

// Needs a window procedure of its own, because RecorderProc keeps WM_PAINT and WM_ERASEBKGND out
// of the log.
TEST_F(Windows, DefaultPaintErasesOnlyWhenAsked) {
    struct Counts {
        int paint = 0, erase = 0;
    };
    // Static, because only a lambda without captures converts to a window procedure. The
    // assignment below resets the counts when the test is repeated in one process.
    static Counts counts;
    counts = Counts{};
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_PAINT) ++counts.paint;
        if (m == WM_ERASEBKGND) {
            ++counts.erase;
            // A nonzero answer says that the background has been erased, so the erase is not asked
            // for again.
            return 1;
        }
        return DefWindowProcW(h, m, w, l);
    };
    wc.lpszClassName = u"Painter";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND w = Make(nullptr, 0, 0, 8, 8, 0, u"Painter");
    // A new visible window starts out invalid with an erase due, so the first pump brings one of
    // each.
    PumpMessages();
    EXPECT_EQ(counts.paint, 1);
    EXPECT_EQ(counts.erase, 1);
    PumpMessages();
    EXPECT_EQ(counts.paint, 1); // nothing pending
    // FALSE invalidates without asking for an erase. UpdateWindow paints at once, without a pump,
    // and the erase count stays at 1 until the call with TRUE.
    InvalidateRect(w, nullptr, FALSE);
    UpdateWindow(w);
    EXPECT_EQ(counts.paint, 2);
    EXPECT_EQ(counts.erase, 1);
    InvalidateRect(w, nullptr, TRUE);
    PumpMessages();
    EXPECT_EQ(counts.erase, 2);
    DestroyWindow(w);
    windows.clear();
    UnregisterClassW(u"Painter", nullptr);
}

// A scroll range, the position asked for and the position that GetScrollPos must then answer.
struct ScrollCase {
    int min, max, set, expected;
};

// RecorderFixture is already a ::testing::Test, so just the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ScrollClamp : public RecorderFixture, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollClamp, PositionStaysInTheRange) {
    HWND w = Make(nullptr, 0, 0, 60, 100);
    ShowScrollBar(w, SB_VERT, TRUE);
    SetScrollRange(w, SB_VERT, GetParam().min, GetParam().max, FALSE);
    SetScrollPos(w, SB_VERT, GetParam().set, TRUE);
    EXPECT_EQ(GetScrollPos(w, SB_VERT), GetParam().expected);
}

// The rows cover a position inside the range, above it (20 becomes 12), below it (-3 becomes 0)
// and a range of one value, where 4 becomes 0. In the last row min exceeds max and the 7 is kept
// as given.
INSTANTIATE_TEST_SUITE_P(Table, ScrollClamp,
                         ::testing::Values(ScrollCase{0, 12, 5, 5}, ScrollCase{0, 12, 20, 12},
                                           ScrollCase{0, 12, -3, 0}, ScrollCase{0, 0, 4, 0},
                                           ScrollCase{12, 0, 7, 7}));

TEST_F(Windows, ScrollBarTakesClientWidthAndClicksSendScrollCodes) {
    HWND w = Make(nullptr, 0, 0, 60, 100);
    ShowScrollBar(w, SB_VERT, TRUE);
    RECT r;
    GetClientRect(w, &r);
    EXPECT_EQ(r.right, 60 - GetSystemMetrics(SM_CXVSCROLL));
    SetScrollRange(w, SB_VERT, 0, 10, FALSE);
    SetScrollRange(w, SB_VERT, 0, 3, FALSE); // a position is kept inside a new range
    // x = 50 hits the bar as long as it is at least 10 wide, since it takes up the right edge of a
    // window 60 wide.
    UserClick(w, 50, 2);                     // top arrow
    UserClick(w, 50, 97);                    // bottom arrow
    UserClick(w, 50, 80);                    // the track below the thumb
    std::vector<int> codes;
    for (const Heard& h : Of(WM_VSCROLL))
        codes.push_back(LOWORD(h.wParam));
    // Each click gives its action code and then SB_ENDSCROLL, so three clicks make six messages.
    EXPECT_EQ(codes, (std::vector<int>{SB_LINEUP, SB_ENDSCROLL, SB_LINEDOWN, SB_ENDSCROLL,
                                       SB_PAGEDOWN, SB_ENDSCROLL}));
    HeardMessages().clear();
    UserDragScrollThumb(w, 3);
    ASSERT_EQ(Of(WM_VSCROLL).size(), 3u);
    EXPECT_EQ(LOWORD(Of(WM_VSCROLL)[0].wParam), SB_THUMBTRACK);
    // While the thumb is tracked, the position travels in the high word beside the code.
    EXPECT_EQ(HIWORD(Of(WM_VSCROLL)[0].wParam), 3);
    EXPECT_TRUE(Of(WM_LBUTTONDOWN).empty());
}

// One question about key state: with held down, does asked read as down? The name serves in
// failure messages and, with its spaces replaced, as the test's name.
struct KeyCase {
    const char* name;
    int held; // key held by the hook, 0 for none
    int asked;
    bool down;
};

class KeyStates : public RecorderFixture, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyStates, FollowTheHook) {
    const KeyCase& c = GetParam();
    if (c.held) HoldKey(c.held);
    // The down flag is the top bit of a SHORT, so a negative value means down.
    EXPECT_EQ(GetKeyState(c.asked) < 0, c.down) << c.name;
    // Kept in a variable because the query clears its own low bit; a second call could not show
    // both bits.
    SHORT first = GetAsyncKeyState(c.asked);
    EXPECT_EQ((first & 0x8000) != 0, c.down) << c.name;
    EXPECT_EQ((first & 1) != 0, c.down) << c.name;         // pressed since the last query
    EXPECT_EQ(GetAsyncKeyState(c.asked) & 1, 0) << c.name; // cleared by the query
    if (c.held) ReleaseKey(c.held);
    EXPECT_GE(GetKeyState(c.asked), 0) << c.name;
    EXPECT_EQ(GetAsyncKeyState(c.asked), 0) << c.name;
}

// A plain VK_SHIFT answers for the left key too. A key with a side answers for itself and for the
// plain code, but not for the other side.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyStates,
    ::testing::Values(KeyCase{"none", 0, VK_SHIFT, false},
                      KeyCase{"shift as left shift", VK_SHIFT, VK_LSHIFT, true},
                      KeyCase{"right shift as shift", VK_RSHIFT, VK_SHIFT, true},
                      KeyCase{"right shift not left", VK_RSHIFT, VK_LSHIFT, false},
                      KeyCase{"left control", VK_LCONTROL, VK_LCONTROL, true},
                      KeyCase{"right control as control", VK_RCONTROL, VK_CONTROL, true},
                      KeyCase{"control not shift", VK_CONTROL, VK_SHIFT, false}),
    [](const auto& info) {
        // Test names cannot contain spaces.
        std::string s = info.param.name;
        for (char& ch : s)
            if (ch == ' ') ch = '_';
        return s;
    });

TEST_F(Windows, APressBetweenTwoQueriesShowsInTheLowBitOnce) {
    // The answer is thrown away: this call clears any earlier press mark, so the 1 below comes
    // from the press that follows.
    GetAsyncKeyState(VK_LSHIFT);
    HoldKey(VK_LSHIFT);
    ReleaseKey(VK_LSHIFT);
    EXPECT_EQ(GetAsyncKeyState(VK_LSHIFT), 1); // released, but pressed since the last query
    EXPECT_EQ(GetAsyncKeyState(VK_LSHIFT), 0);
}

} // namespace
