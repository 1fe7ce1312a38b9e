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

// What a built-in object shows: its mesh (a polygon object's through a copy) or
// its shape; neither for other objects.
struct Shown {
    // mesh may point at this member, so a Shown must stay alive while its mesh is used and must
    // not be copied: the copy's pointer would still lead to the first one's scratch.
    Mesh scratch;
    Mesh* mesh = nullptr;
    SplineShape* shape = nullptr;
    explicit Shown(BaseObject* obj) {
        if (auto* tri = dynamic_cast<TriObject*>(obj)) {
            mesh = &tri->mesh;
        } else if (auto* poly = dynamic_cast<PolyObject*>(obj)) {
            // The conversion works on a copy, leaving the object's own polygons alone. The cost
            // recurs for each display, hit test or update of a polygon object.
            MNMesh copy = poly->mm;
            copy.OutToTri(scratch);
            mesh = &scratch;
        } else {
            shape = dynamic_cast<SplineShape*>(obj);
        }
    }
    bool Any() const { return mesh || shape; }
};

// The global's constructor installs the service during static initialisation, before any call from
// elsewhere asks for it.
struct Installed {
    BuiltInObjectDisplay service;
    Installed() { SetObjectDisplayService(&service); }
    ~Installed() {
        // A service installed later by someone else stays in place.
        if (GetObjectDisplayService() == &service) SetObjectDisplayService(nullptr);
    }
} g_installed;

} // namespace

int BuiltInObjectDisplay::Display(BaseObject* obj, TimeValue t, INode* inode, ViewExp* vpt,
                                  int flags) {
    // A null object fails the casts and leaves nothing to show, so it ends in the return below.
    Shown shown(obj);
    if (!vpt || !shown.Any()) return 0;
    GraphicsWindow* gw = vpt->getGW();
    gw->setTransform(inode ? inode->GetObjectTM(t) : Matrix3());
    gw->setColor(LINE_COLOR, NodeLineColor(inode));
    Material* mtls = inode ? inode->Mtls() : nullptr;
    int numMtls = inode ? inode->NumMtls() : 1;
    RECT* damage = (flags & USE_DAMAGE_RECT) ? vpt->GetDamageRect() : nullptr;
    if (shown.mesh)
        shown.mesh->render(gw, mtls, damage, COMP_ALL, numMtls);
    else
        shown.shape->shape.Render(gw, mtls, damage, COMP_ALL, numMtls);
    return 0;
}

int BuiltInObjectDisplay::HitTest(BaseObject* obj, TimeValue t, INode* inode, int type,
                                  int crossing, int flags, IPoint2* p, ViewExp* vpt) {
    Shown shown(obj);
    if (!vpt || !shown.Any()) return 0;
    GraphicsWindow* gw = vpt->getGW();
    HitRegion hr;
    MakeHitRegion(hr, type, crossing, 4, p);
    gw->setHitRegion(&hr);
    // Read before the pick bit goes on and put back at the end; otherwise later drawing would go
    // on in pick mode without lighting.
    DWORD saved = gw->getRndLimits();
    gw->setRndLimits((saved | GW_PICK) & ~GW_ILLUM);
    // Drops an earlier hit, which the shape branch would otherwise take for its own.
    gw->clearHitCode();
    gw->setTransform(inode ? inode->GetObjectTM(t) : Matrix3());
    int result = 0;
    if (shown.mesh) {
        result = shown.mesh->select(gw, gw->getMaterial(), &hr, (flags & HIT_ABORTONHIT) != 0, 1)
                     ? 1
                     : 0;
    } else {
        // Shapes are tested by drawing them in pick mode: nothing is returned, and the window's
        // hit code tells whether a line met the region.
        shown.shape->shape.Render(gw, nullptr, nullptr, COMP_ALL, 1);
        result = gw->checkHitCode() ? 1 : 0;
    }
    // Without a node there is nothing to log, but the caller still gets 1.
    if (result && inode) vpt->LogHit(inode, nullptr, gw->getHitDistance(), 0);
    gw->clearHitCode();
    gw->setRndLimits(saved);
    return result;
}

bool BuiltInObjectDisplay::UpdateDisplay(BaseObject* obj, const Graphics::MaxContext& maxContext,
                                         const Graphics::UpdateDisplayContext& displayContext) {
    // Needed here because the last line calls through obj when it is neither mesh nor shape.
    if (!obj) return false;
    Shown shown(obj);
    if (shown.mesh) {
        Graphics::GenerateMeshRenderItemsContext context;
        context.GenerateDefaultContext(displayContext);
        // The items go into the object's own renderItems list.
        return shown.mesh->GenerateRenderItems(obj->renderItems, context);
    }
    // Shapes are drawn through Display; other objects answer in the older form.
    if (shown.shape) return false;
    return obj->UpdateDisplay(displayContext.GetRequiredStreams(), displayContext.GetDisplayTime());
}
