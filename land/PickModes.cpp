/*
 * Carries a click in a viewport into a list in two calls: HitTest finds the node under the cursor
 * and runs the mode's Filter over it, then Pick hands over the closest hit the viewport recorded.
 * The four module-level modes share this code and differ only in their Filter. Their list and
 * button pointers are borrowed and may be null, so each use tests them first.
 */
#include "PickModes.h"

#include "NodeListBoxView.h"
#include "module/ModuleInitOrder.h"
#include "platform/core/Interface.h"
#include "platform/scene/INode.h"
#include "platform/ui/CustButton.h"
#include "platform/viewport/ViewExp.h"

namespace {

PickInsertObjectNode pickInsertObjectNode KESTRUM_MODULE_OBJECT(kInitPickInsertObjectNode);
PickPlatformObjectNode pickPlatformObjectNode KESTRUM_MODULE_OBJECT(kInitPickPlatformObjectNode);
PickSplineObjectNode pickSplineObjectNode KESTRUM_MODULE_OBJECT(kInitPickSplineObjectNode);
PickUVWMapObjectNode pickUVWMapObjectNode KESTRUM_MODULE_OBJECT(kInitPickUVWMapObjectNode);

// Judges the result of the node's whole pipeline, not its base object: a spline that a modifier
// has turned into a mesh is judged as the mesh.
bool ConvertsTo(INode* node, Class_ID type) {
    if (!node) return false;
    const ObjectState& os = node->EvalWorldState(0, TRUE);
    return os.obj && os.obj->CanConvertToType(type) != 0;
}

} // namespace

bool ShapeTest(INode* node) {
    return ConvertsTo(node, splineShapeClassID);
}

bool TriangleTest(INode* node) {
    return ConvertsTo(node, triObjectClassID);
}

BOOL NodeListPickMode::HitTest(IObjParam* ip, HWND hWnd, ViewExp* vpt, IPoint2 m, int flags) {
    // ip may be null; the core interface then does the picking.
    Interface* core = ip ? ip : GetCOREInterface();
    INode* node = core->PickNode(hWnd, m, this);
    return node && Filter(node) ? TRUE : FALSE;
}

BOOL NodeListPickMode::Pick(IObjParam* ip, ViewExp* vpt) {
    if (list && vpt) list->AddNode(vpt->GetClosestHit());
    return FALSE;
}

void NodeListPickMode::EnterMode(IObjParam* ip) {
    if (list) list->Repaint();
    if (button) button->SetCheck(TRUE);
    if (list) list->Enable(false);
}

void NodeListPickMode::ExitMode(IObjParam* ip) {
    if (button) button->SetCheck(FALSE);
    if (list) list->Enable(true);
}

PickSplineObjectNode* GetPickSplineObjectNode() {
    return &pickSplineObjectNode;
}

PickPlatformObjectNode* GetPickPlatformObjectNode() {
    return &pickPlatformObjectNode;
}

PickInsertObjectNode* GetPickInsertObjectNode() {
    return &pickInsertObjectNode;
}

PickUVWMapObjectNode* GetPickUVWMapObjectNode() {
    return &pickUVWMapObjectNode;
}
