// The land object in the host's viewports: its render items for the display
// driver, its legacy display (outline while selected, icon, mesh), its hit test
// and its bounding boxes; and the icon's drawing helpers.
#include "LandObjectDisplay.h"

#include <cmath>

#include "LandObject.h"
#include "platform/scene/INode.h"
#include "platform/viewport/DisplayContexts.h"
#include "platform/viewport/DisplayManager.h"
#include "platform/viewport/GraphicsWindow.h"
#include "platform/viewport/HitRegion.h"
#include "platform/viewport/UIColors.h"
#include "platform/viewport/ViewExp.h"

namespace {

// The single-precision value of pi.
constexpr float kPi = 3.14159265358979f;

// The icon's glyph: seven curves of control points in units of the icon size.
struct GlyphCurve {
    // The number of leading pairs of xy in use, at most 5; the pairs after them are zero and are
    // not read.
    int count;
    float xy[5][2];
};
constexpr GlyphCurve kGlyph[7] = {
    {5, {{-0.31f, 1.0f}, {-0.48f, 0.64f}, {-0.47f, 0.21f}, {0.09f, 0.76f}, {1.0f, 0.97f}}},
    {3, {{-0.09f, 1.0f}, {-0.25f, 0.73f}, {0.23f, 1.0f}}},
    {3, {{-0.82f, 1.0f}, {-0.71f, -0.03f}, {-1.0f, -0.71f}}},
    {3, {{-1.0f, 0.5f}, {-0.88f, 0.1f}, {-1.0f, -0.3f}}},
    {3, {{1.0f, 0.73f}, {-0.18f, 0.19f}, {-0.83f, -1.0f}}},
    {4, {{1.0f, 0.28f}, {0.01f, -0.02f}, {-0.26f, -0.85f}, {1.0f, -0.81f}}},
    {4, {{1.0f, -0.04f}, {0.43f, -0.19f}, {0.22f, -0.57f}, {1.0f, -0.48f}}},
};

// The icon is drawn from this size on.
constexpr float kLeastIconSize = 0.1f;

constexpr int kHitPixelTolerance = 4;

#if KESTRUM_HAS_DISPLAY_DRIVER
// The mesh's render items from the update-display context or, in the first release
// with a display driver, from the required streams; none without vertices.
template <class From>
bool UpdateRenderItems(Mesh& mesh, Graphics::RenderItemHandleArray& items, const From& from) {
    if (mesh.getNumVerts() <= 0) {
        // Items generated from an earlier mesh would otherwise stay in the array after the mesh
        // became empty.
        items.ClearAllRenderItems();
        return false;
    }
    Graphics::GenerateMeshRenderItemsContext context;
    context.GenerateDefaultContext(from);
    mesh.GenerateRenderItems(items, context);
    return true;
}
#endif

} // namespace

void DrawLine(GraphicsWindow* gw, float x1, float y1, float z1, float x2, float y2, float z2) {
    Point3 pts[2] = {Point3(x1, y1, z1), Point3(x2, y2, z2)};
    gw->segment(pts, 1);
}

void DrawQuarterArc(GraphicsWindow* gw, const Point3& a, const Point3& b, const Point3& c) {
    // The point q completes the parallelogram opposite the corner b. With a = (1, 0), b = (1, 1)
    // and c = (0, 1), q is the origin, u is (1, 0) and v is (0, 1), so the arc is a quarter of the
    // unit circle.
    Point3 q = a + c - b;
    Point3 u = a - q;
    Point3 v = c - q;
    Point3 prev = a;
    // The loop starts at 1 because a itself is the first start point. At k = 10 the angle is a
    // quarter turn, so the last segment ends at c up to float rounding.
    for (int k = 1; k <= 10; ++k) {
        float angle = static_cast<float>(k) * 0.05f * kPi;
        Point3 p = q + u * std::cos(angle) + v * std::sin(angle);
        DrawLine(gw, prev.x, prev.y, prev.z, p.x, p.y, p.z);
        prev = p;
    }
}

void DrawRoundedPolyline(GraphicsWindow* gw, const Point3* p, int n) {
    // With fewer than three points there is no inner point, and t would read outside the array.
    if (!p || n < 3) return;
    // Reads both neighbours of point i, so it is valid for i = 1 to n - 2 only.
    auto t = [p](int i) { return (p[i + 1] - p[i - 1]) / 6.0f; };
    // This arc arrives at p[1] along t(1), and the next one leaves p[1] along the same direction,
    // so the curve has no kink at the control point.
    DrawQuarterArc(gw, p[0], p[1] - t(1), p[1]);
    // Each inner span is two arcs that meet at M, where both are tangent to the line from B to C.
    // For n = 3 the loop does not run and the two end arcs meet at p[1]; for n = 5 it runs twice,
    // giving 4 arcs plus the 2 end arcs.
    for (int i = 1; i <= n - 3; ++i) {
        Point3 B = p[i] + t(i);
        Point3 C = p[i + 1] - t(i + 1);
        Point3 M = (B + C) * 0.5f;
        DrawQuarterArc(gw, p[i], B, M);
        DrawQuarterArc(gw, M, C, p[i + 1]);
    }
    DrawQuarterArc(gw, p[n - 2], p[n - 2] + t(n - 2), p[n - 1]);
}

void LandObject::DrawIcon(GraphicsWindow* gw) {
    // Also no icon for a size that is not a number.
    if (!gw || !(iconSize >= kLeastIconSize)) return;
    const float s = iconSize;
    // The segments sent by DrawLine and DrawRoundedPolyline below have to lie between this call
    // and endSegments.
    gw->startSegments();
    // The frame is a square of side 2s around the local origin in the plane z = 0. The glyph's
    // control points lie between -1 and 1, so they fall inside it or on its edge.
    DrawLine(gw, -s, -s, 0.0f, -s, s, 0.0f);
    DrawLine(gw, s, -s, 0.0f, s, s, 0.0f);
    DrawLine(gw, -s, -s, 0.0f, s, -s, 0.0f);
    DrawLine(gw, -s, s, 0.0f, s, s, 0.0f);
    for (const GlyphCurve& curve : kGlyph) {
        // Five points match the capacity of GlyphCurve::xy. With s = 100 the first control point
        // of the first curve lands at (-31, 100, 0).
        Point3 pts[5];
        for (int i = 0; i < curve.count; ++i)
            pts[i] = Point3(curve.xy[i][0] * s, curve.xy[i][1] * s, 0.0f);
        DrawRoundedPolyline(gw, pts, curve.count);
    }
    gw->endSegments();
}

#if KESTRUM_HAS_DISPLAY_DRIVER
#if KESTRUM_RENDER_ITEMS_FROM_MATERIAL_STREAMS
bool LandObject::UpdateDisplay(const Graphics::MaterialRequiredStreams& requiredStreams,
                               TimeValue t) {
    return UpdateRenderItems(mesh, renderItems, requiredStreams);
}
#else
bool LandObject::UpdateDisplay(const Graphics::MaxContext& maxContext,
                               const Graphics::UpdateDisplayContext& displayContext) {
    return UpdateRenderItems(mesh, renderItems, displayContext);
}
#endif
#endif

int LandObject::Display(TimeValue t, INode* inode, ViewExp* vpt, int flags) {
    if (!inode || !vpt) return 0;
    GraphicsWindow* gw = vpt->getGW();
    // Outline, icon and mesh are all given in local coordinates, so the node's transform has to be
    // set before any of them is drawn.
    gw->setTransform(inode->GetObjectTM(t));
    RECT* damage = (flags & USE_DAMAGE_RECT) ? vpt->GetDamageRect() : nullptr;
    if (inode->Selected()) {
        gw->setColor(LINE_COLOR, GetUIColor(UI_COLOR_SELECTED_GIZMO));
        outline.Render(gw, inode->Mtls(), damage, COMP_ALL, inode->NumMtls());
        // Set again after the outline, so the icon is drawn in the selection colour and not in the
        // gizmo colour.
        gw->setColor(LINE_COLOR, GetUIColor(UI_COLOR_SELECTION));
    } else {
        COLORREF c = inode->GetWireColor();
        // The colour bytes run from 0 to 255 and the window takes 0 to 1, so a byte of 255 becomes
        // 1.0.
        gw->setColor(LINE_COLOR, static_cast<float>(GetRValue(c) / 255.0),
                     static_cast<float>(GetGValue(c) / 255.0),
                     static_cast<float>(GetBValue(c) / 255.0));
    }
    DrawIcon(gw);
#if KESTRUM_HAS_DISPLAY_DRIVER
    // The display driver draws the mesh from its render items.
    IDisplayManager* dm = GetIDisplayManager();
    // The outline and icon are already drawn at this point; only the mesh is left out, which would
    // otherwise be drawn twice.
    if (dm && dm->IsRetainedModeEnabled()) return 0;
#endif
    mesh.render(gw, inode->Mtls(), damage, COMP_ALL, inode->NumMtls(), nullptr);
    return 0;
}

int LandObject::HitTest(TimeValue t, INode* inode, int type, int crossing, int flags, IPoint2* p,
                        ViewExp* vpt) {
    if (!vpt) return 0;
    GraphicsWindow* gw = vpt->getGW();
    HitRegion hitRegion;
    MakeHitRegion(hitRegion, type, crossing, kHitPixelTolerance, p);
    gw->setHitRegion(&hitRegion);
    // Saved so that picking does not change how the window draws afterwards; every path below
    // reaches the restore at the end.
    DWORD savedLimits = gw->getRndLimits();
    // Pick mode makes the drawing calls record hits, and lighting plays no part in that.
    gw->setRndLimits((savedLimits | GW_PICK) & ~GW_ILLUM);
    // A hit left over from earlier drawing would otherwise be taken for a hit on the icon.
    gw->clearHitCode();
    gw->setTransform(inode ? inode->GetObjectTM(t) : Matrix3());
    DrawIcon(gw);
    int result = 0;
    // The icon is tested first, and the mesh is searched only when the icon was missed.
    if (gw->checkHitCode()) {
        result = 1;
        vpt->LogHit(inode, nullptr, gw->getHitDistance(), 0);
    } else {
        result = mesh.select(gw, gw->getMaterial(), &hitRegion, flags & HIT_ABORTONHIT, 1) ? 1 : 0;
    }
    gw->clearHitCode();
    gw->setRndLimits(savedLimits);
    return result;
}

// Fills the icon's corners and then the mesh box's corners, and returns how many entries are
// valid. An empty mesh gives 4, so its box adds nothing and callers must not read past the count.
int LandObject::BoxPoints(Point3 (&pts)[12]) {
    const float s = iconSize;
    pts[0] = Point3(-s, -s, 0.0f);
    pts[1] = Point3(s, -s, 0.0f);
    pts[2] = Point3(-s, s, 0.0f);
    pts[3] = Point3(s, s, 0.0f);
    if (mesh.getNumVerts() <= 0) return 4;
    Box3 m = mesh.getBoundingBox();
    for (int i = 0; i < 8; ++i)
        pts[4 + i] = m[i];
    return 12;
}

void LandObject::GetLocalBoundBox(TimeValue t, INode* inode, ViewExp* vpt, Box3& box) {
    Point3 pts[12];
    int n = BoxPoints(pts);
    box.Init();
    for (int i = 0; i < n; ++i)
        box += pts[i];
}

void LandObject::GetDeformBBox(TimeValue t, Box3& box, Matrix3* tm, BOOL useSel) {
    // The null node and viewport are fine because GetLocalBoundBox reads neither.
    GetLocalBoundBox(t, nullptr, nullptr, box);
}

void LandObject::GetWorldBoundBox(TimeValue t, INode* inode, ViewExp* vpt, Box3& box) {
    // Each point is transformed before it enters the box. The result is never larger than a box
    // put around the transformed local box, and is often tighter for a rotated node.
    const Matrix3 tm = inode ? inode->GetObjectTM(t) : Matrix3();
    Point3 pts[12];
    int n = BoxPoints(pts);
    box.Init();
    for (int i = 0; i < n; ++i)
        box += pts[i] * tm;
}

void LandObject::GetWorldBoundBox(TimeValue t, INode* inode, ViewExp* vpt, Box3& box,
                                  ModContext* mc) {
    GetWorldBoundBox(t, inode, vpt, box);
}
