// The built-in objects' display, hit tests and render items.
#include "BuiltInObjectDisplay.h"

#include "DisplayContexts.h"
#include "GraphicsWindow.h"
#include "HitRegion.h"
#include "ViewExp.h"
#include "ViewportDraw.h"
#include "platform/scene/INode.h"
#include "platform/scene/Object.h"

namespace {

// The mesh a built-in object shows, or null; polygon objects through a copy.
Mesh* meshOf(BaseObject* obj, Mesh& scratch) {
    if (auto* tri = dynamic_cast<TriObject*>(obj)) return &tri->mesh;
    if (auto* poly = dynamic_cast<PolyObject*>(obj)) {
        MNMesh copy = poly->mm;
        copy.OutToTri(scratch);
        return &scratch;
    }
    return nullptr;
}

struct Installed {
    BuiltInObjectDisplay service;
    Installed() { SetObjectDisplayService(&service); }
    ~Installed() {
        if (GetObjectDisplayService() == &service) SetObjectDisplayService(nullptr);
    }
} g_installed;

} // namespace

int BuiltInObjectDisplay::Display(BaseObject* obj, TimeValue t, INode* inode, ViewExp* vpt,
                                  int flags) {
    if (!obj || !vpt) return 0;
    Mesh scratch;
    Mesh* mesh = meshOf(obj, scratch);
    auto* shape = dynamic_cast<SplineShape*>(obj);
    if (!mesh && !shape) return 0;
    GraphicsWindow* gw = vpt->getGW();
    gw->setTransform(inode ? inode->GetObjectTM(t) : Matrix3());
    gw->setColor(LINE_COLOR, NodeLineColor(inode));
    Material* mtls = inode ? inode->Mtls() : nullptr;
    int numMtls = inode ? inode->NumMtls() : 1;
    RECT* damage = (flags & USE_DAMAGE_RECT) ? vpt->GetDamageRect() : nullptr;
    if (mesh)
        mesh->render(gw, mtls, damage, COMP_ALL, numMtls);
    else
        shape->shape.Render(gw, mtls, damage, COMP_ALL, numMtls);
    return 0;
}

int BuiltInObjectDisplay::HitTest(BaseObject* obj, TimeValue t, INode* inode, int type,
                                  int crossing, int flags, IPoint2* p, ViewExp* vpt) {
    if (!obj || !vpt) return 0;
    Mesh scratch;
    Mesh* mesh = meshOf(obj, scratch);
    auto* shape = dynamic_cast<SplineShape*>(obj);
    if (!mesh && !shape) return 0;
    GraphicsWindow* gw = vpt->getGW();
    HitRegion hr;
    MakeHitRegion(hr, type, crossing, 4, p);
    gw->setHitRegion(&hr);
    DWORD saved = gw->getRndLimits();
    gw->setRndLimits((saved | GW_PICK) & ~GW_ILLUM);
    gw->clearHitCode();
    gw->setTransform(inode ? inode->GetObjectTM(t) : Matrix3());
    int result = 0;
    if (mesh) {
        result = mesh->select(gw, gw->getMaterial(), &hr, (flags & HIT_ABORTONHIT) != 0, 1) ? 1 : 0;
    } else {
        shape->shape.Render(gw, nullptr, nullptr, COMP_ALL, 1);
        result = gw->checkHitCode() ? 1 : 0;
    }
    if (result && inode) vpt->LogHit(inode, nullptr, gw->getHitDistance(), 0);
    gw->clearHitCode();
    gw->setRndLimits(saved);
    return result;
}

bool BuiltInObjectDisplay::UpdateDisplay(BaseObject* obj, const Graphics::MaxContext& maxContext,
                                         const Graphics::UpdateDisplayContext& displayContext) {
    if (!obj) return false;
    Mesh scratch;
    if (Mesh* mesh = meshOf(obj, scratch)) {
        Graphics::GenerateMeshRenderItemsContext context;
        context.GenerateDefaultContext(displayContext);
        return mesh->GenerateRenderItems(obj->renderItems, context);
    }
    // Shapes are drawn through Display; other objects answer in the older form.
    if (dynamic_cast<SplineShape*>(obj)) return false;
    return obj->UpdateDisplay(displayContext.GetRequiredStreams(), displayContext.GetDisplayTime());
}
