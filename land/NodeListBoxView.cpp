// The part of the node list that both selection models share: the family table,
// binding, the window procedure, painting, row texts and the window classes. The
// selection models are NodeListBoxViewSlots.cpp and NodeListBoxViewSplines.cpp.
#include "NodeListBoxView.h"

#include <algorithm>

#include "platform/core/Interface.h"
#include "platform/scene/INode.h"
#include "platform/win32/user/Gdi.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/MessageQueue.h"
#include "platform/win32/user/ScrollBar.h"
#include "platform/win32/user/Window.h"
#include "platform/win32/user/WindowClass.h"

namespace {

// clang-format off
const NodeListFamily kFamilies[] = {
    // Splines
    {kNodeListRows[0], kSplineNode, 10,
     {1, 1, 130, 16}, {3, 4, 9, 13}, {11, 2}, {11, 2}, false, false,
     {}, 0},
    // Platforms
    {kNodeListRows[1], kPlatformNode, 5,
     {1, 1, 130, 31}, {3, 3, 9, 29}, {11, 3}, {11, 16}, false, false,
     {kSlopeUp, kSlopeDown, kPlatformId, kSlopeUpId, kSlopeDownId}, 5},
    // Insert
    {kNodeListRows[2], kInsertNode, 5,
     {1, 1, 130, 16}, {3, 4, 9, 13}, {11, 2}, {11, 2}, true, true,
     {kInsertId, kInsertType, kInsertSplit}, 3},
    // UVWMap
    {kNodeListRows[3], kUvwNode, 0,
     {1, 1, 130, 16}, {2, 3, 9, 16}, {11, 0}, {11, 0}, false, true,
     {kMapCh, kUvwWidth, kUvwZone, kUvwAngle}, 4},
};
// clang-format on

// Rows that a page up or down on the scroll bar moves.
constexpr int kPageRows = 8;

} // namespace

// The enum value is the index and is not checked, so kFamilies must keep the order of NodeList; a
// list added to one needs its row at the same place in the other.
const NodeListFamily& FamilyOf(NodeList list) {
    return kFamilies[static_cast<int>(list)];
}

NodeListBoxView::~NodeListBoxView() {
    // The window may have been bound to a different view since, so the user data is cleared just
    // when it still holds this view. From then on ListClassProc finds null and falls back to
    // DefWindowProcW.
    if (window && GetWindowLongPtrW(window, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(this))
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
}

// Null stands both for an empty slot and for a view without a block, so callers need no separate
// block check before they count or paint rows.
INode* NodeListBoxView::NodeIn(int slot) const {
    return block ? block->GetINode(Family().nodeTable, 0, slot) : nullptr;
}

void NodeListBoxView::WriteNode(int slot, INode* node) {
    if (block) block->SetValue(Family().nodeTable, 0, node, slot);
}

// kListSlots, one past the last slot, is the answer for every refusal; callers must test for it
// before using the result as an index.
int NodeListBoxView::PutInFreeSlot(INode* node) {
    if (!node || !block) return kListSlots;
    if (Family().shapesOnly) {
        // What counts is the object the node evaluates to at time 0, not the node itself, so a
        // node that yields no object is refused as well.
        const ObjectState& os = node->EvalWorldState(0, TRUE);
        if (!os.obj || os.obj->SuperClassID() != SHAPE_CLASS_ID) return kListSlots;
    }
    // A node is never listed twice.
    for (int slot = 0; slot < kListSlots; ++slot)
        if (NodeIn(slot) == node) return kListSlots;
    // The search for a gap is a separate pass because a gap can precede the duplicate: with slot 0
    // empty and the node in slot 1, a single pass would write it into slot 0 and list it twice.
    for (int slot = 0; slot < kListSlots; ++slot) {
        if (NodeIn(slot)) continue;
        WriteNode(slot, node);
        return slot;
    }
    return kListSlots;
}

void NodeListBoxView::BindWindow(HWND hwnd) {
    window = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ShowScrollBar(hwnd, SB_VERT, TRUE);
}

int NodeListBoxView::ScrollPos() const {
    return GetScrollPos(window, SB_VERT);
}

// The parent reads the selection and the tables while this call runs, so a caller finishes its
// changes to them first.
void NodeListBoxView::NotifyParent() {
    SendNotifyMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), 0), 0);
}

void NodeListBoxView::Repaint() {
    InvalidateRect(window, nullptr, TRUE);
}

void NodeListBoxView::Enable(bool on) {
    EnableWindow(window, on ? TRUE : FALSE);
}

LRESULT NodeListBoxView::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const int rowHeight = Family().rowHeight;
    switch (msg) {
    case WM_LBUTTONDOWN: {
        // A first read clears the pressed-since-the-last-query bits of earlier
        // presses, so the second read says only what is held now.
        const int keys[] = {VK_LCONTROL, VK_RCONTROL, VK_LSHIFT, VK_RSHIFT};
        for (int vk : keys)
            GetAsyncKeyState(vk);
        // The cast keeps the sign of the coordinate: a y above the client area stays negative
        // instead of turning into a value near 65535.
        const int y = static_cast<short>(HIWORD(lParam));
        // With 15-pixel rows and scroll position 3, a click at y = 40 gives 38 / 15 = 2, plus 3,
        // so row 5. For y = 0 or 1 the division truncates towards zero and still gives the first
        // visible row.
        const int row = (y - 2) / rowHeight + ScrollPos();
        const SHORT leftCtrl = GetAsyncKeyState(VK_LCONTROL),
                    rightCtrl = GetAsyncKeyState(VK_RCONTROL);
        const SHORT leftShift = GetAsyncKeyState(VK_LSHIFT),
                    rightShift = GetAsyncKeyState(VK_RSHIFT);
        // Any nonzero state counts, the pressed-since bit alone included, so this test relies on
        // the clearing reads above: without them a Ctrl tapped and released earlier would count as
        // held.
        const bool ctrl = leftCtrl != 0 || rightCtrl != 0;
        const bool shift = leftShift != 0 || rightShift != 0;
        Click(row, shift, ctrl);
        Repaint();
        return 0;
    }
    case WM_LBUTTONUP:
        return 0;
    case WM_MOUSEWHEEL: {
        const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
        // One usual wheel notch is 120, and 120 / 48 truncates to 2, so a notch moves two rows;
        // turning the wheel forward is positive and lowers the position.
        SetScrollPos(hwnd, SB_VERT, ScrollPos() - delta / 48, TRUE);
        Repaint();
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint also validates the update region; without the pair the system would keep
        // sending WM_PAINT.
        HDC dc = BeginPaint(hwnd, &ps);
        Paint(dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_VSCROLL: {
        const int pos = ScrollPos();
        int next;
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            next = pos - 1;
            break;
        case SB_LINEDOWN:
            next = pos + 1;
            break;
        case SB_PAGEUP:
            next = pos - kPageRows;
            break;
        case SB_PAGEDOWN:
            next = pos + kPageRows;
            break;
        case SB_THUMBTRACK:
            // The bar keeps its old position during a drag, so the new one is taken from the
            // message and stored below, which makes the list follow the thumb.
            next = HIWORD(wParam);
            break;
        default:
            // Nothing is left to do when the thumb is released, as the tracking messages have
            // already set the position.
            return 0; // thumb position, top, bottom, end of scroll
        }
        SetScrollPos(hwnd, SB_VERT, next, TRUE);
        Repaint();
        return 0;
    }
    case WM_NCDESTROY:
        // The handle dies: nothing may reach it through the view any more.
        if (hwnd == window) window = nullptr;
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

void NodeListBoxView::Paint(HDC dc) {
    // The stock DC pen and brush take their colours from the SetDC...Color calls, so no pen or
    // brush is created or has to be deleted. The former objects go back at the end.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(DC_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(DC_BRUSH));
    HGDIOBJ oldFont = SelectObject(dc, GetCOREInterface()->GetAppHFont());

    RECT client;
    GetClientRect(window, &client);
    SetDCBrushColor(dc, kListGrey);
    SetDCPenColor(dc, kListWhite);
    // This fills the entire client area, which the window class, having no background brush, does
    // not do by itself.
    Rectangle(dc, 0, 0, client.right, client.bottom);
    SetDCPenColor(dc, kListFrameGrey);
    // The grey line runs up the left edge and along the top, over the white outline, which stays
    // visible at the right and bottom.
    MoveToEx(dc, 0, client.bottom - 2, nullptr);
    LineTo(dc, 0, 0);
    LineTo(dc, client.right, 0);
    SetDCBrushColor(dc, kListSelectionBlue);
    SetDCPenColor(dc, kListSelectionBlue);
    SetBkColor(dc, kListGrey);

    std::vector<ShownRow> rows;
    CollectRows(rows);
    const int first = ScrollPos();
    const NodeListFamily& f = Family();
    // At scroll position 3 a Splines list paints rows 3 to 12, at y = 0 to 135. Positions past the
    // last row leave the area empty.
    for (int i = std::max(first, 0); i < static_cast<int>(rows.size()); ++i) {
        const int v = i - first;
        if (v >= f.rowsPainted) break;
        PaintRow(dc, rows[i], v * f.rowHeight);
    }

    SelectObject(dc, oldFont);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

void NodeListBoxView::PaintRow(HDC dc, const ShownRow& row, int y) {
    const NodeListFamily& f = Family();
    const COLORREF back = row.selected ? kListSelectionBlue : kListGrey;
    SetTextColor(dc, row.selected ? kListWhite : kListBlack);
    // TextOutW fills the cells behind the glyphs with this colour, so it has to match the row's
    // fill.
    SetBkColor(dc, back);
    SetDCBrushColor(dc, back);
    SetDCPenColor(dc, row.current ? kListAnchorBlue : kListGrey);
    Rectangle(dc, f.rowBox.left, y + f.rowBox.top, f.rowBox.right, y + f.rowBox.bottom);

    // A Splines row whose node left the scene keeps its place, empty.
    INode* node = NodeIn(row.slot);
    if (!node) return;
    SetDCPenColor(dc, kListBlack);
    SetDCBrushColor(dc, node->GetWireColor());
    Rectangle(dc, f.swatch.left, y + f.swatch.top, f.swatch.right, y + f.swatch.bottom);

    MCHAR text[kRowTextUnits];
    FormatRowText(List(), block, row.slot, node, 0, text);
    DrawLabel(dc, f.text.x, y + f.text.y, text);
    if (List() == NodeList::Platforms) {
        FormatRowText(List(), block, row.slot, node, 1, text);
        DrawLabel(dc, f.secondLine.x, y + f.secondLine.y, text);
    }
}

int FormatRowText(NodeList list, IParamBlock2* pb, int slot, INode* node, int line,
                  MCHAR (&text)[kRowTextUnits]) {
    // The buffer is a valid empty string even when there is no node to describe.
    text[0] = 0;
    if (!node) return 0;
    const MCHAR* name = node->GetName();
    // Without a block every value reads as 0, so an Insert row then shows just the name.
    auto i = [&](ParamID id) { return pb ? pb->GetInt(id, 0, slot) : 0; };
    auto f = [&](ParamID id) { return pb ? static_cast<double>(pb->GetFloat(id, 0, slot)) : 0.0; };
    switch (list) {
    case NodeList::Splines:
        return MStrFormat(text, kRowTextUnits, u"%s", name);
    case NodeList::Platforms:
        if (line == 0) return MStrFormat(text, kRowTextUnits, u"%s", name);
        return MStrFormat(text, kRowTextUnits, u"%.1f/%.1f   %d/%d/%d", f(kSlopeUp), f(kSlopeDown),
                          i(kPlatformId), i(kSlopeUpId), i(kSlopeDownId));
    case NodeList::Insert: {
        const MCHAR* suffix = i(kInsertSplit) != 0 ? u" | split" : u"";
        // A type 1 entry with id 5 and split set reads "name | id: 5 | split". Values other than 0
        // and 1 are shown as a hole.
        switch (i(kInsertType)) {
        case 0:
            return MStrFormat(text, kRowTextUnits, u"%s%s", name, suffix);
        case 1:
            return MStrFormat(text, kRowTextUnits, u"%s | id: %d%s", name, i(kInsertId), suffix);
        default:
            return MStrFormat(text, kRowTextUnits, u"%s | hole%s", name, suffix);
        }
    }
    case NodeList::UVWMap:
        // The arguments follow the format string, zone before width, not the order of the family's
        // entryTables.
        return MStrFormat(text, kRowTextUnits, u"%s | mc: %d | o:%.2f | w: %.2f | a:%.2f", name,
                          i(kMapCh), f(kUvwZone), f(kUvwWidth), f(kUvwAngle));
    }
    return 0;
}

void DrawLabel(HDC dc, int x, int y, const MCHAR* text) {
    TextOutW(dc, x, y, text, static_cast<int>(MStrLen(text)));
}

LRESULT ListClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The cast matches BindWindow, which stores a NodeListBoxView pointer; storing a derived
    // pointer type there could break it. Messages sent during window creation arrive while the
    // user data is still 0.
    auto* view = reinterpret_cast<NodeListBoxView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (view) return view->WndProc(hwnd, msg, wParam, lParam);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

ATOM RegisterListClass(NodeList list, HINSTANCE module) {
    WNDCLASSW wc{};
    wc.style = 0;
    wc.lpfnWndProc = ListClassProc;
    wc.cbClsExtra = 0;
    // No extra bytes are needed because the view's address sits in GWLP_USERDATA, which every
    // window has.
    wc.cbWndExtra = 0;
    wc.hInstance = module;
    wc.hIcon = nullptr;
    wc.hCursor = nullptr;
    wc.hbrBackground = nullptr;
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = FamilyOf(list).className;
    return RegisterClassW(&wc);
}

// The module must be the one the class was registered with, and the call fails while a window of
// the class still exists.
BOOL UnregisterListClass(NodeList list, HINSTANCE module) {
    return UnregisterClassW(FamilyOf(list).className, module);
}
