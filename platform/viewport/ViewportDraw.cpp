// The host's redraw, scene hit test and scene box.
#include "ViewportDraw.h"

#include "DisplayContexts.h"
#include "DisplayManager.h"
#include "UIColors.h"
#include "platform/scene/INode.h"

namespace {

// The nodes a redraw visits, with their evaluated objects, depth first.
template <class F> void forEachShown(INode* root, TimeValue t, F&& f) {
    ForEachNode(root, [&](INode* node) {
        // The bare return passes over this node alone; it gives the walk no signal to leave out
        // the children.
        if (node == root || node->IsHidden()) return;
        Object* obj = node->EvalWorldState(t).obj;
        if (obj) f(node, obj);
    });
}

} // namespace

Point3 NodeLineColor(INode* node) {
    if (!node) return Point3(1.0f, 1.0f, 1.0f);
    if (node->Selected()) return GetUIColor(UI_COLOR_SELECTION);
    COLORREF c = node->GetWireColor();
    // A channel of 51 becomes 0.2, and 255 becomes 1.
    return Point3(GetRValue(c) / 255.0f, GetGValue(c) / 255.0f, GetBValue(c) / 255.0f);
}

void RedrawViewport(ViewExp* vpt, INode* root, const ViewportDrawOptions& options) {
    if (!vpt || !root) return;
    GraphicsWindow* gw = vpt->getGW();
    // Kept because the loop overwrites the limits for each node; it serves as the default there
    // and is put back at the end.
    DWORD viewLimits = gw->getRndLimits();
    if (options.clear) gw->clearScreen();
    IDisplayManager* dm = GetIDisplayManager();
    bool retained = dm && dm->IsRetainedModeEnabled();
    Graphics::MaxContext maxContext;
    Graphics::UpdateDisplayContext updateContext(options.time, Graphics::MaterialRequiredStreams());
    forEachShown(root, options.time, [&](INode* node, Object* obj) {
        gw->setRndLimits(options.limitsFor ? options.limitsFor(node) : viewLimits);
        // Stays true when retained mode is off or UpdateDisplay answers false, so Display draws
        // the object. After a successful update the object decides, and may be drawn both ways.
        bool legacy = true;
        if (retained && obj->UpdateDisplay(maxContext, updateContext)) {
            gw->setTransform(node->GetObjectTM(options.time));
            gw->setColor(LINE_COLOR, NodeLineColor(node));
            Material* mtls = node->Mtls();
            int numMtls = node->NumMtls();
            for (size_t i = 0; i < obj->renderItems.GetNumberOfRenderItems(); ++i)
                obj->renderItems.GetRenderItem(i)->Display(gw, mtls, numMtls);
            legacy = obj->RequiresSupportForLegacyDisplayMode();
        }
        if (legacy) obj->Display(options.time, node, vpt, options.displayFlags);
    });
    gw->setRndLimits(viewLimits);
}

INode* HitTestViewport(ViewExp* vpt, INode* root, IPoint2* p, TimeValue t, int type, int crossing,
                       int flags) {
    if (!vpt || !root || !p) return nullptr;
    INode* best = nullptr;
    DWORD bestDist = 0;
    forEachShown(root, t, [&](INode* node, Object* obj) {
        // Cleared for each node, so the distance read below belongs to this object's hits alone.
        vpt->ClearHitList();
        if (!obj->HitTest(t, node, type, crossing, flags, p, vpt)) return;
        // An object may report a hit without logging one. It then counts as distance 0, where the
        // empty log would answer the largest DWORD and make it lose.
        DWORD d = vpt->HitCount() ? vpt->GetClosestHitDistance() : 0;
        // Strictly less keeps the first on ties: distances 7, 3, 3 choose the second node.
        if (!best || d < bestDist) {
            best = node;
            bestDist = d;
        }
    });
    vpt->ClearHitList();
    // The walk leaves no usable log, so the winner is logged afresh as its single entry.
    if (best) vpt->LogHit(best, nullptr, bestDist, 0);
    return best;
}

Box3 SceneWorldBox(ViewExp* vpt, INode* root, TimeValue t) {
    Box3 all;
    if (!root) return all;
    forEachShown(root, t, [&](INode* node, Object* obj) {
        // A new box for each node, so one object's extent cannot carry over into the next call.
        Box3 b;
        obj->GetWorldBoundBox(t, node, vpt, b);
        all += b;
    });
    return all;
}
