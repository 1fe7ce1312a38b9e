// The owner-drawn node list of the land object's list rollouts (control 1179 of
// dialogs 148 to 151): the view state of one list, its window classes and window
// procedure, and its painting.
//
// The list works directly on the land object's parameter block: the node table
// is the list's content, an empty (null) slot is no row, and every read and write
// uses time 0. The view keeps only which entries are selected and which one is
// current (the anchor). It is a member of its rollout's dialog procedure, a
// module-level object; the list window holds the view's address in its
// pointer-sized user data (GWLP_USERDATA) and does not own it.
//
// Two selection models serve four lists:
//   SlotListBoxView    Platforms, Insert, UVWMap: one flag per slot of the table;
//                      rows are the non-empty slots in slot order, recounted by
//                      every operation.
//   SplineListBoxView  Splines: a compact list of rows {flag, slot}, built in slot
//                      order when the rollout opens, appended to by AddNode,
//                      compacted by RemoveSelected.
//
// Family (pixels; y = (row - scroll position) * row height):
//
//                  Splines         Platforms          Insert         UVWMap
//   row height     15              30 (two lines)     15             15
//   rows painted   10              5                  11             11
//   scroll max     max(n-10, 0)    max(n-5, 0)        max(n-5, 0)    n
//   row box        1,y+1,130,y+16  1,y+1,130,y+31     as Splines     as Splines
//   swatch         3,y+4,9,y+13    3,y+3,9,y+29       3,y+4,9,y+13   2,y+3,9,y+16
//   text           11,y+2          11,y+3 / 11,y+16   11,y+2         11,y
//
// Colours (COLORREF): background and unselected rows 0xDCDCDC, selected rows
// 0xDC9682 with white text, the current entry's row outline 0xC83200, left and
// top frame 0xA0A0A0, the client area's outline white, swatch outline black.
//
// Sound behaviour where the list could fail:
//  - row texts are formatted into kRowTextUnits units and cut on a code-unit
//    boundary that never splits a surrogate pair (255 units at most);
//  - a Splines row whose node was deleted from the scene paints as an empty row
//    (no swatch, no text), so row indices still match clicks, until the next
//    opening drops it; a node added into that row's slot takes the stale row's
//    place rather than showing twice;
//  - MoveCurrent with the anchor on an emptied slot does nothing, and the list
//    repaints at once after every move;
//  - every operation on a view without a block does nothing.
//
// All operations run on the host's user-interface thread.
#pragma once

#include <vector>

#include "engine/LandParams.h"
#include "platform/base/MString.h"
#include "platform/base/Win32Types.h"
#include "platform/params/ParamBlock2.h"

class INode;

enum class NodeList : int { Splines = 0, Platforms = 1, Insert = 2, UVWMap = 3 };

// List colours (COLORREF 0x00BBGGRR).
constexpr COLORREF kListGrey = 0xDCDCDC;
constexpr COLORREF kListWhite = 0xFFFFFF;
constexpr COLORREF kListFrameGrey = 0xA0A0A0;
constexpr COLORREF kListSelectionBlue = 0xDC9682;
constexpr COLORREF kListAnchorBlue = 0xC83200;
constexpr COLORREF kListBlack = 0x000000;

// Control id of the list in every list rollout.
constexpr int kCtlNodeList = 1179;
// Capacity of a row text in UTF-16 units, terminator included.
constexpr int kRowTextUnits = 256;

// What a user sees of each list: its window class, the height of its rows in
// pixels (the first row starts 2 pixels down) and how many rows it shows.
struct NodeListRows {
    const MCHAR* className;
    int rowHeight;
    int rowsPainted;
};
// In NodeList order.
constexpr NodeListRows kNodeListRows[] = {
    {u"SplinesListBoxView", 15, 10},
    {u"PlatformListBoxView", 30, 5},
    {u"InsertListBoxView", 15, 11},
    {u"UVWMapListBoxView", 15, 11},
};

// What sets the four lists apart (see the family table above). Rectangles and
// points are offsets from the row's top y.
struct NodeListFamily : NodeListRows {
    ParamID nodeTable;
    int scrollSlack; // scroll max = max(n - scrollSlack, 0)
    RECT rowBox;
    RECT swatch;
    POINT text;
    POINT secondLine; // Platforms only
    bool shapesOnly;  // AddNode refuses objects that are not shapes (Insert)
    bool movable;     // "UP" / "DW" (Insert, UVWMap)
    ParamID entryTables[5];
    int entryTableCount; // the per-entry tables, which MoveCurrent swaps
};

const NodeListFamily& FamilyOf(NodeList list);

// The view part that both selection models share: binding, painting, the window
// procedure and the notification to the parent dialog.
class NodeListBoxView {
  public:
    explicit NodeListBoxView(NodeList list) : list_(list) {}
    // A window still bound to the view forgets it.
    virtual ~NodeListBoxView();
    NodeListBoxView(const NodeListBoxView&) = delete;
    NodeListBoxView& operator=(const NodeListBoxView&) = delete;

    NodeList List() const { return list_; }
    const NodeListFamily& Family() const { return FamilyOf(list_); }
    HWND Window() const { return window; }
    IParamBlock2* Block() const { return block; }
    // Slot variants: the current slot; Splines: the current row index; -1 none.
    int Anchor() const { return anchor; }

    virtual void ClearSelection() = 0;
    // Selection change by a click on a row (-1 and rows past the last: nothing,
    // no notification): plain selects the row's entry alone and makes it current;
    // Ctrl toggles it and makes it current; Shift selects exactly the range from
    // the current entry to it; Ctrl+Shift toggles the range but the current entry.
    virtual void Click(int row, bool shift, bool ctrl) = 0;
    // Puts a picked node into the first empty slot. Refuses, silently: null, a
    // node already listed, a full table, and in the Insert list an object that is
    // not a shape. The slot's per-entry values are kept for the new node.
    virtual void AddNode(INode* node) = 0;
    // Writes a null node into every selected entry's slot (the slot and its
    // per-entry values stay).
    virtual void RemoveSelected() = 0;
    // Number of rows.
    virtual int RowCount() const = 0;

    // WM_COMMAND (the list's control id, code 0; lParam 0) to the parent dialog,
    // through SendNotifyMessageW: handled before this returns.
    void NotifyParent();
    void Paint(HDC dc);
    LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // The whole client area, background to be erased.
    void Repaint();
    void Enable(bool on);

  protected:
    struct ShownRow {
        int slot;
        bool selected;
        bool current;
    };
    // Every row in order.
    virtual void CollectRows(std::vector<ShownRow>& rows) const = 0;
    INode* NodeIn(int slot) const;
    void WriteNode(int slot, INode* node);
    // Writes the node into the first empty slot and answers the slot; kListSlots,
    // with nothing written, for a node that AddNode refuses or a full table.
    int PutInFreeSlot(INode* node);
    // Stores the window and the view's address in its user data; shows the bar.
    void BindWindow(HWND hwnd);
    int ScrollPos() const;

    IParamBlock2* block = nullptr;
    HWND window = nullptr;
    int anchor = -1;

  private:
    void PaintRow(HDC dc, const ShownRow& row, int y);
    NodeList list_;
};

// Platforms, Insert and UVWMap: one selection flag per slot.
class SlotListBoxView : public NodeListBoxView {
  public:
    explicit SlotListBoxView(NodeList list) : NodeListBoxView(list) {}

    // Binds the view to the window and the block, clears the selection, updates the
    // scroll range, repaints and notifies the parent. The anchor stays.
    void Attach(HWND hwnd, IParamBlock2* pb);
    void UpdateScrollRange();
    // The slot of row `row` (a negative row: the first row's slot); kListSlots when
    // there is no such row.
    int SlotOfRow(int row) const;
    bool IsSelected(int slot) const { return slot >= 0 && slot < kListSlots && selected[slot]; }
    // "UP" (-1) or "DW" (+1), Insert and UVWMap: swaps the current entry's node and
    // per-entry values with the neighbouring row's (empty slots between stay
    // empty), then makes the moved entry the only selected one and current. "UP" on
    // the first row only selects it; "DW" on the last row changes nothing.
    void MoveCurrent(int step);

    void ClearSelection() override;
    void Click(int row, bool shift, bool ctrl) override;
    void AddNode(INode* node) override;
    void RemoveSelected() override;
    int RowCount() const override;

  protected:
    void CollectRows(std::vector<ShownRow>& rows) const override;

  private:
    void SwapEntries(int slotA, int slotB);
    bool selected[kListSlots] = {};
};

// Splines: a compact list of rows.
class SplineListBoxView : public NodeListBoxView {
  public:
    SplineListBoxView() : NodeListBoxView(NodeList::Splines) {}

    // Binds the view to the window (no repaint, no notification).
    void Attach(HWND hwnd);
    // Sets the block and rebuilds the rows from "Spline_Node" in slot order, each
    // keeping the flag its slot had; sets the row count and repaints.
    void RebuildRows(IParamBlock2* pb);
    // `count` and the scroll range max(n - 10, 0).
    void SetRowCount(int n);
    // Scroll position max(count - 10, 0).
    void ScrollToEnd();
    int RowSlot(int row) const { return row >= 0 && row < count ? rows[row].slot : kListSlots; }
    bool RowSelected(int row) const { return row >= 0 && row < count && rows[row].selected; }

    void ClearSelection() override;
    void Click(int row, bool shift, bool ctrl) override;
    void AddNode(INode* node) override;
    // Drops the selected rows (their slots get a null node) and keeps the others in
    // order. The scroll range keeps its maximum until the next AddNode or opening;
    // no notification; the anchor stays.
    void RemoveSelected() override;
    int RowCount() const override { return count; }

  protected:
    void CollectRows(std::vector<ShownRow>& rows) const override;

  private:
    struct Row {
        bool selected;
        int slot;
    };
    int count = 0;
    Row rows[kListSlots] = {};
};

// The text of line `line` (0, or 1 for a Platforms row's second line) of the
// entry in `slot` showing `node`, formatted into text (at most kRowTextUnits - 1
// units and a terminator). Answers the number of units.
int FormatRowText(NodeList list, IParamBlock2* pb, int slot, INode* node, int line,
                  MCHAR (&text)[kRowTextUnits]);

// Draws the whole zero-terminated text at (x, y) in the context's current font,
// text and background colours.
void DrawLabel(HDC dc, int x, int y, const MCHAR* text);

// The window procedure of the four list classes: the view's WndProc when the
// window's user data holds a view, DefWindowProcW before Attach.
LRESULT ListClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Registers the list's window class (style 0, no extra bytes, the module as
// instance, no icon, cursor, background brush or menu). Answers RegisterClassW's
// result, which the module does not look at.
ATOM RegisterListClass(NodeList list, HINSTANCE module);
BOOL UnregisterListClass(NodeList list, HINSTANCE module);
