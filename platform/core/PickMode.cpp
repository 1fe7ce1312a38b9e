// The pick modes' lifetimes and the installed node picker.
#include "PickMode.h"

#include "../base/CallLog.h"

PickModeCallback::PickModeCallback() {
    CallLog::RecordLifetime("PickModeCallback", this, true);
}

PickModeCallback::~PickModeCallback() {
    CallLog::RecordLifetime("PickModeCallback", this, false);
}

namespace {
NodePicker* g_picker = nullptr;
}

void SetNodePicker(NodePicker* picker) {
    g_picker = picker;
}
NodePicker* GetNodePicker() {
    return g_picker;
}
