// Capture, key state and the user's input routed to windows.
#include "Input.h"

#include <algorithm>
#include <mutex>

#include "MessageQueue.h"
#include "Window.h"
#include "WindowState.h"

namespace {

struct KeyState {
    bool held = false;
    bool pressedSinceQuery = false;
    // Flips on each new press and survives the release: after one press GetKeyState has its low
    // bit set, after a second it is clear again.
    bool toggled = false;
};

struct Keys {
    std::mutex mutex;
    KeyState keys[256];
    bool buttons[3] = {false, false, false};
    HWND scrollBarPress = nullptr; // window whose scroll bar the left button pressed
};

Keys& K() {
    static Keys k;
    return k;
}

// Maps a generic modifier to its left-hand key, because the held flag is stored per side and
// HeldLocked looks only there: HoldKey(VK_SHIFT) sets the VK_LSHIFT entry.
int Side(int vk) {
    switch (vk) {
    case VK_SHIFT:
        return VK_LSHIFT;
    case VK_CONTROL:
        return VK_LCONTROL;
    case VK_MENU:
        return VK_LMENU;
    default:
        return vk;
    }
}

// The caller must hold the mutex. Locking here would deadlock GetKeyState and the others that call
// it with the std::mutex already taken.
bool HeldLocked(int vk) {
    Keys& k = K();
    switch (vk) {
    case VK_SHIFT:
        return k.keys[VK_LSHIFT].held || k.keys[VK_RSHIFT].held;
    case VK_CONTROL:
        return k.keys[VK_LCONTROL].held || k.keys[VK_RCONTROL].held;
    case VK_MENU:
        return k.keys[VK_LMENU].held || k.keys[VK_RMENU].held;
    default:
        return vk >= 0 && vk < 256 && k.keys[vk].held;
    }
}

void SetHeld(int vk, bool held) {
    vk = Side(vk);
    if (vk < 0 || vk >= 256) return;
    std::lock_guard<std::mutex> lock(K().mutex);
    KeyState& s = K().keys[vk];
    // A repeated hold without a release counts as one press, so the toggle does not flip back.
    if (held && !s.held) {
        s.pressedSinceQuery = true;
        s.toggled = !s.toggled;
        // The generic key was pressed as well.
        int generic = vk == VK_LSHIFT || vk == VK_RSHIFT       ? VK_SHIFT
                      : vk == VK_LCONTROL || vk == VK_RCONTROL ? VK_CONTROL
                      : vk == VK_LMENU || vk == VK_RMENU       ? VK_MENU
                                                               : -1;
        if (generic >= 0) K().keys[generic].pressedSinceQuery = true;
    }
    s.held = held;
}

int ButtonIndex(MouseButton b) {
    return b == MouseButton::Left ? 0 : b == MouseButton::Right ? 1 : 2;
}
int ButtonVk(MouseButton b) {
    return b == MouseButton::Left ? VK_LBUTTON : b == MouseButton::Right ? VK_RBUTTON : 0x04;
}

// Takes the mutex itself, so no caller may hold it. UserMouseDown and UserMouseUp call it after
// Press, so the flags include a button at its press and lack it at its release.
WPARAM MouseKeys() {
    std::lock_guard<std::mutex> lock(K().mutex);
    WPARAM mk = 0;
    if (K().buttons[0]) mk |= MK_LBUTTON;
    if (K().buttons[1]) mk |= MK_RBUTTON;
    if (K().buttons[2]) mk |= MK_MBUTTON;
    if (HeldLocked(VK_SHIFT)) mk |= MK_SHIFT;
    if (HeldLocked(VK_CONTROL)) mk |= MK_CONTROL;
    return mk;
}

bool Contains(const win32::WindowRecord& w, POINT screen) {
    RECT r;
    GetWindowRect(w.handle, &r);
    return screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom;
}

// The deepest visible window at the screen point, starting from hwnd (which is
// taken to be under the point); group boxes and other transparent windows are
// passed through.
HWND Deepest(HWND hwnd, POINT screen) {
    std::vector<HWND> children = GetChildWindows(hwnd);
    // Walks from the last child back, so where siblings overlap the later one in the list wins.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        win32::WindowPtr c = win32::FindWindowRecord(*it);
        if (!c || !c->Visible() || !Contains(*c, screen)) continue;
        POINT p = screen;
        ScreenToClient(*it, &p);
        // A transparent child is skipped together with its own children, and the search goes on
        // with the remaining siblings.
        if (SendMessageW(*it, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)) == HTTRANSPARENT) continue;
        return Deepest(*it, screen);
    }
    return hwnd;
}

// Whether the user can reach the window: it and its ancestors enabled and visible.
bool EnabledChain(HWND hwnd) {
    for (win32::WindowPtr w = win32::FindWindowRecord(hwnd); w;
         w = win32::FindWindowRecord(w->parent))
        if (!w->Enabled() || !w->Visible()) return false;
    return IsWindow(hwnd);
}

struct Target {
    HWND hwnd = nullptr;
    POINT client;
    bool onVScroll = false;
};

// Finds the window that gets a mouse message and the point in its client coordinates. A null hwnd
// in the result means no window gets it, and callers test for that.
Target Route(HWND hwnd, int x, int y) {
    Target t;
    POINT screen{x, y};
    if (!ClientToScreen(hwnd, &screen)) return t;
    HWND capture = GetCapture();
    t.hwnd = capture ? capture : Deepest(hwnd, screen);
    t.client = screen;
    ScreenToClient(t.hwnd, &t.client);
    // With a capture the bar is not considered, so a drag that crosses a scroll bar keeps sending
    // mouse messages.
    if (!capture) {
        win32::WindowPtr w = win32::FindWindowRecord(t.hwnd);
        // The bar is the strip right of the client area: with a client width of 183 and a width of
        // 200 it covers x 183 to 199.
        t.onVScroll = w && w->vscroll.shown && t.client.x >= w->ClientWidth() &&
                      t.client.x < w->width && t.client.y >= 0 && t.client.y < w->ClientHeight();
    }
    // Checked after the target is chosen, so a disabled child swallows the input instead of
    // passing it to its parent.
    if (!EnabledChain(t.hwnd)) t.hwnd = nullptr;
    return t;
}

LPARAM Pack(POINT p) {
    // The casts keep the sign in 16 bits: (-5, 3) packs as 0x0003FFFB, which the receiver must
    // sign-extend.
    return MAKELPARAM(static_cast<short>(p.x), static_cast<short>(p.y));
}

void SetButton(MouseButton b, bool down) {
    std::lock_guard<std::mutex> lock(K().mutex);
    K().buttons[ButtonIndex(b)] = down;
}

// Keeps both records of a button in step: buttons feeds the MK_ flags, keys feeds GetKeyState and
// GetAsyncKeyState. Each of the two calls locks on its own.
void Press(MouseButton b, bool down) {
    SetButton(b, down);
    SetHeld(ButtonVk(b), down);
}

} // namespace

HWND SetCapture(HWND hwnd) {
    auto& input = win32::Input();
    HWND old = input.capture;
    if (!IsWindow(hwnd)) return old;
    // Stored before the message goes out, so the old window's handler already sees the new owner.
    input.capture = hwnd;
    if (old && old != hwnd) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture() {
    auto& input = win32::Input();
    HWND old = input.capture;
    // Cleared first, so a handler that calls ReleaseCapture again finds nothing to notify and the
    // calls do not recurse.
    input.capture = nullptr;
    if (old) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    HWND c = win32::Input().capture;
    return IsWindow(c) ? c : nullptr;
}

SHORT GetKeyState(int vk) {
    std::lock_guard<std::mutex> lock(K().mutex);
    int v = HeldLocked(vk) ? 0x8000 : 0;
    if (vk >= 0 && vk < 256 && K().keys[Side(vk)].toggled) v |= 1;
    return static_cast<SHORT>(v);
}

SHORT GetAsyncKeyState(int vk) {
    if (vk < 0 || vk >= 256) return 0;
    std::lock_guard<std::mutex> lock(K().mutex);
    int v = HeldLocked(vk) ? 0x8000 : 0;
    if (K().keys[vk].pressedSinceQuery) v |= 1;
    K().keys[vk].pressedSinceQuery = false;
    return static_cast<SHORT>(v);
}

void HoldKey(int vk) {
    SetHeld(vk, true);
}
void ReleaseKey(int vk) {
    SetHeld(vk, false);
}

void ReleaseAllKeys() {
    std::lock_guard<std::mutex> lock(K().mutex);
    for (KeyState& s : K().keys)
        s = KeyState{};
    for (bool& b : K().buttons)
        b = false;
}

void UserMouseDown(HWND hwnd, int x, int y, MouseButton button) {
    Target t = Route(hwnd, x, y);
    Press(button, true);
    if (t.hwnd && t.onVScroll && button == MouseButton::Left) {
        win32::WindowPtr w = win32::FindWindowRecord(t.hwnd);
        int part = win32::VerticalBarPart(*w, t.client.y);
        w.reset();
        K().scrollBarPress = t.hwnd;
        if (part >= 0) SendMessageW(t.hwnd, WM_VSCROLL, MAKEWPARAM(part, 0), 0);
    } else if (t.hwnd) {
        UINT msg = button == MouseButton::Left    ? WM_LBUTTONDOWN
                   : button == MouseButton::Right ? WM_RBUTTONDOWN
                                                  : WM_MBUTTONDOWN;
        SendMessageW(t.hwnd, msg, MouseKeys(), Pack(t.client));
    }
    PumpMessages();
}

void UserMouseUp(HWND hwnd, int x, int y, MouseButton button) {
    Press(button, false);
    // A left press on a bar ends there wherever the pointer is now, even outside the window.
    if (button == MouseButton::Left && K().scrollBarPress) {
        HWND bar = K().scrollBarPress;
        K().scrollBarPress = nullptr;
        SendMessageW(bar, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    } else {
        Target t = Route(hwnd, x, y);
        if (t.hwnd && !t.onVScroll) {
            UINT msg = button == MouseButton::Left    ? WM_LBUTTONUP
                       : button == MouseButton::Right ? WM_RBUTTONUP
                                                      : WM_MBUTTONUP;
            SendMessageW(t.hwnd, msg, MouseKeys(), Pack(t.client));
        }
    }
    PumpMessages();
}

void UserMouseMove(HWND hwnd, int x, int y) {
    Target t = Route(hwnd, x, y);
    if (t.hwnd && !t.onVScroll) SendMessageW(t.hwnd, WM_MOUSEMOVE, MouseKeys(), Pack(t.client));
    PumpMessages();
}

void UserClick(HWND hwnd, int x, int y, MouseButton button) {
    UserMouseDown(hwnd, x, y, button);
    UserMouseUp(hwnd, x, y, button);
}

void UserRightClick(HWND hwnd, int x, int y) {
    UserClick(hwnd, x, y, MouseButton::Right);
}

void UserClickControl(HWND hwnd, MouseButton button) {
    RECT r;
    if (!GetClientRect(hwnd, &r)) return;
    UserClick(hwnd, r.right / 2, r.bottom / 2, button);
}

void UserDrag(HWND hwnd, const std::vector<POINT>& path, MouseButton button) {
    if (path.empty()) return;
    UserMouseDown(hwnd, path.front().x, path.front().y, button);
    // A one-point path skips the loop and acts as a click. Each step is routed afresh, so without
    // a capture the moves may reach different windows.
    for (size_t i = 1; i < path.size(); ++i)
        UserMouseMove(hwnd, path[i].x, path[i].y);
    UserMouseUp(hwnd, path.back().x, path.back().y, button);
}

void UserWheel(HWND hwnd, int delta, int x, int y) {
    Target t = Route(hwnd, x, y);
    if (t.hwnd) {
        POINT screen{x, y};
        ClientToScreen(hwnd, &screen);
        // The high word holds the signed delta, so -120 travels as 0xFF88. A pointer over the
        // scroll bar does not stop the wheel.
        SendMessageW(t.hwnd, WM_MOUSEWHEEL, MAKEWPARAM(MouseKeys(), static_cast<short>(delta)),
                     Pack(screen));
    }
    PumpMessages();
}

void UserDragScrollThumb(HWND hwnd, int pos) {
    if (!EnabledChain(hwnd)) return;
    // The position has only 16 bits here: 70000 would arrive as 4464.
    for (int code : {SB_THUMBTRACK, SB_THUMBPOSITION})
        SendMessageW(hwnd, WM_VSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)), 0);
    SendMessageW(hwnd, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    PumpMessages();
}

void UserKeyPress(int vk) {
    HWND focus = GetFocus();
    // Held before WM_KEYDOWN and released before WM_KEYUP, so a handler asking GetKeyState sees
    // the matching state. The state changes even with no focus window.
    HoldKey(vk);
    if (focus) SendMessageW(focus, WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
    ReleaseKey(vk);
    if (focus && IsWindow(focus)) SendMessageW(focus, WM_KEYUP, static_cast<WPARAM>(vk), 1);
    PumpMessages();
}

void UserTypeText(const MCHAR* text) {
    // The focus is read anew for each character, so when a handler moves it the rest of the text
    // follows.
    for (size_t i = 0, n = MStrLen(text); i < n; ++i)
        if (HWND focus = GetFocus()) SendMessageW(focus, WM_CHAR, text[i], 1);
    PumpMessages();
}
