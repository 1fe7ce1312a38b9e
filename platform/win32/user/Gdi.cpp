// GDI objects, device contexts and the raster operations on window pixels.
#include "Gdi.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "FontRaster.h"
#include "Window.h"
#include "WindowState.h"

namespace {

enum class Kind { Pen, Brush, Font, Region };

// One record serves every kind of object, and kind decides which fields count: points and fillMode
// belong to regions, font to fonts.
struct GdiObject {
    Kind kind = Kind::Pen;
    bool stock = false;
    bool none = false;    // null pen, hollow brush
    bool dcColor = false; // DC pen / DC brush: the context's colour
    COLORREF color = 0;
    int width = 1;
    win32::FontStyle font;
    std::vector<POINT> points; // region polygon
    int fillMode = ALTERNATE;
    // While this is above zero DeleteObject refuses, so a context does not lose an object it still
    // draws with.
    int selected = 0; // contexts it is selected into
};

// The drawing state behind an HDC. It names its window by handle, not by pointer, so each drawing
// call looks the window up again and notices when it is gone.
struct DcState {
    HWND hwnd = nullptr;
    bool own = false;
    HGDIOBJ pen = nullptr, brush = nullptr, font = nullptr;
    COLORREF text = 0x000000, bk = 0xFFFFFF, dcBrush = 0xFFFFFF, dcPen = 0x000000;
    int bkMode = OPAQUE;
    POINT pos;
};

// State shared by all functions here, guarded by one mutex; it is recursive so a thread already
// holding it can enter again. Objects and contexts take handles from the same counter, which only
// moves forward, so a deleted handle is not given out again and a stale one finds nothing.
struct GdiTables {
    std::recursive_mutex mutex;
    std::unordered_map<std::uintptr_t, GdiObject> objects;
    std::unordered_map<std::uintptr_t, DcState> dcs;
    std::unordered_map<int, HGDIOBJ> stock;    // by stock index
    std::unordered_map<int, HGDIOBJ> sysBrush; // by colour index
    std::uintptr_t next = 0x400000;
    int live = 0;
    int openDCs = 0;
};

GdiTables& G() {
    static auto* g = new GdiTables(); // never destroyed: windows may paint during exit
    return *g;
}

using Lock = std::lock_guard<std::recursive_mutex>;

std::uintptr_t Key(const void* h) {
    return reinterpret_cast<std::uintptr_t>(h);
}

// The caller holds the lock and must set stock beforehand, because it decides whether the object
// enters the live count. Handles step by 0x10: 0x400000, then 0x400010.
HGDIOBJ AddObject(const GdiObject& o) {
    GdiTables& g = G();
    std::uintptr_t h = g.next;
    g.next += 0x10;
    g.objects.emplace(h, o);
    if (!o.stock) ++g.live;
    return reinterpret_cast<HGDIOBJ>(h);
}

// Null for an unknown handle. The pointer stays good when other objects are added, but not after
// this one is erased, so use it only under the lock.
GdiObject* Obj(HGDIOBJ h) {
    auto it = G().objects.find(Key(h));
    return it == G().objects.end() ? nullptr : &it->second;
}

DcState* Dc(HDC hdc) {
    auto it = G().dcs.find(Key(hdc));
    return it == G().dcs.end() ? nullptr : &it->second;
}

// Creates a stock object on first request and answers the same handle afterwards. An index absent
// from the table gives null and adds nothing.
HGDIOBJ StockLocked(int which) {
    GdiTables& g = G();
    auto it = g.stock.find(which);
    if (it != g.stock.end()) return it->second;
    GdiObject o;
    o.stock = true;
    // The stock objects: their kind, colour, and whether they draw nothing or take
    // the context's DC colour.
    struct StockEntry {
        int which;
        Kind kind;
        COLORREF color;
        bool none, dcColor;
    };
    static const StockEntry kStock[] = {
        {WHITE_BRUSH, Kind::Brush, 0xFFFFFF, false, false},
        {LTGRAY_BRUSH, Kind::Brush, 0xC0C0C0, false, false},
        {GRAY_BRUSH, Kind::Brush, 0x808080, false, false},
        {DKGRAY_BRUSH, Kind::Brush, 0x404040, false, false},
        {BLACK_BRUSH, Kind::Brush, 0x000000, false, false},
        {NULL_BRUSH, Kind::Brush, 0, true, false},
        {WHITE_PEN, Kind::Pen, 0xFFFFFF, false, false},
        {BLACK_PEN, Kind::Pen, 0x000000, false, false},
        {NULL_PEN, Kind::Pen, 0, true, false},
        {SYSTEM_FONT, Kind::Font, 0, false, false},
        {DEFAULT_GUI_FONT, Kind::Font, 0, false, false},
        {DC_BRUSH, Kind::Brush, 0, false, true},
        {DC_PEN, Kind::Pen, 0, false, true},
    };
    const StockEntry* e = nullptr;
    for (const StockEntry& k : kStock)
        if (k.which == which) e = &k;
    if (!e) return nullptr;
    o.kind = e->kind;
    o.color = e->color;
    o.none = e->none;
    o.dcColor = e->dcColor;
    // Both stock fonts share the dialog font size.
    if (o.kind == Kind::Font) o.font.pixelSize = win32::kDialogFontPixels;
    HGDIOBJ h = AddObject(o);
    g.stock.emplace(which, h);
    return h;
}

void Deselect(HGDIOBJ h) {
    if (GdiObject* o = Obj(h); o && o->selected > 0) --o->selected;
}

// The default pen, brush and font count as selected just like those set by SelectObject, so that
// EndDc can release whatever the context holds without special cases.
HDC NewDc(HWND hwnd, bool own) {
    GdiTables& g = G();
    DcState dc;
    dc.hwnd = hwnd;
    dc.own = own;
    dc.pen = StockLocked(BLACK_PEN);
    dc.brush = StockLocked(WHITE_BRUSH);
    dc.font = StockLocked(SYSTEM_FONT);
    for (HGDIOBJ h : {dc.pen, dc.brush, dc.font})
        ++Obj(h)->selected;
    std::uintptr_t h = g.next;
    g.next += 0x10;
    g.dcs.emplace(h, dc);
    // Contexts owned by a window live as long as it does and are left out of the open count.
    if (!own) ++g.openDCs;
    return reinterpret_cast<HDC>(h);
}

void EndDc(HDC hdc) {
    DcState* dc = Dc(hdc);
    if (!dc) return;
    // The selections are released before the erase, because dc points into the table entry that
    // the erase destroys.
    for (HGDIOBJ h : {dc->pen, dc->brush, dc->font})
        Deselect(h);
    if (!dc->own) --G().openDCs;
    G().dcs.erase(Key(hdc));
}

// The drawing target of a context: the window's pixels and client size.
struct Target {
    // Holds a reference, so the window record and its pixels outlive the drawing call.
    win32::WindowPtr w;
    int cw = 0, ch = 0;
    explicit operator bool() const { return w != nullptr; }
    void Put(int x, int y, COLORREF c) const {
        if (x < 0 || y < 0 || x >= cw || y >= ch) return;
        // Rows are the window's full width apart, not the client width. The top byte is set to FF
        // to mark the pixel as drawn; WindowPixel reads a zero there as not drawn.
        w->pixels[static_cast<size_t>(y) * w->width + x] = (c & 0xFFFFFFu) | 0xFF000000u;
    }
    // Mixes the three colour bytes separately, rounding to nearest: black at coverage 128 over
    // white gives (255 * 127 + 127) / 255 = 127. Coverage 255 gives exactly the source colour.
    void Blend(int x, int y, COLORREF c, std::uint8_t a) const {
        if (x < 0 || y < 0 || x >= cw || y >= ch || a == 0) return;
        std::uint32_t& p = w->pixels[static_cast<size_t>(y) * w->width + x];
        std::uint32_t out = 0xFF000000u;
        for (int s = 0; s < 24; s += 8) {
            std::uint32_t src = (c >> s) & 0xFF, dst = (p >> s) & 0xFF;
            out |= ((src * a + dst * (255u - a) + 127u) / 255u) << s;
        }
        p = out;
    }
    void Fill(int l, int t, int r, int b, COLORREF c) const {
        // Clamping comes before the loops, so a huge rectangle costs no more than the client area.
        // Right and bottom are excluded, and an inverted rectangle draws nothing.
        l = std::max(l, 0);
        t = std::max(t, 0);
        r = std::min(r, cw);
        b = std::min(b, ch);
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                Put(x, y, c);
    }
};

// The client size is read afresh for each drawing call, so a context follows its window's
// resizing. The target tests false when the window no longer exists.
Target TargetOf(const DcState& dc) {
    Target t;
    t.w = win32::FindWindowRecord(dc.hwnd);
    if (t.w) {
        t.cw = std::max(t.w->ClientWidth(), 0);
        t.ch = std::max(t.w->ClientHeight(), 0);
    }
    return t;
}

// The colour an object draws with in a context; false when it draws nothing.
bool ColorOf(const DcState& dc, HGDIOBJ h, COLORREF& c) {
    GdiObject* o = Obj(h);
    if (!o || o->none) return false;
    // DC pens and brushes read the context's colour at drawing time, so SetDCPenColor and
    // SetDCBrushColor take effect without selecting the object again.
    c = o->dcColor ? (o->kind == Kind::Pen ? dc.dcPen : dc.dcBrush) : o->color;
    return true;
}

win32::FontStyle FontOf(const DcState& dc) {
    GdiObject* o = Obj(dc.font);
    return o && o->kind == Kind::Font ? o->font : win32::FontStyle{win32::kDialogFontPixels, false};
}

// A negative length means the text ends at its terminator; null text has length 0.
int TextLen(LPCWSTR text, int len) {
    return !text ? 0 : len < 0 ? static_cast<int>(MStrLen(text)) : len;
}

// Draws a text line with its top-left at (x, y), clipped to clip (client coordinates).
bool DrawLine(const DcState& dc, const Target& t, int x, int y, LPCWSTR text, int len,
              const RECT& clip) {
    win32::FontStyle font = FontOf(dc);
    // Checked before the background is painted, so a missing font changes no pixels.
    if (!win32::FontError().empty()) return false;
    auto inClip = [&](int px, int py) {
        return px >= clip.left && px < clip.right && py >= clip.top && py < clip.bottom;
    };
    // The opaque background covers the text's advance width and the full line height, and goes
    // down first so glyph edges blend with it.
    if (dc.bkMode == OPAQUE) {
        int w = win32::TextWidth(font, text, len), h = win32::MetricsOf(font).height;
        for (int py = y; py < y + h; ++py)
            for (int px = x; px < x + w; ++px)
                if (inClip(px, py)) t.Put(px, py, dc.bk);
    }
    COLORREF color = dc.text;
    return win32::RasterText(font, text, len, x, y, [&](int px, int py, std::uint8_t a) {
               if (inClip(px, py)) t.Blend(px, py, color, a);
           }) >= 0;
}

// Pixels inside a polygon region on row y (centre rule), as [from, to) spans.
std::vector<std::pair<int, int>> RowSpans(const GdiObject& r, int y) {
    struct Cross {
        double x;
        int dir;
    };
    std::vector<Cross> xs;
    // Vertices are whole numbers and the row is sampled at its half, so a row never passes exactly
    // through a vertex and no crossing is counted twice.
    const double yc = y + 0.5;
    const size_t n = r.points.size();
    for (size_t i = 0; i < n; ++i) {
        const POINT& a = r.points[i];
        const POINT& b = r.points[(i + 1) % n];
        // Horizontal edges cannot cross a row centre, and would divide by zero below.
        if (a.y == b.y) continue;
        bool up = a.y < b.y;
        double y0 = up ? a.y : b.y, y1 = up ? b.y : a.y;
        if (yc < y0 || yc >= y1) continue;
        double x =
            a.x + (yc - a.y) * static_cast<double>(b.x - a.x) / static_cast<double>(b.y - a.y);
        xs.push_back({x, up ? 1 : -1});
    }
    std::sort(xs.begin(), xs.end(), [](const Cross& p, const Cross& q) { return p.x < q.x; });
    std::vector<std::pair<int, int>> spans;
    auto add = [&](double from, double to) {
        // A pixel belongs to the span when its centre does: 2.5 to 5.2 gives ceil(2.0) = 2 and
        // ceil(4.7) = 5, so pixels 2, 3 and 4.
        int a = static_cast<int>(std::ceil(from - 0.5)), b = static_cast<int>(std::ceil(to - 0.5));
        if (b > a) spans.emplace_back(a, b);
    };
    // Take crossings at 0, 2, 8 and 10 with directions +1, +1, -1, -1. The winding sum stays
    // nonzero from 0 to 10, so all of it is filled; the alternate rule pairs them and fills 0..2
    // and 8..10.
    if (r.fillMode == WINDING) {
        int wind = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            wind += xs[i].dir;
            if (wind != 0) add(xs[i].x, xs[i + 1].x);
        }
    } else {
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            add(xs[i].x, xs[i + 1].x);
    }
    return spans;
}

} // namespace

namespace win32 {
// Ends the context a CS_OWNDC window keeps, which ReleaseDC leaves alone. Clearing the handle
// makes a second call harmless.
void DropOwnDC(WindowRecord& w) {
    Lock lock(G().mutex);
    if (w.ownDC) EndDc(w.ownDC);
    w.ownDC = nullptr;
}
} // namespace win32

HDC GetDC(HWND hwnd) {
    win32::WindowPtr w = win32::FindWindowRecord(hwnd);
    if (!w) return nullptr;
    Lock lock(G().mutex);
    // A CS_OWNDC window gets the same context each time, so its selections and colours last
    // between calls. Other windows get a new one with default state, which must be given back
    // through ReleaseDC.
    if (w->cls->style & CS_OWNDC) {
        if (!w->ownDC) w->ownDC = NewDc(hwnd, true);
        return w->ownDC;
    }
    return NewDc(hwnd, false);
}

int ReleaseDC(HWND hwnd, HDC hdc) {
    Lock lock(G().mutex);
    DcState* dc = Dc(hdc);
    // A context is released only with the window it was made for; a mismatch answers 0 and changes
    // nothing.
    if (!dc || dc->hwnd != hwnd) return 0;
    if (!dc->own) EndDc(hdc);
    return 1;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    win32::WindowPtr w = win32::FindWindowRecord(hwnd);
    if (!w || !ps) return nullptr;
    HDC hdc = GetDC(hwnd);
    bool erase = w->erasePending;
    // The flags are cleared before WM_ERASEBKGND is sent, so an invalidation made by its handler
    // is kept for the next paint.
    w->paintPending = false;
    w->erasePending = false;
    // The record is let go before window code runs, since that code may destroy the window.
    w.reset();
    ps->hdc = hdc;
    ps->fErase = FALSE;
    if (erase)
        ps->fErase =
            SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
    // The paint area is the full client rectangle, not just the invalidated part.
    GetClientRect(hwnd, &ps->rcPaint);
    return hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (!ps) return FALSE;
    ReleaseDC(hwnd, ps->hdc);
    return TRUE;
}

HWND WindowFromDC(HDC hdc) {
    Lock lock(G().mutex);
    DcState* dc = Dc(hdc);
    return dc ? dc->hwnd : nullptr;
}

HGDIOBJ GetStockObject(int which) {
    Lock lock(G().mutex);
    return StockLocked(which);
}

HPEN CreatePen(int style, int width, COLORREF color) {
    Lock lock(G().mutex);
    GdiObject o;
    o.kind = Kind::Pen;
    // A PS_NULL pen is a real object that can be selected and must be deleted, but ColorOf reports
    // that it draws nothing.
    o.none = style == PS_NULL;
    o.width = width;
    o.color = color & 0xFFFFFF;
    return AddObject(o);
}

HBRUSH CreateSolidBrush(COLORREF color) {
    Lock lock(G().mutex);
    GdiObject o;
    o.kind = Kind::Brush;
    o.color = color & 0xFFFFFF;
    return AddObject(o);
}

// Height and weight decide the result. A negative height is the em size itself, a positive one is
// a line height to convert (13 / 1.164 gives 11), and zero takes the dialog font size. Weights
// from 600 up are bold.
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName) {
    GdiObject o;
    o.kind = Kind::Font;
    o.font.bold = weight >= 600;
    if (height < 0) {
        o.font.pixelSize = -height;
    } else if (height > 0) {
        // A line of DejaVu Sans is about 1.164 em high.
        o.font.pixelSize = std::max(1, static_cast<int>(std::lround(height / 1.164)));
    } else {
        o.font.pixelSize = win32::kDialogFontPixels;
    }
    o.font.pixelSize = std::min(o.font.pixelSize, 400);
    Lock lock(G().mutex);
    return AddObject(o);
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    // At least three points are required, which lets FillRgn read the first point without a test.
    if (!points || count < 3 || count > 1000000 || (fillMode != ALTERNATE && fillMode != WINDING))
        return nullptr;
    GdiObject o;
    o.kind = Kind::Region;
    o.points.assign(points, points + count);
    o.fillMode = fillMode;
    Lock lock(G().mutex);
    return AddObject(o);
}

// As a polygon it excludes its right and bottom edges: (0, 0, 3, 2) covers columns 0 to 2 and rows
// 0 to 1.
HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    POINT p[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    return CreatePolygonRgn(p, 4, ALTERNATE);
}

BOOL DeleteObject(HGDIOBJ obj) {
    Lock lock(G().mutex);
    GdiObject* o = Obj(obj);
    if (!o) return FALSE;
    // Stock objects, including the brushes from GetSysColorBrush, report success but stay, because
    // their handles are shared.
    if (o->stock) return TRUE;
    // An object still selected somewhere is kept; select another in its place before deleting it.
    if (o->selected > 0) return FALSE;
    G().objects.erase(Key(obj));
    --G().live;
    return TRUE;
}

// The object's kind picks the slot it replaces. The previous handle is returned so the caller can
// put it back, which also frees the new object for deletion.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
    Lock lock(G().mutex);
    DcState* dc = Dc(hdc);
    GdiObject* o = Obj(obj);
    if (!dc || !o) return nullptr;
    HGDIOBJ* slot = o->kind == Kind::Pen     ? &dc->pen
                    : o->kind == Kind::Brush ? &dc->brush
                    : o->kind == Kind::Font  ? &dc->font
                                             : nullptr;
    if (!slot) return nullptr; // regions are not selected here
    HGDIOBJ old = *slot;
    // Selecting the current object again must leave its count alone.
    if (old == obj) return old;
    ++o->selected;
    Deselect(old);
    *slot = obj;
    return old;
}

// Generates setters that store a value and return the previous one. An unknown context returns 0,
// which is also the value of black, so the result alone does not prove failure.
#define KESTRUM_DC_SETTER(name, field, type)                                                       \
    type name(HDC hdc, type value) {                                                               \
        Lock lock(G().mutex);                                                                      \
        DcState* dc = Dc(hdc);                                                                     \
        if (!dc) return static_cast<type>(0);                                                      \
        type old = dc->field;                                                                      \
        dc->field = value;                                                                         \
        return old;                                                                                \
    }
KESTRUM_DC_SETTER(SetDCBrushColor, dcBrush, COLORREF)
KESTRUM_DC_SETTER(SetDCPenColor, dcPen, COLORREF)
KESTRUM_DC_SETTER(SetTextColor, text, COLORREF)
KESTRUM_DC_SETTER(SetBkColor, bk, COLORREF)
#undef KESTRUM_DC_SETTER

int SetBkMode(HDC hdc, int mode) {
    Lock lock(G().mutex);
    DcState* dc = Dc(hdc);
    // Zero is neither mode, so it marks an unknown context or an invalid mode.
    if (!dc || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
    int old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}

COLORREF GetTextColor(HDC hdc) {
    Lock lock(G().mutex);
    DcState* dc = Dc(hdc);
    return dc ? dc->text : CLR_INVALID;
}

COLORREF GetBkColor(HDC hdc) {
    Lock lock(G().mutex);
    DcState* dc = Dc(hdc);
    return dc ? dc->bk : CLR_INVALID;
}

int GetBkMode(HDC hdc) {
    Lock lock(G().mutex);
    DcState* dc = Dc(hdc);
    return dc ? dc->bkMode : 0;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    Lock lock(G().mutex);
    DcState* dc = Dc(hdc);
    if (!dc) return FALSE;
    Target t = TargetOf(*dc);
    if (!t) return FALSE;
    // Corners may come in either order.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    COLORREF pen = 0, brush = 0;
    bool hasPen = ColorOf(*dc, dc->pen, pen), hasBrush = ColorOf(*dc, dc->brush, brush);
    if (!hasPen) {
        // Without a pen the fill stops one pixel short on the right and bottom: (0, 0, 10, 10)
        // fills 0 to 8. With a pen the outline takes 0 and 9 and the brush fills 1 to 8.
        if (hasBrush) t.Fill(left, top, right - 1, bottom - 1, brush);
        return TRUE;
    }
    if (right - left < 1 || bottom - top < 1) return TRUE;
    if (hasBrush) t.Fill(left + 1, top + 1, right - 1, bottom - 1, brush);
    t.Fill(left, top, right, top + 1, pen);
    t.Fill(left, bottom - 1, right, bottom, pen);
    t.Fill(left, top, left + 1, bottom, pen);
    t.Fill(right - 1, top, right, bottom, pen);
    return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    Lock lock(G().mutex);
    DcState* dc = Dc(hdc);
    if (!dc || !rect) return 0;
    Target t = TargetOf(*dc);
    COLORREF c = 0;
    // A hollow brush or a vanished window counts as failure here, whereas Rectangle accepts a
    // hollow brush.
    if (!t || !ColorOf(*dc, brush, c)) return 0;
    t.Fill(rect->left, rect->top, rect->right, rect->bottom, c);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    Lock lock(G().mutex);
    DcState* dc = Dc(hdc);
    if (!dc || !rect) return 0;
    Target t = TargetOf(*dc);
    COLORREF c = 0;
    if (!t || !ColorOf(*dc, brush, c)) return 0;
    const RECT& r = *rect;
    // Needed because the one-pixel strips below would still draw for an empty rectangle: with
    // right equal to left, the left strip is one pixel wide.
    if (r.right <= r.left || r.bottom <= r.top) return 1;
    t.Fill(r.left, r.top, r.right, r.top + 1, c);
    t.Fill(r.left, r.bottom - 1, r.right, r.bottom, c);
    t.Fill(r.left, r.top, r.left + 1, r.bottom, c);
    t.Fill(r.right - 1, r.top, r.right, r.bottom, c);
    return 1;
}

BOOL DrawEdge(HDC hdc, RECT* rect, UINT edge, UINT flags) {
    Lock lock(G().mutex);
    DcState* dc = Dc(hdc);
    if (!dc || !rect) return FALSE;
    Target t = TargetOf(*dc);
    if (!t) return FALSE;
    // The rings shrink this copy; the caller's rectangle is not changed.
    RECT r = *rect;
    // One ring per border: top-left in the first colour, bottom-right in the second.
    auto ring = [&](COLORREF topLeft, COLORREF bottomRight) {
        if (r.right - r.left < 1 || r.bottom - r.top < 1) return;
        t.Fill(r.left, r.top, r.right, r.top + 1, topLeft);
        t.Fill(r.left, r.top, r.left + 1, r.bottom, topLeft);
        // Drawn after the top-left strips, so the bottom-right colour takes the two corners they
        // share.
        t.Fill(r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
        t.Fill(r.right - 1, r.top, r.right, r.bottom, bottomRight);
        r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    };
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), face = GetSysColor(COLOR_3DLIGHT),
                   shadow = GetSysColor(COLOR_BTNSHADOW), dark = GetSysColor(COLOR_3DDKSHADOW);
    // The outer ring must come first, since ring shrinks r and the inner one is drawn in what
    // remains. If both raised and sunken bits are set, raised wins.
    if (edge & BDR_RAISEDOUTER)
        ring(face, dark);
    else if (edge & BDR_SUNKENOUTER)
        ring(shadow, light);
    if (edge & BDR_RAISEDINNER)
        ring(light, shadow);
    else if (edge & BDR_SUNKENINNER)
        ring(dark, face);
    return TRUE;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) {
    Lock lock(G().mutex);
    DcState* dc = Dc(hdc);
    if (!dc) return FALSE;
    if (old) *old = dc->pos;
    dc->pos = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    Lock lock(G().mutex);
    DcState* dc = Dc(hdc);
    if (!dc) return FALSE;
    Target t = TargetOf(*dc);
    if (!t) return FALSE;
    COLORREF c = 0;
    int x0 = dc->pos.x, y0 = dc->pos.y;
    // The position moves even when the pen draws nothing, so a chain of LineTo calls stays
    // connected.
    dc->pos = POINT{x, y};
    if (!ColorOf(*dc, dc->pen, c)) return TRUE;
    // Bresenham's midpoint steps, the end point excluded: along the major axis,
    // step i puts the minor coordinate at the rounded (halves up) exact value. Only
    // the steps whose major coordinate lies inside the client area are walked.
    const long long adx = std::llabs(static_cast<long long>(x) - x0),
                    ady = std::llabs(static_cast<long long>(y) - y0);
    const int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
    const bool xMajor = adx >= ady;
    const long long major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
    const long long start = xMajor ? x0 : y0, size = xMajor ? t.cw : t.ch;
    const int step = xMajor ? sx : sy;
    // Steps i with 0 <= start + step * i < size.
    long long first = 0, last = major; // [first, last)
    if (step > 0) {
        // Skips the steps before the client area: from -5 going up the first step is 5. Going down
        // from 120 in a size of 100 it is 21, which lands on 99.
        first = std::max(first, -start);
        last = std::min(last, size - start);
    } else {
        first = std::max(first, start - size + 1);
        last = std::min(last, start + 1);
    }
    // A line of zero length has last at 0 at most, so the loop does not run and the division by
    // major is not reached.
    for (long long i = first; i < last; ++i) {
        long long along = start + step * i;
        // From (0, 0) to (4, 2) the steps give 0, 1, 1, 2, drawing (0,0), (1,1), (2,1) and (3,2).
        // The product is taken in 128 bits because long coordinates could overflow 64.
        long long across =
            static_cast<long long>((static_cast<__int128>(2) * i * minor + major) / (2 * major));
        if (xMajor)
            t.Put(static_cast<int>(along), static_cast<int>(y0 + sy * across), c);
        else
            t.Put(static_cast<int>(x0 + sx * across), static_cast<int>(along), c);
    }
    return TRUE;
}

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush) {
    Lock lock(G().mutex);
    DcState* dc = Dc(hdc);
    GdiObject* r = Obj(rgn);
    if (!dc || !r || r->kind != Kind::Region) return FALSE;
    Target t = TargetOf(*dc);
    COLORREF c = 0;
    if (!t || !ColorOf(*dc, brush, c)) return FALSE;
    LONG top = r->points[0].y, bottom = top;
    for (const POINT& p : r->points) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // Rows are cut to the client height before the spans are computed, so tall regions cost no
    // extra work; Fill cuts the columns.
    for (int y = std::max<LONG>(top, 0); y < std::min<LONG>(bottom, t.ch); ++y)
        for (auto [a, b] : RowSpans(*r, y))
            t.Fill(a, y, b, y + 1, c);
    return TRUE;
}

// Uses the same spans as FillRgn, so a point is inside exactly where the region would be painted,
// apart from clipping to the window.
BOOL PtInRegion(HRGN rgn, int x, int y) {
    Lock lock(G().mutex);
    GdiObject* r = Obj(rgn);
    if (!r || r->kind != Kind::Region) return FALSE;
    for (auto [a, b] : RowSpans(*r, y))
        if (x >= a && x < b) return TRUE;
    return FALSE;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int len) {
    Lock lock(G().mutex);
    DcState* dc = Dc(hdc);
    if (!dc) return FALSE;
    Target t = TargetOf(*dc);
    if (!t) return FALSE;
    return DrawLine(*dc, t, x, y, text, TextLen(text, len), RECT{0, 0, t.cw, t.ch}) ? TRUE : FALSE;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int len, SIZE* size) {
    Lock lock(G().mutex);
    DcState* dc = Dc(hdc);
    if (!dc || !size) return FALSE;
    win32::FontStyle font = FontOf(*dc);
    size->cx = win32::TextWidth(font, text, TextLen(text, len));
    size->cy = win32::MetricsOf(font).height;
    // The size is written even on failure, as zeros when the font is missing.
    return win32::FontError().empty() ? TRUE : FALSE;
}

int DrawTextW(HDC hdc, LPCWSTR text, int len, RECT* rect, UINT format) {
    Lock lock(G().mutex);
    DcState* dc = Dc(hdc);
    if (!dc || !rect) return 0;
    Target t = TargetOf(*dc);
    if (!t) return 0;
    len = TextLen(text, len);
    win32::FontStyle font = FontOf(*dc);
    int w = win32::TextWidth(font, text, len), h = win32::MetricsOf(font).height;
    int x = rect->left, y = rect->top;
    if (format & DT_CENTER)
        x = rect->left + (rect->right - rect->left - w) / 2;
    else if (format & DT_RIGHT)
        x = rect->right - w;
    // Vertical alignment counts only together with DT_SINGLELINE; otherwise the line sits at the
    // top.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect->top + (rect->bottom - rect->top - h) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - h;
    }
    RECT clip{std::max<LONG>(rect->left, 0), std::max<LONG>(rect->top, 0),
              std::min<LONG>(rect->right, t.cw), std::min<LONG>(rect->bottom, t.ch)};
    // Answers the line height, or 0 when nothing could be drawn because the font is missing.
    return DrawLine(*dc, t, x, y, text, len, clip) ? h : 0;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    Lock lock(G().mutex);
    DcState* dc = Dc(hdc);
    if (!dc) return CLR_INVALID;
    Target t = TargetOf(*dc);
    // Tested here although Put clips too, so the caller learns that the pixel was outside.
    if (!t || x < 0 || y < 0 || x >= t.cw || y >= t.ch) return CLR_INVALID;
    t.Put(x, y, color);
    return color & 0xFFFFFF;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    HWND hwnd = WindowFromDC(hdc);
    return hwnd ? WindowPixel(hwnd, x, y) : CLR_INVALID;
}

COLORREF WindowPixel(HWND hwnd, int x, int y) {
    win32::WindowPtr w = win32::FindWindowRecord(hwnd);
    if (!w || x < 0 || y < 0 || x >= w->ClientWidth() || y >= w->ClientHeight()) return CLR_INVALID;
    std::uint32_t p = w->pixels[static_cast<size_t>(y) * w->width + x];
    // A zero top byte means no drawing has reached this pixel, which is reported as CLR_INVALID to
    // tell it from black.
    return (p >> 24) == 0 ? CLR_INVALID : (p & 0xFFFFFFu);
}

// A fixed palette, so drawings do not depend on the host's theme. Indexes not listed get the same
// grey as COLOR_BTNFACE.
COLORREF GetSysColor(int index) {
    switch (index) {
    case COLOR_WINDOW:
        return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
        return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT:
        return RGB(51, 110, 200);
    case COLOR_HIGHLIGHTTEXT:
        return RGB(255, 255, 255);
    case COLOR_BTNFACE:
        return RGB(200, 200, 200);
    case COLOR_BTNSHADOW:
        return RGB(128, 128, 128);
    case COLOR_GRAYTEXT:
        return RGB(120, 120, 120);
    case COLOR_BTNTEXT:
        return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT:
        return RGB(245, 245, 245);
    case COLOR_3DDKSHADOW:
        return RGB(64, 64, 64);
    case COLOR_3DLIGHT:
        return RGB(222, 222, 222);
    default:
        return RGB(200, 200, 200);
    }
}

HBRUSH GetSysColorBrush(int index) {
    Lock lock(G().mutex);
    GdiTables& g = G();
    auto it = g.sysBrush.find(index);
    if (it != g.sysBrush.end()) return it->second;
    GdiObject o;
    o.kind = Kind::Brush;
    // Marked as stock because callers share the cached brush: DeleteObject leaves it in place and
    // the live count ignores it.
    o.stock = true;
    o.color = GetSysColor(index);
    HGDIOBJ h = AddObject(o);
    g.sysBrush.emplace(index, h);
    return h;
}

// Counts objects created and not yet deleted, stock ones excluded, so a rise across balanced work
// points to a leak.
int GdiLiveObjectCount() {
    Lock lock(G().mutex);
    return G().live;
}

// Contexts from GetDC or BeginPaint not yet released; those owned by CS_OWNDC windows are
// excluded.
int GdiOpenDCCount() {
    Lock lock(G().mutex);
    return G().openDCs;
}
