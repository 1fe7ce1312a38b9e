// The selection model of the Platforms, Insert and UVWMap lists: one flag per
// slot of the node table. Rows are the non-empty slots in slot order and are
// recounted from the table by every operation, so a node deleted from the scene
// simply shows one row less.
#include <algorithm>

#include "NodeListBoxView.h"
#include "platform/win32/user/ScrollBar.h"

void SlotListBoxView::Attach(HWND hwnd, IParamBlock2* pb) {
    BindWindow(hwnd);
    block = pb;
    std::fill(std::begin(selected), std::end(selected), false);
    UpdateScrollRange();
    Repaint();
    NotifyParent();
}

void SlotListBoxView::UpdateScrollRange() {
    SetScrollRange(window, SB_VERT, 0, std::max(RowCount() - Family().scrollSlack, 0), FALSE);
}

int SlotListBoxView::RowCount() const {
    int n = 0;
    for (int slot = 0; slot < kListSlots; ++slot)
        if (NodeIn(slot)) ++n;
    return n;
}

int SlotListBoxView::SlotOfRow(int row) const {
    int seen = 0;
    for (int slot = 0; slot < kListSlots; ++slot)
        if (NodeIn(slot) && ++seen >= row + 1) return slot;
    return kListSlots;
}

void SlotListBoxView::ClearSelection() {
    std::fill(std::begin(selected), std::end(selected), false);
}

void SlotListBoxView::Click(int row, bool shift, bool ctrl) {
    if (row < 0) return;
    const int slot = SlotOfRow(row);
    if (slot == kListSlots) return;
    if (!ctrl) ClearSelection();
    if (shift) {
        // The range runs over slots, empty ones included; the anchor stays.
        if (anchor != -1)
            for (int s = std::min(anchor, slot); s <= std::max(anchor, slot); ++s)
                if (!(ctrl && s == anchor)) selected[s] = !selected[s];
    } else {
        anchor = slot;
        selected[slot] = !selected[slot];
    }
    NotifyParent();
}

void SlotListBoxView::AddNode(INode* node) {
    const int slot = PutInFreeSlot(node);
    if (slot == kListSlots) return;
    selected[slot] = true;
    UpdateScrollRange();
    Repaint();
    NotifyParent();
}

void SlotListBoxView::RemoveSelected() {
    if (!block) return;
    for (int slot = 0; slot < kListSlots; ++slot)
        if (selected[slot]) WriteNode(slot, nullptr);
    UpdateScrollRange();
    Repaint();
    NotifyParent();
}

void SlotListBoxView::MoveCurrent(int step) {
    // An anchor on an emptied slot shows on no row: nothing to move.
    if (!Family().movable || anchor < 0 || anchor >= kListSlots || !NodeIn(anchor)) return;
    int row = 0;
    for (int slot = 0; slot < anchor; ++slot)
        if (NodeIn(slot)) ++row;
    const int target = std::max(row + step, 0);
    if (target >= RowCount()) return;
    const int targetSlot = SlotOfRow(target);
    if (targetSlot != anchor) SwapEntries(anchor, targetSlot);
    Click(target, false, false);
    Repaint();
}

void SlotListBoxView::SwapEntries(int slotA, int slotB) {
    INode* nodeA = NodeIn(slotA);
    INode* nodeB = NodeIn(slotB);
    WriteNode(slotA, nodeB);
    WriteNode(slotB, nodeA);
    const NodeListFamily& f = Family();
    for (int k = 0; k < f.entryTableCount; ++k) {
        const ParamID id = f.entryTables[k];
        const ParamDef* def = block->GetDesc()->GetParamDef(id);
        if (!def) continue;
        if (BaseType(def->type) == TYPE_FLOAT) {
            const float a = block->GetFloat(id, 0, slotA), b = block->GetFloat(id, 0, slotB);
            block->SetValue(id, 0, b, slotA);
            block->SetValue(id, 0, a, slotB);
        } else {
            const int a = block->GetInt(id, 0, slotA), b = block->GetInt(id, 0, slotB);
            block->SetValue(id, 0, b, slotA);
            block->SetValue(id, 0, a, slotB);
        }
    }
}

void SlotListBoxView::CollectRows(std::vector<ShownRow>& out) const {
    for (int slot = 0; slot < kListSlots; ++slot)
        if (NodeIn(slot)) out.push_back({slot, selected[slot], slot == anchor});
}
