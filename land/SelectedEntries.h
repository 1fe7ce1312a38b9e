// The per-entry values of a list's selected entries, as the list rollouts show
// and edit them in their spinners, radio buttons and check box.
//
// CommonValue looks at the slots whose selection flag is set and whose node is
// not null, in slot order: true when they all hold the same value (exact
// comparison, floats too), which is left in out; false when they differ, with the
// first one's value in out; false when there is none, with the table's declared
// default in out, so that an indeterminate spinner still holds a defined value.
//
// SetSelected writes the value at time 0 into every slot whose flag is set, empty
// slots included: a node added there later takes the value over. With nothing
// selected it writes nothing.
#pragma once

#include "NodeListBoxView.h"

bool CommonValue(const SlotListBoxView& view, ParamID table, int& out);
bool CommonValue(const SlotListBoxView& view, ParamID table, float& out);
void SetSelected(const SlotListBoxView& view, ParamID table, int value);
void SetSelected(const SlotListBoxView& view, ParamID table, float value);
