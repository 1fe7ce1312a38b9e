// The installed node picker.
#include "PickMode.h"

namespace {
NodePicker* g_picker = nullptr;
}

void SetNodePicker(NodePicker* picker) {
    g_picker = picker;
}
NodePicker* GetNodePicker() {
    return g_picker;
}
