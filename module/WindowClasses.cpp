#include "WindowClasses.h"

#include <vector>

#include "land/NodeListBoxView.h"
#include "platform/win32/user/WindowClass.h"
#include "texmap/GradientRampControl.h"

namespace {

// In registration order: the four node lists "SplinesListBoxView",
// "PlatformListBoxView", "InsertListBoxView", "UVWMapListBoxView", then the ramp
// control "CustGradientRamp"; a class gets its row with its window procedure.
const std::vector<WindowClassRow>& Rows() {
    static const std::vector<WindowClassRow> rows = {
        {u"SplinesListBoxView", [](HINSTANCE m) { RegisterListClass(NodeList::Splines, m); }},
        {u"PlatformListBoxView", [](HINSTANCE m) { RegisterListClass(NodeList::Platforms, m); }},
        {u"InsertListBoxView", [](HINSTANCE m) { RegisterListClass(NodeList::Insert, m); }},
        {u"UVWMapListBoxView", [](HINSTANCE m) { RegisterListClass(NodeList::UVWMap, m); }},
        {u"CustGradientRamp", [](HINSTANCE m) { RegisterGradientRampClass(m); }},
    };
    return rows;
}

} // namespace

void RegisterWindowClasses(HINSTANCE module) {
    for (const WindowClassRow& row : Rows())
        row.registerClass(module);
}

void UnregisterWindowClasses(HINSTANCE module) {
    for (const WindowClassRow& row : Rows())
        UnregisterClassW(row.name, module);
}
