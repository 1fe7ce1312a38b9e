// The viewport's graphics window, hit log and snapping.
#include "ViewExp.h"

#include <cmath>
#include <cstdio>

#include "platform/base/CallLog.h"

// Holds a viewport's window handle, graphics window, damage rectangle and hit log, and turns mouse
// points into points on a construction plane. Both closest-hit queries share one scan of the log,
// so node and distance come from the same entry.
ViewExp::ViewExp(HWND hwnd, int width, int height) : hwnd_(hwnd), gw_(width, height) {
    damage_ = RECT{0, 0, gw_.getWinSizeX(), gw_.getWinSizeY()};
}

void ViewExp::SetSize(int width, int height) {
    gw_.setSize(width, height);
    damage_ = RECT{0, 0, gw_.getWinSizeX(), gw_.getWinSizeY()};
}

void ViewExp::LogHit(INode* node, ModContext* mc, DWORD dist, ULONG info, HitData* hitdata) {
    if (node) hits_.push_back(Hit{node, dist});
}

// The strict comparison keeps the earlier of equal hits. The pointer leads into hits_, so it must
// not outlive the next LogHit or ClearHitList.
const ViewExp::Hit* ViewExp::closest() const {
    const Hit* best = nullptr;
    for (const Hit& h : hits_)
        if (!best || h.dist < best->dist) best = &h;
    return best;
}

INode* ViewExp::GetClosestHit() const {
    const Hit* h = closest();
    return h ? h->node : nullptr;
}

DWORD ViewExp::GetClosestHitDistance() const {
    const Hit* h = closest();
    return h ? h->dist : 0xFFFFFFFFu;
}

Point3 ViewExp::SnapPoint(const IPoint2& in, IPoint2& out, Matrix3* plane2d, DWORD flags) {
    if (snap_) return snap_(in, out);
    out = in;
    Point3 origin, dir;
    gw_.getCamera().ScreenRay(static_cast<float>(in.x), static_cast<float>(in.y), origin, dir);
    if (plane2d) {
        Matrix3 toPlane = Inverse(*plane2d);
        origin = origin * toPlane;
        dir = VectorTransform(toPlane, dir);
    }
    // For example, an origin at z = 5 with dir.z = -0.5 gives t = 10. The negated tests below also
    // turn away NaN, and a negative t means the plane lies behind the ray.
    float t = -origin.z / dir.z;
    if (!(std::fabs(dir.z) > 1e-6f) || !(t >= 0.0f) || !std::isfinite(t))
        return Point3(origin.x, origin.y, 0.0f);
    return Point3(origin.x + dir.x * t, origin.y + dir.y * t, 0.0f);
}

void ViewExp::SnapPreview(const IPoint2& in, IPoint2& out, Matrix3* plane2d, DWORD flags) {
    SnapPoint(in, out, plane2d, flags);
    char text[32];
    std::snprintf(text, sizeof text, "%d,%d", in.x, in.y);
    CallLog::Record("SnapPreview", text);
}
