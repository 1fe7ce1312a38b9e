// The selection model of the Splines list: a compact list of rows, each showing
// one slot of "Spline_Node". The rows follow slot order when the rollout opens;
// a node added later shows as the last row until the next opening.
#include <algorithm>

#include "NodeListBoxView.h"
#include "platform/win32/user/ScrollBar.h"

void SplineListBoxView::Attach(HWND hwnd) {
    BindWindow(hwnd);
}

void SplineListBoxView::RebuildRows(IParamBlock2* pb) {
    block = pb;
    bool wasSelected[kListSlots] = {};
    for (int r = 0; r < count; ++r)
        wasSelected[rows[r].slot] = rows[r].selected;
    int n = 0;
    for (int slot = 0; slot < kListSlots; ++slot)
        if (NodeIn(slot)) rows[n++] = {wasSelected[slot], slot};
    SetRowCount(n);
    Repaint();
}

void SplineListBoxView::SetRowCount(int n) {
    count = n;
    SetScrollRange(window, SB_VERT, 0, std::max(n - Family().scrollSlack, 0), FALSE);
}

void SplineListBoxView::ScrollToEnd() {
    SetScrollPos(window, SB_VERT, std::max(count - Family().rowsPainted, 0), TRUE);
}

void SplineListBoxView::ClearSelection() {
    for (int r = 0; r < count; ++r)
        rows[r].selected = false;
}

void SplineListBoxView::Click(int row, bool shift, bool ctrl) {
    if (row < 0 || row >= count) return;
    if (!ctrl) ClearSelection();
    if (shift) {
        // An anchor left past the last row by a removal bounds the range at the
        // last row.
        if (anchor != -1)
            for (int r = std::min(anchor, row); r <= std::min(std::max(anchor, row), count - 1);
                 ++r)
                if (!(ctrl && r == anchor)) rows[r].selected = !rows[r].selected;
    } else {
        anchor = row;
        rows[row].selected = !rows[row].selected;
    }
    NotifyParent();
}

void SplineListBoxView::AddNode(INode* node) {
    const int slot = PutInFreeSlot(node);
    if (slot == kListSlots) return;
    // A row still showing the slot belonged to a node deleted from the scene; the
    // new node takes its place at the end, so no slot shows twice and the rows
    // never outgrow the table.
    int kept = 0;
    for (int r = 0; r < count; ++r)
        if (rows[r].slot != slot) rows[kept++] = rows[r];
    count = kept;
    rows[count] = {true, slot};
    SetRowCount(count + 1);
    ScrollToEnd();
    Repaint();
}

void SplineListBoxView::RemoveSelected() {
    if (!block) return;
    int kept = 0;
    for (int r = 0; r < count; ++r) {
        if (rows[r].selected)
            WriteNode(rows[r].slot, nullptr);
        else
            rows[kept++] = rows[r];
    }
    count = kept;
    Repaint();
}

void SplineListBoxView::CollectRows(std::vector<ShownRow>& out) const {
    for (int r = 0; r < count; ++r)
        out.push_back({rows[r].slot, rows[r].selected, r == anchor});
}
