// Scroll bar state per window and its drawing in the window's pixels.
#include "ScrollBar.h"

#include <algorithm>

#include "Gdi.h"
#include "Window.h"
#include "WindowState.h"

namespace {

win32::ScrollBarState* BarOf(win32::WindowRecord& w, int bar) {
    return bar == SB_VERT ? &w.vscroll : bar == SB_HORZ ? &w.hscroll : nullptr;
}

void Fill(win32::WindowRecord& w, int l, int t, int r, int b, COLORREF c) {
    l = std::max(l, 0);
    t = std::max(t, 0);
    r = std::min(r, w.width);
    b = std::min(b, w.height);
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x)
            w.pixels[static_cast<size_t>(y) * w.width + x] = (c & 0xFFFFFFu) | 0xFF000000u;
}

void Frame(win32::WindowRecord& w, int l, int t, int r, int b, COLORREF light, COLORREF dark) {
    Fill(w, l, t, r, t + 1, light);
    Fill(w, l, t, l + 1, b, light);
    Fill(w, l, b - 1, r, b, dark);
    Fill(w, r - 1, t, r, b, dark);
}

// A small filled triangle pointing up (dir -1) or down (dir +1), centred in the box.
void Arrow(win32::WindowRecord& w, int l, int t, int size, int dir, COLORREF c) {
    int cx = l + size / 2, cy = t + size / 2;
    for (int k = 0; k < 4; ++k) {
        int y = dir < 0 ? cy - 2 + k : cy + 1 - k;
        Fill(w, cx - k, y, cx + k + 1, y + 1, c);
    }
}

} // namespace

namespace win32 {

// Thumb extent along a vertical bar of the given track length.
static void Thumb(const ScrollBarState& s, int track, int& from, int& to) {
    int span = std::max(s.max - s.min, 0);
    int size = std::max(track / (span + 1), 8);
    size = std::min(size, track);
    int travel = track - size;
    from =
        span == 0 ? 0 : static_cast<int>(static_cast<long long>(travel) * (s.pos - s.min) / span);
    to = from + size;
}

void PaintScrollBars(WindowRecord& w) {
    if (w.pixels.empty()) return;
    const COLORREF face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_BTNHIGHLIGHT),
                   dark = GetSysColor(COLOR_BTNSHADOW), track = GetSysColor(COLOR_3DLIGHT),
                   text = GetSysColor(COLOR_BTNTEXT);
    if (w.vscroll.shown) {
        int l = w.width - kScrollBarSize, h = w.ClientHeight(), s = kScrollBarSize;
        Fill(w, l, 0, w.width, h, track);
        Fill(w, l, 0, w.width, s, face);
        Frame(w, l, 0, w.width, s, light, dark);
        Arrow(w, l, 0, s, -1, text);
        Fill(w, l, h - s, w.width, h, face);
        Frame(w, l, h - s, w.width, h, light, dark);
        Arrow(w, l, h - s, s, +1, text);
        int from = 0, to = 0;
        Thumb(w.vscroll, std::max(h - 2 * s, 0), from, to);
        if (to > from) {
            Fill(w, l, s + from, w.width, s + to, face);
            Frame(w, l, s + from, w.width, s + to, light, dark);
        }
    }
    if (w.hscroll.shown) {
        int t = w.height - kScrollBarSize;
        Fill(w, 0, t, w.ClientWidth(), w.height, track);
    }
}

// Which part of the vertical bar lies at client-relative y: the scroll code the
// bar sends for a click there, or -1 on the thumb.
int VerticalBarPart(const WindowRecord& w, int y) {
    int h = w.ClientHeight(), s = kScrollBarSize;
    if (y < s) return SB_LINEUP;
    if (y >= h - s) return SB_LINEDOWN;
    int from = 0, to = 0;
    Thumb(w.vscroll, std::max(h - 2 * s, 0), from, to);
    if (y < s + from) return SB_PAGEUP;
    if (y >= s + to) return SB_PAGEDOWN;
    return -1;
}

} // namespace win32

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    win32::WindowPtr w = win32::FindWindowRecord(hwnd);
    if (!w) return FALSE;
    bool changed = false;
    for (int b : {SB_VERT, SB_HORZ}) {
        if (bar != b && bar != SB_BOTH) continue;
        win32::ScrollBarState* s = BarOf(*w, b);
        changed |= s->shown != (show != 0);
        s->shown = show != 0;
    }
    if (bar != SB_VERT && bar != SB_HORZ && bar != SB_BOTH) return FALSE;
    win32::PaintScrollBars(*w);
    if (changed) {
        int cw = w->ClientWidth(), ch = w->ClientHeight();
        w.reset();
        SendMessageW(hwnd, WM_SIZE, 0, MAKELPARAM(cw, ch));
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    return TRUE;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    win32::WindowPtr w = win32::FindWindowRecord(hwnd);
    win32::ScrollBarState* s = w ? BarOf(*w, bar) : nullptr;
    if (!s) return FALSE;
    if (minPos > maxPos) std::swap(minPos, maxPos);
    s->min = minPos;
    s->max = maxPos;
    s->pos = std::clamp(s->pos, s->min, s->max);
    win32::PaintScrollBars(*w);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
    win32::WindowPtr w = win32::FindWindowRecord(hwnd);
    win32::ScrollBarState* s = w ? BarOf(*w, bar) : nullptr;
    if (!s || !minPos || !maxPos) return FALSE;
    *minPos = s->min;
    *maxPos = s->max;
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    win32::WindowPtr w = win32::FindWindowRecord(hwnd);
    win32::ScrollBarState* s = w ? BarOf(*w, bar) : nullptr;
    if (!s) return 0;
    int old = s->pos;
    s->pos = std::clamp(pos, s->min, s->max);
    win32::PaintScrollBars(*w);
    return old;
}

int GetScrollPos(HWND hwnd, int bar) {
    win32::WindowPtr w = win32::FindWindowRecord(hwnd);
    win32::ScrollBarState* s = w ? BarOf(*w, bar) : nullptr;
    return s ? s->pos : 0;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
        return win32::kScrollBarSize;
    default:
        return 0;
    }
}
