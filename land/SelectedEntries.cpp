/*
 * Reads and writes one parameter table across the selected slots of a list. The int and float
 * entry points run through the same two templates, Common and Set, and both fetch the block from
 * the view on each call.
 */
#include "SelectedEntries.h"

namespace {

// The unnamed last parameter only picks the overload: Common passes T{}, since a return type alone
// cannot choose between GetInt and GetFloat.
int Read(IParamBlock2* pb, ParamID table, int slot, int) {
    return pb->GetInt(table, 0, slot);
}
float Read(IParamBlock2* pb, ParamID table, int slot, float) {
    return pb->GetFloat(table, 0, slot);
}
int DefaultOf(const ParamDef& d, int) {
    return d.defInt;
}
float DefaultOf(const ParamDef& d, float) {
    return d.defFloat;
}

template <class T> bool Common(const SlotListBoxView& view, ParamID table, T& out) {
    IParamBlock2* pb = view.Block();
    // Without a block out keeps whatever the caller put in it.
    if (!pb) return false;
    const ParamID nodeTable = view.Family().nodeTable;
    bool found = false;
    for (int slot = 0; slot < kListSlots; ++slot) {
        if (!view.IsSelected(slot) || !pb->GetINode(nodeTable, 0, slot)) continue;
        const T v = Read(pb, table, slot, T{});
        if (!found) {
            out = v;
            found = true;
        } else if (v != out) {
            // With 4, 4 and 6 in the selected slots, the third ends the scan and out stays 4.
            return false;
        }
    }
    if (!found)
        if (const ParamDef* d = pb->GetDesc()->GetParamDef(table)) out = DefaultOf(*d, T{});
    return found;
}

template <class T> void Set(const SlotListBoxView& view, ParamID table, T value) {
    IParamBlock2* pb = view.Block();
    if (!pb) return;
    for (int slot = 0; slot < kListSlots; ++slot)
        if (view.IsSelected(slot)) pb->SetValue(table, 0, value, slot);
}

} // namespace

bool CommonValue(const SlotListBoxView& view, ParamID table, int& out) {
    return Common(view, table, out);
}

bool CommonValue(const SlotListBoxView& view, ParamID table, float& out) {
    return Common(view, table, out);
}

void SetSelected(const SlotListBoxView& view, ParamID table, int value) {
    Set(view, table, value);
}

void SetSelected(const SlotListBoxView& view, ParamID table, float value) {
    Set(view, table, value);
}
